// The callback protocol between the output device and the object it prints for (the report
// owner), and the small face of the window that shows a run (print box, preview or export box).
// The device does not know what it prints: it asks its owner for every step of a run and reads
// the answers below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/gui/Window.h"
#include "platform/runtime/Value.h"

namespace kw {

class PtrDevice;

// What a page callback answers.
enum PageResult : int32_t {
  kPageMore = -1,      // the step is done, more pages follow
  kPageBodyDone = -2,  // the body is finished: the current page is its last
  kPageAbort = -3,     // abort the run; only PrintEnd follows
};

// The owner's callbacks, in the order a page uses them.
enum class OwnerCallback {
  PrintStart,
  PrintSetPage,
  PrintPreBody,
  PrintPageHeader,
  PrintPageBody,
  PrintPostBody,
  PrintPageFooter,
  PrintEnd,
};

// The callback's method name ("PrintStart", ...), as by-name owners carry it.
std::string_view OwnerCallbackName(OwnerCallback callback);

// The object a device calls back during print, preview and export runs. Every callback but
// PrintPageBody is optional: the device asks Offers() first and, when the owner has no such
// callback, assumes the answer of the default implementation without calling it. Callbacks run on
// the host's thread inside the run window's handlers; a runtime error that escapes one is handed
// by the device to the error block that was in force before the call, and the call answers -3.
class ReportOwner {
 public:
  virtual ~ReportOwner() = default;

  // Whether the owner has the optional callback. Not asked for PrintPageBody, which every owner
  // must have.
  virtual bool Offers(OwnerCallback callback) const = 0;

  // Start of a run: -1 goes on, any other answer stops the run before its first page.
  virtual int32_t PrintStart(PtrDevice& device);
  // Positions the owner at `page` (1 and up): answers the page reached (an owner asked for a page
  // beyond its last answers its last page), -2 when there is no page at all, -3 to abort.
  virtual int32_t PrintSetPage(PtrDevice& device, int32_t page);
  // A page of its own before the body, on page 1, when the run asks for it.
  virtual int32_t PrintPreBody(PtrDevice& device, bool print);
  virtual int32_t PrintPageHeader(PtrDevice& device, bool print);
  // The page's body: -1 more pages follow, -2 the body ended on this page, -3 abort.
  virtual int32_t PrintPageBody(PtrDevice& device, bool print) = 0;
  // After the body ended, when the run asks for it: -1 one more page is needed, -2 done.
  virtual int32_t PrintPostBody(PtrDevice& device, bool print);
  virtual int32_t PrintPageFooter(PtrDevice& device, bool print);
  // End of a run; the answer is not read.
  virtual int32_t PrintEnd(PtrDevice& device);
  // True when the owner starts the page under way again (ClearDC) only while it is positioned
  // (PrintSetPage), never inside the callbacks of a page: an export may then hand each page to
  // the export object while it is drawn.
  virtual bool ClearsOnlyWhilePositioned() const { return false; }
};

// An owner reached by method name: any runtime object whose class has methods named after the
// callbacks (PrintStart(device), PrintSetPage(device, nPage), PrintPageBody(device, lPrint), ...).
// The object is not kept alive by the adapter: its creator owns it (it is normally the report,
// which owns the device). Once it is gone every callback counts as missing, so the required body
// call fails as a missing method.
class ObjectReportOwner final : public ReportOwner {
 public:
  explicit ObjectReportOwner(const rt::ObjectRef& object) : object_(object) {}

  bool Offers(OwnerCallback callback) const override;
  int32_t PrintStart(PtrDevice& device) override;
  int32_t PrintSetPage(PtrDevice& device, int32_t page) override;
  int32_t PrintPreBody(PtrDevice& device, bool print) override;
  int32_t PrintPageHeader(PtrDevice& device, bool print) override;
  int32_t PrintPageBody(PtrDevice& device, bool print) override;
  int32_t PrintPostBody(PtrDevice& device, bool print) override;
  int32_t PrintPageFooter(PtrDevice& device, bool print) override;
  int32_t PrintEnd(PtrDevice& device) override;

  // The object, or null once it is gone.
  rt::ObjectRef Object() const { return object_.lock(); }

 private:
  // Sends the callback by name with the device (and the second argument when given) and takes
  // the answer as a whole number. A missing method raises the runtime's no-method error.
  int32_t Send(OwnerCallback callback, PtrDevice& device, const rt::Value* second);

  std::weak_ptr<rt::Object> object_;
};

// The window of the run under way, as the device and the owner see it.
class RunWindow {
 public:
  virtual ~RunWindow() = default;
  // Leaves the busy state so the window accepts commands again (after an error in a callback).
  virtual void ForceStable() = 0;
  // True once the user asked to stop the run; reading it lets the window handle its waiting
  // messages.
  virtual bool Quit() = 0;
  // Asks the window to end the run; false when it refuses because it is busy.
  virtual bool RequestEnd(bool force) {
    (void)force;
    return true;
  }

  // The rest of what a run tells its window. Each window kind implements those of its kind; the
  // others do nothing.
  // Shows the window, which then starts its run itself (the print box its print, a preview its
  // first page, the export box its export). A modal window returns when it has ended.
  virtual void Show() {}
  // Progress: -1 just before the pages are counted, else the page being produced.
  virtual void SetPageNo(int32_t page) { (void)page; }
  // The export box learns the number of pages counted.
  virtual void SetRange(int32_t pages) { (void)pages; }
  // Boxes: hide, and close (the run is over).
  virtual void Hide() {}
  virtual void EndDialog(int result) { (void)result; }
  // Previews: show the page the device holds now, with its number and the page buttons.
  virtual void PaintNewPage() {}
  // Previews: lay the page box out again after the paper changed, and repaint.
  virtual void CalcFormSize() {}
  virtual void Repaint() {}
  virtual void ForcePaint() {}
  virtual void RepaintPageArea() {}
  // Previews: the zoom level 0 to 2, and closing the window (it paints nothing more).
  virtual int16_t Zoom() const { return 0; }
  virtual void EndPreview() {}
  // Previews: the busy (true) or normal mouse pointer while the report is run again.
  virtual void SetBusyPointer(bool busy) { (void)busy; }
  // The window's handle (0 for a window without one).
  virtual uintptr_t Handle() const { return 0; }
  // Previews: where the window stands, kept by the device for the next preview.
  virtual std::optional<gui::WindowPlacement> Placement() const { return std::nullopt; }
};

}  // namespace kw
