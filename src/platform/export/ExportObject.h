// An export object: receives a document page by page and writes it in its format. The output
// device drives it: StartDoc, then per page StartPage, the replayed drawing of the page into
// Receiver(), EndPage; EndDoc or AbortDoc; Destroy.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export/ExportReceiver.h"
#include "platform/runtime/Object.h"

namespace gui {
class Window;
}

namespace xp {

// What the device tells the export object about the document (and again after a paper change).
struct ExportDocument {
  int32_t hPixelsPerInch = 96;  // the page's logical units per inch
  int32_t vPixelsPerInch = 96;
  double paperWidthInches = 8.5;
  double paperLengthInches = 11;
  double leftMargin = 1;  // where the print area's corner lies on the paper
  double topMargin = 1;
  std::string docName;
};

class ExportObject : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  // Registers the class "kwExportObject" (by-name access to FileName).
  static void RegisterClass();

  // The target file ("" when none).
  virtual const std::string& FileName() const { return fileName_; }
  virtual void SetFileName(std::string name) { fileName_ = std::move(name); }
  // Asks the user for the target file; "" when cancelled. The built-in prompt is the save-file
  // dialog filtered on the type's extension.
  virtual std::string GetFileName(gui::Window* owner);
  // The export type's file pattern ("*.pdf") and its name, for the prompt.
  virtual std::string Pattern() const = 0;
  virtual std::string PatternName() const = 0;

  // Document calls. StartDoc's answer lets the device count the pages first.
  virtual bool StartDoc(const ExportDocument& doc) = 0;
  virtual void StartPage() = 0;
  // What receives the page's drawing.
  virtual ExportReceiver& Receiver() = 0;
  // True when the page was written.
  virtual bool EndPage() = 0;
  // The paper changed in the middle of a page.
  virtual void ResetDC(const ExportDocument& doc) { (void)doc; }
  virtual void EndDoc() = 0;
  virtual void AbortDoc() = 0;
  // Why the document could not be written ("" when it was, or nothing failed so far).
  virtual std::string LastError() const { return {}; }
  // Releases what the object holds; called at the end of a run when HasDestroy.
  virtual bool HasDestroy() const { return false; }
  virtual void Destroy() {}

 private:
  std::string fileName_;
};

}  // namespace xp
