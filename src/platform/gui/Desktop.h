// The desktop: every window's handle, the message queue, timers on a virtual clock, registered
// messages, modal loops, painting order, focus, capture, cursor, screen metrics, and the
// responders that answer modal windows in tests.
//
// This is the headless reference implementation; an on-screen backend plugs in below it
// (Backend) and supplies real surfaces, input and time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/Pointer.h"

namespace gdi {
class ImageDC;
class DC;
}  // namespace gdi

namespace gui {

class Window;
class ModalDriver;

// Thrown when a modal window goes idle with nothing to answer it (tests), or when a modal
// loop runs past its limits; the message names the window.
class ModalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How modal windows without a responder are answered.
enum class ModalPolicy {
  // Tests: throw ModalError("unanswered modal dialog ...").
  FailFast,
  // Command-line hosts: answer Cancel (or No), write question and answer to stderr.
  AnswerCancel,
};

// One record per modal window shown: dialogs, message boxes, file dialogs.
struct ModalRecord {
  std::string kind;  // "dialog", "messagebox", "open", "save", "print", "printsetup"
  std::string className;
  std::string templateName;
  std::string caption;
  std::string text;  // message-box text, file name, ...
  Handle owner = 0;
  Handle window = 0;       // the modal window itself
  std::uint32_t type = 0;  // message-box type
  bool beep = false;       // a beep sounded just before the box
  int answer = 0;          // the result the modal window ended with
  bool byPolicy = false;   // answered by the default policy
};

// One delivered message, for assertions about order and virtual time.
struct LogEntry {
  std::uint64_t time = 0;
  Handle hwnd = 0;
  std::uint32_t msg = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// A responder acts on an idle modal window and answers whether it did anything.
using Responder = std::function<bool(ModalDriver&)>;

// What an on-screen backend supplies. The headless desktop has none.
class Backend {
 public:
  virtual ~Backend() = default;
  // Reads waiting input of the real display and feeds it to the desktop; answers whether any.
  virtual bool PumpInput(bool block, int timeoutMs) = 0;
  // Shows the part `area` (surface pixels) of the window's finished pixels on screen. Called
  // only for what was painted since the last present; must not wait on the display.
  virtual void Present(Window& topLevel, const Rect& area) = 0;
  virtual void WindowShown(Window& topLevel, bool visible) = 0;
  virtual void WindowDestroyed(Window& topLevel) = 0;
  virtual void CursorChanged(Window& topLevel, const Pointer& p) = 0;
  virtual void Beep() = 0;
  // Milliseconds of real time (monotonic).
  virtual std::uint64_t NowMs() = 0;
};

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // The desktop windows are created on. There is always one.
  static Desktop& Current();
  // Makes `d` current (null: the process default) and answers the previous one.
  static Desktop* MakeCurrent(Desktop* d);

  // --- Handles -------------------------------------------------------------------------
  // Answers the live window of `h`, or null for 0, unknown or destroyed handles.
  Window* FromHandle(Handle h) const;
  // Top-level windows in creation order.
  std::vector<Window*> TopLevelWindows() const;
  // GetWindow: GW_CHILD (5) the first child, GW_HWNDNEXT (2) the next sibling,
  // GW_HWNDPREV (3) the previous one, GW_OWNER (4); 0 when there is none.
  Handle GetWindow(Handle h, int cmd) const;
  // GetWindowText into `buf` of `size` bytes (NUL-ended); answers the length copied.
  int GetWindowText(Handle h, char* buf, int size);
  bool SetWindowText(Handle h, const std::string& text);

  // --- Messages --------------------------------------------------------------------------
  // Delivers at once through the window's dispatch chain; 0 for a dead handle.
  std::intptr_t SendMessage(Handle h, std::uint32_t msg, std::uintptr_t w = 0, std::intptr_t l = 0);
  // Queues the message (FIFO); false for a dead handle or a full queue.
  bool PostMessage(Handle h, std::uint32_t msg, std::uintptr_t w = 0, std::intptr_t l = 0);
  // Queues an action that runs when a pump reaches it (scripted input).
  void PostAction(std::function<void()> action);
  // Answers the stable id (>= 0xC000) of the message named `name` (case-blind); 0 for "".
  std::uint32_t RegisterWindowMessage(std::string_view name);
  std::size_t QueueLength() const { return queue_.size(); }
  // Sets the most messages the queue holds before PostMessage fails (default 10000).
  void SetQueueLimit(std::size_t n) { queueLimit_ = n; }

  // --- Pumping -----------------------------------------------------------------------------
  // Handles the waiting messages, due timers and pending paints once and returns; re-entrant.
  void ProcessPending();
  // Runs `w`'s modal loop until EndModal(w); answers its result. Disables the owner meanwhile.
  // Throws ModalError when the window goes idle unanswered (FailFast) or runs past the limits.
  int RunModal(Window& w);
  // Ends `w`'s modal loop with `result`; the loop exits when control unwinds to it. Answers
  // false when `w` runs no modal loop or has already been ended.
  bool EndModal(Window& w, int result);
  bool IsInModalLoop(const Window& w) const;
  int ModalDepth() const { return static_cast<int>(modal_.size()); }

  // --- Timers and the virtual clock -------------------------------------------------------
  // Starts (or restarts) timer `id` of window `h` with `periodMs`; false for a dead handle.
  bool SetTimer(Handle h, std::uintptr_t id, std::uint32_t periodMs);
  bool KillTimer(Handle h, std::uintptr_t id);
  bool HasTimer(Handle h, std::uintptr_t id) const;
  // Milliseconds on the virtual clock (or the backend's real clock).
  std::uint64_t Now() const;
  // Moves the virtual clock forward, firing the timers that fall due on the way.
  void AdvanceClock(std::uint64_t ms);

  // --- Painting ------------------------------------------------------------------------------
  // Paints every window with an update region: parents before children.
  void PaintPending();
  // Paints `w` and its children now when they have an update region.
  void UpdateWindow(Window& w);
  // The offscreen surface of top-level `w`, sized to its client area; recreated (and the
  // window invalidated) when the size changed. Null for a destroyed or empty window.
  gdi::ImageDC* SurfaceFor(Window& topLevel);
  // Marks `area` (surface pixels of top-level `top`) as changed since its last present.
  void AddDamage(const Window& top, const Rect& area);
  // Hands what changed on `top`'s surface since its last present to the backend and clears
  // it; nothing reaches the backend when nothing changed.
  void PresentDamage(Window& top);
  // How many top-level surfaces the desktop keeps (one per live painted top-level window).
  size_t SurfaceCount() const { return surfaces_.size(); }
  // The paint in progress for `w` (inside its generated WM_ERASEBKGND / WM_PAINT), or null.
  struct PaintState {
    Window* window = nullptr;
    gdi::DC* dc = nullptr;
    Rect bounds;
    std::vector<Rect> region;
    bool begun = false;
  };
  PaintState* CurrentPaint(const Window& w);

  // --- Focus, capture, activation, cursor ---------------------------------------------------
  Window* Focus() const { return FromHandle(focus_); }
  void SetFocus(Window* w);
  Window* Capture() const { return FromHandle(capture_); }
  void SetCapture(Window* w);
  void ReleaseCapture();
  // The active top-level window: the innermost enabled visible one shown last.
  Window* ActiveWindow() const;
  void SetActiveWindow(Window* w);
  const Pointer& CurrentCursor() const { return cursor_; }
  void SetCursor(const Pointer& p);
  Point CursorPos() const { return cursorPos_; }
  void SetCursorPos(Point screen) { cursorPos_ = screen; }

  // --- Scripted input (delivered by whichever pump runs next) ---------------------------------
  // Mouse at a client point of `w` (routed to the child under it, or to the capture window).
  void QueueMouseMove(Window& w, Point client);
  void QueueMouseDown(Window& w, Point client, int button = 1);
  void QueueMouseUp(Window& w, Point client, int button = 1);
  void QueueDoubleClick(Window& w, Point client, int button = 1);
  // A full left click: down then up at the same point.
  void QueueClick(Window& w, Point client);
  // A key to the focus window (dialog navigation first: Tab, Enter, Escape).
  void QueueKey(int vk);
  // Characters typed into the focus window.
  void QueueText(std::string_view text);
  // A system close (WM_SYSCOMMAND SC_CLOSE) to `w`.
  void QueueSystemClose(Window& w);
  // Routes a mouse event now, as a backend does with real input.
  void DeliverMouse(Window& topLevel, std::uint32_t msg, Point client, int keys);
  // Routes a key now: dialog navigation, then WM_KEYDOWN / WM_CHAR to the focus window.
  void DeliverKey(int vk);
  void DeliverChar(char c);

  // --- Screen ---------------------------------------------------------------------------------
  Rect DesktopRect() const { return screen_; }
  Rect WorkArea() const { return workArea_; }
  void SetScreen(Rect screen, Rect workArea) {
    screen_ = screen;
    workArea_ = workArea;
  }
  int Ppi() const { return ppi_; }
  void SetPpi(int ppi) { ppi_ = ppi > 0 ? ppi : 96; }
  // Width of a vertical scroll bar's thumb (SM_CXHTHUMB).
  int ThumbSize() const { return 17; }
  // Sounds the beep (recorded for the next message box).
  void Beep();
  int BeepCount() const { return beeps_; }

  // --- Responders and records --------------------------------------------------------------------
  ModalPolicy Policy() const { return policy_; }
  void SetPolicy(ModalPolicy p) { policy_ = p; }
  // Says a window answered by the AnswerCancel policy: its record (null when it has none), its
  // caption and the answer's name ("Cancel", "No", "Abort", "OK"). The default writes a "gui:"
  // line to stderr; a command-line host sets its own. Null restores the default.
  using PolicyNote = std::function<void(const ModalRecord* record, const std::string& caption,
                                        const char* answer)>;
  void SetPolicyNote(PolicyNote note) { policyNote_ = std::move(note); }
  // Adds a responder for modal windows whose template name, class name or caption equals
  // `key` (case-blind); "*" answers any. Later responders come first.
  void AddResponder(const std::string& key, Responder r);
  void ClearResponders() { responders_.clear(); }
  const std::vector<ModalRecord>& Records() const { return records_; }
  void ClearRecords() { records_.clear(); }
  // Modal windows record themselves; answers the record's index (filled in when it ends).
  std::size_t BeginRecord(ModalRecord r);
  ModalRecord& RecordAt(std::size_t i) { return records_.at(i); }
  // Takes the beep pending for the next message box.
  bool TakePendingBeep();

  // Help requests (file, context) in order: there is no help viewer here.
  void RecordHelp(const std::string& file, const std::string& context) {
    help_.emplace_back(file, context);
  }
  const std::vector<std::pair<std::string, std::string>>& HelpRequests() const { return help_; }

  // --- Log (off by default; ScopedDesktop turns it on) ----------------------------------------
  const std::vector<LogEntry>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  void SetLogging(bool on) { logging_ = on; }

  // --- Backend --------------------------------------------------------------------------------
  void SetBackend(std::unique_ptr<Backend> b);
  Backend* GetBackend() const { return backend_.get(); }

  // Window registration (called by Window).
  Handle Register(Window* w);
  void Unregister(Window* w);
  // Called by Window when it becomes visible or is shown.
  void WindowShown(Window& w, bool visible);

 private:
  struct ModalFrame {
    Window* window;
    Handle handle;
    bool ended = false;
    int result = 0;
  };
  struct Timer {
    Handle hwnd;
    std::uintptr_t id;
    std::uint32_t period;
    std::uint64_t due;
  };
  struct QueueEntry {
    Message m;
    std::function<void()> action;
  };

  // Handles one queued entry; false when the queue is empty.
  bool PumpOne();
  // Fires one timer due at the current time; false when none is.
  bool FireDueTimer();
  // Answers the index of the earliest armed timer, or -1.
  int NextTimer() const;
  void Record(const Message& m);
  // The idle step of a modal loop: a responder acts, or time moves to the next timer, or the
  // policy answers; throws ModalError when none of them can.
  void ModalIdle(ModalFrame& frame, int& responderCalls);
  // Answers the window as a command-line host would (Cancel, No, Abort or OK); false when
  // it could not.
  bool AnswerByPolicy(ModalFrame& frame);
  // The deepest visible child of `w` under client point `client`, with the point in its
  // client coordinates in `local`; `w` itself when no child is there.
  Window* ChildAt(Window& w, Point client, Point& local) const;
  // Tab, Enter and Escape inside a dialog; answers whether the key was used.
  bool DialogNavigation(int vk);
  void PaintTree(Window& w);
  void PaintOne(Window& w);

  std::map<Handle, Window*> windows_;
  std::vector<Window*> order_;  // creation order of all windows
  Handle nextHandle_ = 0x10010;
  std::deque<QueueEntry> queue_;
  std::size_t queueLimit_ = 10000;
  std::map<std::string, std::uint32_t> registered_;
  std::vector<ModalFrame*> modal_;
  std::vector<Timer> timers_;
  std::uint64_t clock_ = 0;
  Handle focus_ = 0;
  Handle capture_ = 0;
  Handle active_ = 0;
  Pointer cursor_;
  Point cursorPos_{-1, -1};
  Rect screen_ = Rect::FromXYWH(0, 0, 1280, 1024);
  Rect workArea_ = Rect::FromXYWH(0, 0, 1280, 984);
  int ppi_ = 96;
  int beeps_ = 0;
  bool pendingBeep_ = false;
  ModalPolicy policy_ = ModalPolicy::AnswerCancel;
  PolicyNote policyNote_;
  std::vector<std::pair<std::string, Responder>> responders_;
  std::vector<ModalRecord> records_;
  std::vector<LogEntry> log_;
  std::vector<std::pair<std::string, std::string>> help_;
  bool logging_ = false;  // on for test desktops (ScopedDesktop)
  int paintDepth_ = 0;
  std::map<Handle, std::unique_ptr<gdi::ImageDC>> surfaces_;
  std::map<Handle, Rect> damage_;  // per top-level surface: bounds of what awaits a present
  std::vector<PaintState*> paints_;
  std::unique_ptr<Backend> backend_;
};

// What a responder can do to the idle modal window. Every action is queued as input, so it
// reaches the window through the same path as a user's.
class ModalDriver {
 public:
  ModalDriver(Desktop& d, Window& w) : desktop_(d), window_(w) {}
  Window& Modal() const { return window_; }
  Desktop& GetDesktop() const { return desktop_; }
  // Template name, class name and caption of the modal window.
  std::string TemplateName() const;
  // Clicks the control `id` (its centre); false when there is no such control.
  bool Click(int id);
  // Replaces the text of the edit `id`; false when there is no such edit.
  bool SetText(int id, const std::string& text);
  // Selects row `row` (0-based) of the list or combo box `id` as a user's click does.
  bool Select(int id, int row);
  // Double-clicks row `row` of list box `id`.
  bool DoubleClickRow(int id, int row);
  // Sets a check box.
  bool Check(int id, bool on);
  // A scroll-bar action (SB_LINEDOWN, SB_PAGEUP, SB_THUMBPOSITION with `thumb`, ...) on the
  // bar `id`, reaching its parent as WM_VSCROLL / WM_HSCROLL.
  bool Scroll(int id, int action, int thumb = 0);
  void PressKey(int vk) { desktop_.QueueKey(vk); }
  void Type(std::string_view text) { desktop_.QueueText(text); }
  void SystemClose() { desktop_.QueueSystemClose(window_); }
  // Ends the modal window with `result` directly.
  void End(int result);

 private:
  Desktop& desktop_;
  Window& window_;
};

// Handles the waiting messages once and returns (mode EXECWHILEEVENT, 1); re-entrant.
enum : int { EXECWHILEEVENT = 1 };
void ApplicationExec(int mode);
// True, and the time taken, when `interval` has passed since the last time it answered true:
// the gate of runs that would otherwise let the messages through many times a page. One clock
// for every caller, since they all let the same messages through.
bool PumpDue(std::chrono::milliseconds interval);
// How often a run that asks whether to stop lets the messages through: far quicker than a user's
// click on Cancel can be told from an immediate stop.
inline constexpr std::chrono::milliseconds kQuitPumpInterval{20};

// System metrics of the current desktop, by the window system's numbers; 0 for others.
enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10,
};
int GetSystemMetrics(int index);

// Installs a fresh desktop for the scope (tests): fail-fast policy, virtual clock at 0.
class ScopedDesktop {
 public:
  explicit ScopedDesktop(ModalPolicy policy = ModalPolicy::FailFast);
  ~ScopedDesktop();
  Desktop& operator*() { return *desktop_; }
  Desktop* operator->() { return desktop_.get(); }

 private:
  std::unique_ptr<Desktop> desktop_;
  Desktop* previous_;
};

}  // namespace gui
