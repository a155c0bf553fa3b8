/*
 * Keeps the registry of windows by handle and drives them: a queue of posted messages and actions,
 * timers, focus, capture, modal loops, input routing and painting. Simulated input is queued as
 * actions that PumpOne runs; these find the target window and call SendMessage, which delivers at
 * once. ProcessPending and RunModal share the same order of work: queued entries first, then due
 * timers, then painting. Handlers may destroy windows at nearly any step, so code that goes on
 * after a send looks the handle up again with FromHandle before it uses a pointer. Without a
 * backend, time is the virtual clock_, which moves only when told to or when an idle modal loop
 * skips to the next timer.
 */
#include "platform/gui/Desktop.h"

#include <algorithm>
#include <cstdio>

#include "platform/gdi/ImageDC.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/PopupMenu.h"
#include "platform/gui/Resources.h"
#include "platform/gui/ShellWindow.h"
#include "platform/gui/Window.h"

namespace gui {

namespace {

// A modal loop that sees no end after this much virtual time, or this many idle rounds,
// has gone wrong: it fails instead of spinning for ever.
constexpr std::uint64_t kModalVirtualLimitMs = 24ull * 3600 * 1000;
// Counted over one RunModal call: the 1001st responder call throws.
constexpr int kModalResponderLimit = 1000;
// The most queue entries and timers that one ProcessPending call works through.
constexpr int kPendingLimit = 100000;
// Once the log is this long, Record drops new messages and keeps the old ones.
constexpr std::size_t kLogLimit = 200000;

// Not owned. While it is null, Current answers the default desktop.
Desktop* g_current = nullptr;

// Built on the first call, so a program that never calls MakeCurrent still has a desktop.
Desktop& DefaultDesktop() {
  static Desktop d;
  return d;
}

bool CaseBlindEqual(std::string_view a, std::string_view b) {
  return UpperName(a) == UpperName(b);
}

}  // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() {
  // Windows still alive lose their desktop registration; they are not ours to delete.
  for (auto& [h, w] : windows_) w->handle_ = 0;
  // Otherwise Current would go on answering a destroyed object.
  if (g_current == this) g_current = nullptr;
}

Desktop& Desktop::Current() {
  return g_current ? *g_current : DefaultDesktop();
}

// Answers the previous desktop, possibly null, so that a caller can put it back later.
Desktop* Desktop::MakeCurrent(Desktop* d) {
  Desktop* prev = g_current;
  g_current = d;
  return prev;
}

// The counter only moves forward here, so a message still queued for a destroyed window finds no
// window instead of a newer one.
Handle Desktop::Register(Window* w) {
  const Handle h = nextHandle_;
  nextHandle_ += 4;
  windows_[h] = w;
  order_.push_back(w);
  return h;
}

// Must run while the window still has its handle and its parent link, since both are read here.
// Everything keyed by the handle goes: timers, focus, capture, surface and damage. Messages
// already queued stay, and PumpOne drops them when their handle finds nothing.
void Desktop::Unregister(Window* w) {
  const Handle h = w->GetHandle();
  windows_.erase(h);
  order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [h](const Timer& t) { return t.hwnd == h; }),
      timers_.end());
  if (focus_ == h) focus_ = 0;
  if (capture_ == h) capture_ = 0;
  if (active_ == h) active_ = 0;
  surfaces_.erase(h);  // a destroyed top-level window's drawing surface goes with it
  damage_.erase(h);
  // A modal loop of a destroyed window ends (result 0 unless already ended).
  for (ModalFrame* f : modal_)
    if (f->handle == h && !f->ended) f->ended = true;
  // The backend hears only of top-level windows.
  if (backend_ && !w->Parent()) backend_->WindowDestroyed(*w);
}

// Null for an unknown handle, which makes this the test for whether a window still exists after a
// handler has run.
Window* Desktop::FromHandle(Handle h) const {
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : it->second;
}

// In the order of registration, oldest first.
std::vector<Window*> Desktop::TopLevelWindows() const {
  std::vector<Window*> out;
  for (Window* w : order_)
    if (!w->Parent()) out.push_back(w);
  return out;
}

// The cmd values taken are 5 for the first child, 4 for the owner, 2 for the next sibling and 3
// for the previous one; others answer 0. The siblings of a top-level window are the other
// top-level windows. With siblings A, B, C, asking for B gives C with 2 and A with 3, while 2 on C
// gives 0.
Handle Desktop::GetWindow(Handle h, int cmd) const {
  Window* w = FromHandle(h);
  if (!w) return 0;
  if (cmd == 5) return w->Children().empty() ? 0 : w->Children().front()->GetHandle();
  if (cmd == 4) return w->Owner() ? w->Owner()->GetHandle() : 0;
  if (cmd != 2 && cmd != 3) return 0;
  const std::vector<Window*> siblings = w->Parent() ? w->Parent()->Children() : TopLevelWindows();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == w) {
      if (cmd == 2) return i + 1 < siblings.size() ? siblings[i + 1]->GetHandle() : 0;
      return i > 0 ? siblings[i - 1]->GetHandle() : 0;
    }
  return 0;
}

int Desktop::GetWindowText(Handle h, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  // Terminated before the send, so the buffer holds an empty string even when the handle is
  // unknown and nothing is delivered.
  buf[0] = '\0';
  return static_cast<int>(SendMessage(h, WM_GETTEXT, static_cast<std::uintptr_t>(size),
                                      reinterpret_cast<std::intptr_t>(buf)));
}

bool Desktop::SetWindowText(Handle h, const std::string& text) {
  if (!FromHandle(h)) return false;
  // The message carries a bare pointer into text, which is sound because SendMessage returns only
  // after the handler has run.
  return SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<std::intptr_t>(text.c_str())) != 0;
}

void Desktop::Record(const Message& m) {
  if (!logging_ || log_.size() >= kLogLimit) return;
  log_.push_back({Now(), m.hwnd, m.msg, m.wParam, m.lParam});
}

// Calls the window directly, past the queue, and answers its result. An unknown handle answers 0
// and leaves no trace in the log.
std::intptr_t Desktop::SendMessage(Handle h, std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
  Window* win = FromHandle(h);
  if (!win) return 0;
  Message m{h, msg, w, l};
  Record(m);
  return win->Deliver(m);
}

// Fails when the window is unknown now or the queue is full; the window is looked up again at
// delivery.
bool Desktop::PostMessage(Handle h, std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
  if (!FromHandle(h) || queue_.size() >= queueLimit_) return false;
  queue_.push_back({Message{h, msg, w, l}, nullptr});
  return true;
}

// Not subject to queueLimit_, though waiting actions do count towards it for PostMessage.
void Desktop::PostAction(std::function<void()> action) {
  queue_.push_back({Message{}, std::move(action)});
}

std::uint32_t Desktop::RegisterWindowMessage(std::string_view name) {
  if (name.empty()) return 0;
  const std::string key = UpperName(name);
  auto it = registered_.find(key);
  if (it != registered_.end()) return it->second;
  // Numbers follow the order of registration: the first name gets kFirstRegisteredMessage, the
  // second one more. The same name in other letter case gets the number it already has.
  const std::uint32_t id = kFirstRegisteredMessage + static_cast<std::uint32_t>(registered_.size());
  registered_[key] = id;
  return id;
}

bool Desktop::PumpOne() {
  if (queue_.empty()) return false;
  // Taken off the queue before it runs, so a handler may post more or start a nested modal loop
  // that pumps the same queue.
  QueueEntry e = std::move(queue_.front());
  queue_.pop_front();
  if (e.action) {
    e.action();
  } else if (Window* w = FromHandle(e.m.hwnd)) {
    Record(e.m);
    w->Deliver(e.m);
  }
  // True even when the window was gone and the message was dropped: an entry was used up, so the
  // caller should try again.
  return true;
}

std::uint64_t Desktop::Now() const {
  return backend_ ? backend_->NowMs() : clock_;
}

// Answers an index into timers_, or -1 when there are none. Among equal due times the one earliest
// in the list wins.
int Desktop::NextTimer() const {
  int best = -1;
  for (std::size_t i = 0; i < timers_.size(); ++i)
    if (best < 0 || timers_[i].due < timers_[best].due) best = static_cast<int>(i);
  return best;
}

// Fires at most one timer. The next due time counts from now, so ticks missed during a long wait
// are not made up. A period of 0 is treated as 1, or the timer would stay due and AdvanceClock
// could not move past it.
bool Desktop::FireDueTimer() {
  const int i = NextTimer();
  if (i < 0 || timers_[i].due > Now()) return false;
  Timer& t = timers_[i];
  // Copied out because the handler may add or remove timers, after which t can refer to something
  // else.
  const Handle h = t.hwnd;
  const std::uintptr_t id = t.id;
  // Rescheduled before the handler runs, so the handler may kill or reset it freely.
  t.due = Now() + std::max<std::uint32_t>(t.period, 1);
  SendMessage(h, WM_TIMER, id, 0);
  return true;
}

bool Desktop::SetTimer(Handle h, std::uintptr_t id, std::uint32_t periodMs) {
  if (!FromHandle(h)) return false;
  for (Timer& t : timers_)
    if (t.hwnd == h && t.id == id) {
      // Setting an existing timer again replaces its period and restarts the wait, so a window has
      // one timer for each id.
      t.period = periodMs;
      t.due = Now() + periodMs;
      return true;
    }
  timers_.push_back({h, id, periodMs, Now() + periodMs});
  return true;
}

bool Desktop::KillTimer(Handle h, std::uintptr_t id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == h && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

bool Desktop::HasTimer(Handle h, std::uintptr_t id) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.hwnd == h && t.id == id; });
}

// Moves the virtual clock from one due time to the next, so each handler sees the time at which
// its timer was due. From 0, with a timer of 100 ms, advancing by 250 fires at 100 and 200 and
// ends at 250, with the next due at 300.
void Desktop::AdvanceClock(std::uint64_t ms) {
  const std::uint64_t end = clock_ + ms;
  for (;;) {
    const int i = NextTimer();
    if (i < 0 || timers_[i].due > end) break;
    // A timer that is already overdue must not turn the clock back.
    clock_ = std::max(clock_, timers_[i].due);
    FireDueTimer();
  }
  clock_ = end;
}

void Desktop::ProcessPending() {
  if (backend_) backend_->PumpInput(false, 0);
  // The messages waiting now and those they post; bounded so a handler that posts to
  // itself on every message cannot keep this call from returning.
  int budget = kPendingLimit;
  while (budget-- > 0) {
    if (PumpOne()) continue;
    // Reached only when the queue is empty, so messages go before timers.
    if (FireDueTimer()) continue;
    break;
  }
  // Painting waits until the work has settled, so several changes to a window cost one repaint.
  PaintPending();
}

bool Desktop::IsInModalLoop(const Window& w) const {
  return std::any_of(modal_.begin(), modal_.end(),
                     [&](const ModalFrame* f) { return f->window == &w && !f->ended; });
}

// Only marks the innermost open frame of this window; its RunModal returns once control is back in
// that loop. A frame that has ended is skipped, so its first result stands.
bool Desktop::EndModal(Window& w, int result) {
  for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
    ModalFrame* f = *it;
    if (f->window == &w && !f->ended) {
      f->ended = true;
      f->result = result;
      return true;
    }
  }
  return false;
}

// Runs a nested loop until EndModal or the window's destruction marks the frame as ended, then
// answers the frame's result. The frame lives on this stack and modal_ holds only its address, so
// it has to leave modal_ before this function does, which the guard sees to.
int Desktop::RunModal(Window& w) {
  if (w.IsDestroyed()) return 0;
  ModalFrame frame{&w, w.GetHandle()};
  // Owners may be child windows; it is their top-level window that gets disabled.
  Window* owner = w.Owner();
  while (owner && owner->Parent()) owner = owner->Parent();
  // An owner that is already disabled, say by an outer modal loop, is neither disabled nor enabled
  // here, so that it stays blocked until the outer loop ends.
  const bool ownerWasEnabled = owner && owner->IsEnabled();
  // Restores the owner and the frame stack however the loop is left, exceptions included.
  struct Guard {
    Desktop& d;
    ModalFrame* f;
    Window* owner;
    bool reenable;
    // Kept beside the pointer because the owner may be destroyed during the loop; the pointer is
    // used only if the handle still finds a window.
    Handle ownerHandle;
    Handle focus;
    ~Guard() {
      // Removed by address instead of popped, so the right frame goes wherever it stands in the
      // list.
      d.modal_.erase(std::remove(d.modal_.begin(), d.modal_.end(), f), d.modal_.end());
      if (reenable && d.FromHandle(ownerHandle)) owner->Enable(true);
      if (reenable && d.FromHandle(ownerHandle)) d.SetActiveWindow(owner);
      // The keyboard goes back where it was before the modal window came.
      if (Window* before = d.FromHandle(focus)) d.SetFocus(before);
    }
  } guard{*this, &frame, owner, ownerWasEnabled, owner ? owner->GetHandle() : 0, focus_};
  // Pushed only after the guard exists, so an exception from here on still takes the frame out.
  modal_.push_back(&frame);
  if (ownerWasEnabled) owner->Enable(false);
  if (!w.IsVisible()) w.Show();
  SetActiveWindow(&w);

  const std::uint64_t start = Now();
  int responderCalls = 0;
  // One piece of work per round, then the end test again, so nothing more is pumped once the frame
  // has ended. Input comes first, then the queue, timers and painting; the idle step runs only
  // when all of these are exhausted.
  while (!frame.ended) {
    if (backend_ && backend_->PumpInput(false, 0)) continue;
    if (PumpOne()) continue;
    if (FireDueTimer()) continue;
    PaintPending();
    // Painting runs window code, which may have ended the frame or posted messages.
    if (frame.ended || !queue_.empty()) continue;
    if (Now() - start > kModalVirtualLimitMs)
      throw ModalError("modal dialog " + w.Caption() + " did not end");
    ModalIdle(frame, responderCalls);
  }
  return frame.result;
}

// Does one thing for a loop with nothing left to do: asks a responder, waits for input, skips the
// virtual clock to the next timer, answers by policy or throws.
void Desktop::ModalIdle(ModalFrame& frame, int& responderCalls) {
  Window& w = *frame.window;
  ModalDriver driver(*this, w);
  const std::string tmpl = driver.TemplateName();
  // The newest matching responder is asked first. A key matches as "*" or, without regard to case,
  // as the template name, class name or caption.
  for (auto it = responders_.rbegin(); it != responders_.rend(); ++it) {
    const std::string& key = it->first;
    if (key != "*" && !CaseBlindEqual(key, tmpl) && !CaseBlindEqual(key, w.ClassName()) &&
        !CaseBlindEqual(key, w.Caption()))
      continue;
    if (++responderCalls > kModalResponderLimit)
      throw ModalError("modal dialog " + tmpl + " (" + w.Caption() + "): responder never ended it");
    Responder r = it->second;  // copy: the responder may add or clear responders
    // False means it did not answer this time. Older responders are not tried then; the loop falls
    // through to timers and policy, and the responder is asked again in the next idle round.
    if (r(driver)) return;
    break;
  }
  // Nothing answered: a pending timer is the next thing that happens.
  if (backend_) {
    // Wait for input, but no longer than the next timer is due.
    int wait = 50;
    // A timer due in 20 ms gives a wait of 20, an overdue one 0, and none at all the full 50.
    if (const int t = NextTimer(); t >= 0)
      wait = static_cast<int>(
          std::min<std::uint64_t>(50, timers_[t].due > Now() ? timers_[t].due - Now() : 0));
    backend_->PumpInput(true, wait);
    return;
  }
  const int t = NextTimer();
  if (t >= 0) {
    // Skips the wait: the next round of RunModal finds the timer due and fires it.
    clock_ = std::max(clock_, timers_[t].due);
    return;
  }
  if (policy_ == ModalPolicy::FailFast)
    throw ModalError("unanswered modal dialog " + tmpl + " (" + w.ClassName() + ", caption \"" +
                     w.Caption() + "\")");
  if (!AnswerByPolicy(frame)) throw ModalError("modal dialog " + tmpl + " could not be answered");
}

bool Desktop::AnswerByPolicy(ModalFrame& frame) {
  Window& w = *frame.window;
  ModalRecord* rec = nullptr;
  // Searched from the newest. A window without a record leaves rec null, and the note is then made
  // without its kind and text.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it)
    if (it->window == frame.handle) {
      rec = &*it;
      break;
    }
  // Cancel, else No, else Abort, else OK: the answer that commits to nothing.
  // With none of these buttons, IDCANCEL is what Escape would send.
  for (int id : {int{IDCANCEL}, int{IDNO}, int{IDABORT}, int{IDOK}, 0}) {
    // The final 0 stands for a window with none of the four buttons and becomes IDCANCEL without a
    // control handle. A box with only Yes and No buttons is answered with No.
    Window* c = id ? w.FindChild(id) : nullptr;
    if (!c && id != 0) continue;
    if (id == 0) id = IDCANCEL;
    const char* name = id == IDCANCEL  ? "Cancel"
                       : id == IDNO    ? "No"
                       : id == IDABORT ? "Abort"
                                       : "OK";
    if (policyNote_)
      policyNote_(rec, w.Caption(), name);
    else
      std::fprintf(stderr, "gui: unanswered %s \"%s\"%s%s: answered %s\n",
                   rec ? rec->kind.c_str() : "dialog", w.Caption().c_str(),
                   rec && !rec->text.empty() ? ": " : "", rec ? rec->text.c_str() : "", name);
    if (rec) rec->byPolicy = true;
    SendMessage(w.GetHandle(), WM_COMMAND, static_cast<std::uintptr_t>(id),
                c ? static_cast<std::intptr_t>(c->GetHandle()) : 0);
    // The command's handler may leave the window open, so the loop is ended here with the same id.
    // If the handler destroyed the window, Unregister has already ended the frame and w is not
    // used again.
    if (!frame.ended) EndModal(w, id);
    return true;
  }
  return false;
}

void Desktop::SetFocus(Window* w) {
  const Handle old = focus_;
  const Handle nw = w ? w->GetHandle() : 0;
  if (old == nw) return;
  // Stored before the messages go out, so handlers that ask for the focus get the new window. Each
  // of the two is told the other's handle.
  focus_ = nw;
  if (old) SendMessage(old, WM_KILLFOCUS, nw, 0);
  if (nw) SendMessage(nw, WM_SETFOCUS, old, 0);
}

void Desktop::SetCapture(Window* w) {
  capture_ = w ? w->GetHandle() : 0;
}

void Desktop::ReleaseCapture() {
  const Handle old = capture_;
  // Cleared first, so the window handling WM_CAPTURECHANGED no longer finds itself holding the
  // capture.
  capture_ = 0;
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
}

// Without a recorded active window, the newest visible and enabled top-level window stands in.
// Owners disabled by a modal loop are thereby passed over.
Window* Desktop::ActiveWindow() const {
  if (Window* w = FromHandle(active_)) return w;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it)
    if (!(*it)->Parent() && (*it)->IsVisible() && (*it)->IsEnabled()) return *it;
  return nullptr;
}

void Desktop::SetActiveWindow(Window* w) {
  // A child is stored as its top-level window.
  active_ = w ? w->TopLevel()->GetHandle() : 0;
}

void Desktop::SetCursor(const Pointer& p) {
  cursor_ = p;
  if (backend_)
    if (Window* a = ActiveWindow()) backend_->CursorChanged(*a, p);
}

// Showing a top-level window activates it. Hiding the active one clears the record, and
// ActiveWindow then picks a substitute.
void Desktop::WindowShown(Window& w, bool visible) {
  if (w.Parent()) return;
  if (visible)
    SetActiveWindow(&w);
  else if (active_ == w.GetHandle())
    active_ = 0;
  if (backend_) backend_->WindowShown(w, visible);
}

void Desktop::Beep() {
  ++beeps_;
  pendingBeep_ = true;
  if (backend_) backend_->Beep();
}

// Reading clears the flag, so a beep is reported once; the count in beeps_ stays.
bool Desktop::TakePendingBeep() {
  const bool b = pendingBeep_;
  pendingBeep_ = false;
  return b;
}

void Desktop::AddResponder(const std::string& key, Responder r) {
  responders_.emplace_back(key, std::move(r));
}

std::size_t Desktop::BeginRecord(ModalRecord r) {
  records_.push_back(std::move(r));
  return records_.size() - 1;
}

// From here on Now answers the backend's time instead of clock_.
void Desktop::SetBackend(std::unique_ptr<Backend> b) {
  backend_ = std::move(b);
}

void ApplicationExec(int mode) {
  if (mode == EXECWHILEEVENT) Desktop::Current().ProcessPending();
}

// One time stamp serves all callers, and it moves only when the answer is true. With an interval
// of 50 ms, after a true answer at time 0 a call at 30 gets false and one at 60 gets true.
bool PumpDue(std::chrono::milliseconds interval) {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point last{};
  const Clock::time_point now = Clock::now();
  if (now - last < interval) return false;
  last = now;
  return true;
}

int GetSystemMetrics(int index) {
  const Desktop& d = Desktop::Current();
  switch (index) {
    case SM_CXSCREEN:
      return d.DesktopRect().Width();
    case SM_CYSCREEN:
      return d.DesktopRect().Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHTHUMB:
    case SM_CYVTHUMB:
      return d.ThumbSize();
    case SM_CYCAPTION:
      return 23;
    default:
      return 0;
  }
}

// --- Input routing ---------------------------------------------------------------------------

Window* Desktop::ChildAt(Window& w, Point client, Point& local) const {
  // Later children lie on top of earlier ones.
  const auto& kids = w.Children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Window* c = *it;
    if (!c->IsVisible() || c->IsDestroyed()) continue;
    const Rect r = c->WindowRect();
    if (!r.Contains(client)) continue;
    const Rect nc = c->NonClientInsets();
    // From the parent's client area into the child's: with the child at (10, 20) and insets of 2,
    // the point (15, 30) becomes (3, 8). A point on the child's caption comes out with a negative
    // y, which DeliverMouse relies on.
    Point inner{client.x - r.left - nc.left, client.y - r.top - nc.top};
    return ChildAt(*c, inner, local);
  }
  local = client;
  return &w;
}

// Finds the target for a point in the top-level window's client area and sends it the messages in
// order: hit test, cursor, then the button or move itself. Focus and activation change before a
// press is delivered, so its handler already sees them.
void Desktop::DeliverMouse(Window& topLevel, std::uint32_t msg, Point client, int keys) {
  if (topLevel.IsDestroyed()) return;
  cursorPos_ = topLevel.ClientToScreen(client);
  // A window with the capture gets the message wherever the pointer is, and the tests for disabled
  // and modal windows below are skipped.
  Window* target = Capture();
  Point local = client;
  if (target) {
    local = target->ScreenToClient(cursorPos_);
  } else {
    // The menu bar lies at negative client coordinates: with a height of 20 it covers y from -20
    // to -1.
    if (client.y < 0 && client.y >= -topLevel.MenuBarHeight() && topLevel.IsEnabled()) {
      // The menu bar strip above the client area.
      if (msg == WM_LBUTTONDOWN) MenuBarClick(topLevel, client.x);
      return;
    }
    target = ChildAt(topLevel, client, local);
    // Input to a window that a modal loop disabled (or a disabled control) goes nowhere.
    for (Window* p = target; p; p = p->Parent())
      if (!p->IsEnabled()) return;
    // While a modal loop runs, presses and releases reach only its window and windows that it
    // owns, directly or through other owners. Moves still pass.
    if (!modal_.empty() && msg != WM_MOUSEMOVE) {
      Window* modalTop = modal_.back()->window;
      if (target->TopLevel() != modalTop) {
        bool ownedByModal = false;
        for (Window* o = target->TopLevel()->Owner(); o; o = o->Owner())
          if (o->TopLevel() == modalTop) ownedByModal = true;
        if (!ownedByModal) return;
      }
    }
  }
  const Handle h = target->GetHandle();
  if (!Capture() && target->IsChild() && local.y < 0 && !target->CaptionRect().IsEmpty()) {
    // The frame of a child with a caption: a press activates it, the close box closes it.
    if (msg == WM_LBUTTONDOWN) {
      if (auto* child = dynamic_cast<ChildAppWindow*>(target); child && child->Frame())
        child->Frame()->Activate(*child);
      // Activate runs other code first, so the child is looked up again before its close box is
      // tested.
      if (FromHandle(h) && target->CloseBoxRect().Contains(local))
        SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return;
  }
  if (msg != WM_MOUSEMOVE) SendMessage(h, WM_NCHITTEST, 0, MakeLParam(cursorPos_.x, cursorPos_.y));
  if (!FromHandle(h)) return;
  SendMessage(h, WM_SETCURSOR, h, MakeLParam(HTCLIENT, static_cast<int>(msg)));
  if (!FromHandle(h)) return;
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
    // A click on a control that takes the focus moves it there.
    if (target->IsChild() && target->IsTabStop()) SetFocus(target);
    SetActiveWindow(target);
  }
  SendMessage(h, msg, static_cast<std::uintptr_t>(keys), MakeLParam(local.x, local.y));
}

// Dialog navigation gets the key first; what it does not use goes to the focused window, or to the
// active one when nothing has the focus.
void Desktop::DeliverKey(int vk) {
  if (DialogNavigation(vk)) return;
  Window* f = Focus();
  if (!f) f = ActiveWindow();
  if (!f) return;
  // An MDI frame without a focus passes the keys to its active child.
  if (auto* frame = dynamic_cast<ShellWindow*>(f); frame && frame->ActiveChild() && !Focus())
    f = frame->ActiveChild();
  // Keys for a window that a modal loop (or the program) disabled go nowhere.
  for (Window* p = f; p; p = p->Parent())
    if (!p->IsEnabled()) return;
  const Handle h = f->GetHandle();
  SendMessage(h, WM_KEYDOWN, static_cast<std::uintptr_t>(vk), 1);
  // Sent by handle, so the release is dropped if the key press destroyed the window.
  SendMessage(h, WM_KEYUP, static_cast<std::uintptr_t>(vk),
              static_cast<std::intptr_t>(0xC0000001u));
}

void Desktop::DeliverChar(char c) {
  Window* f = Focus();
  if (!f) return;
  // Through unsigned char, so a character above 127 arrives as 128 to 255 instead of a huge
  // sign-extended value.
  SendMessage(f->GetHandle(), WM_CHAR, static_cast<unsigned char>(c), 1);
}

void Desktop::QueueMouseMove(Window& w, Point client) {
  const Handle h = w.GetHandle();
  // The action keeps the handle and the window's own coordinates. Both are resolved when it runs,
  // so a window that has moved by then is still hit at the same spot, and one that is gone is
  // skipped.
  PostAction([this, h, client] {
    if (Window* x = FromHandle(h)) {
      Window* top = x->TopLevel();
      DeliverMouse(*top, WM_MOUSEMOVE, top->ScreenToClient(x->ClientToScreen(client)), 0);
    }
  });
}

namespace {
std::uint32_t ButtonMessage(int button, int kind) {
  // kind 0 down, 1 up, 2 double click.
  const std::uint32_t base = button == 2   ? WM_RBUTTONDOWN
                             : button == 3 ? WM_MBUTTONDOWN
                                           : WM_LBUTTONDOWN;
  // The down, up and double-click messages of a button have consecutive numbers: button 2 with
  // kind 1 gives WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP.
  return base + static_cast<std::uint32_t>(kind);
}
int ButtonKeys(int button) {
  return button == 2 ? MK_RBUTTON : button == 3 ? MK_MBUTTON : MK_LBUTTON;
}
}  // namespace

void Desktop::QueueMouseDown(Window& w, Point client, int button) {
  const Handle h = w.GetHandle();
  PostAction([this, h, client, button] {
    if (Window* x = FromHandle(h)) {
      Window* top = x->TopLevel();
      DeliverMouse(*top, ButtonMessage(button, 0), top->ScreenToClient(x->ClientToScreen(client)),
                   ButtonKeys(button));
    }
  });
}

void Desktop::QueueMouseUp(Window& w, Point client, int button) {
  const Handle h = w.GetHandle();
  PostAction([this, h, client, button] {
    if (Window* x = FromHandle(h)) {
      Window* top = x->TopLevel();
      DeliverMouse(*top, ButtonMessage(button, 1), top->ScreenToClient(x->ClientToScreen(client)),
                   0);
    }
  });
}

void Desktop::QueueDoubleClick(Window& w, Point client, int button) {
  // As the window system reports one: down, up, double click, up.
  QueueMouseDown(w, client, button);
  QueueMouseUp(w, client, button);
  const Handle h = w.GetHandle();
  PostAction([this, h, client, button] {
    if (Window* x = FromHandle(h)) {
      Window* top = x->TopLevel();
      const Point p = top->ScreenToClient(x->ClientToScreen(client));
      DeliverMouse(*top, ButtonMessage(button, 2), p, ButtonKeys(button));
    }
  });
  QueueMouseUp(w, client, button);
}

void Desktop::QueueClick(Window& w, Point client) {
  QueueMouseDown(w, client);
  QueueMouseUp(w, client);
}

void Desktop::QueueKey(int vk) {
  PostAction([this, vk] { DeliverKey(vk); });
}

void Desktop::QueueText(std::string_view text) {
  // One action per character, each finding the focus when it runs, so the text follows a focus
  // that moves midway.
  for (char c : text) PostAction([this, c] { DeliverChar(c); });
}

void Desktop::QueueSystemClose(Window& w) {
  const Handle h = w.GetHandle();
  // Queued, so it can also close a window whose modal loop starts only later.
  PostAction([this, h] { SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

// True means the key is used up and must not be delivered as WM_KEYDOWN.
bool Desktop::DialogNavigation(int vk) {
  Window* f = Focus();
  Window* top = f ? f->TopLevel() : ActiveWindow();
  if (!top || !top->IsEnabled()) return false;
  // Only dialogs navigate with Tab, Enter and Escape; other windows get the keys themselves.
  if (!dynamic_cast<DialogWindow*>(top)) return false;
  // The focused control has first claim on a key it wants.
  if (f && f->WantsKey(vk)) return false;
  const Handle th = top->GetHandle();
  switch (vk) {
    case VK_ESCAPE:
      SendMessage(th, WM_COMMAND, IDCANCEL, 0);
      return true;
    case VK_RETURN: {
      // The focused push button, else the default button, else IDOK.
      Window* target = nullptr;
      if (f && f->IsChild() && (f->ClassName() == "PushButton")) target = f;
      if (!target) {
        // Looks at direct children only; if several carry the default style, the last one is
        // taken.
        for (Window* c : top->Children())
          if (c->ClassName() == "PushButton" && (c->Style() & BS_DEFPUSHBUTTON) && c->IsShown() &&
              c->IsEnabled())
            target = c;
      }
      if (target) {
        SendMessage(target->GetHandle(), BM_CLICK, 0, 0);
      } else {
        SendMessage(th, WM_COMMAND, IDOK, 0);
      }
      return true;
    }
    case VK_TAB: {
      std::vector<Window*> stops;
      // Collects depth first in child order, a control before its own children, which makes this
      // the tab order.
      std::function<void(Window*)> collect = [&](Window* w) {
        for (Window* c : w->Children()) {
          if (c->IsTabStop() && c->IsShown() && c->IsEnabled()) stops.push_back(c);
          collect(c);
        }
      };
      collect(top);
      if (stops.empty()) return true;
      auto it = std::find(stops.begin(), stops.end(), f);
      // Wraps round: with stops A, B, C, Tab on C goes to A. A focus that is not among the stops
      // also leads to the first.
      Window* next = (it == stops.end() || it + 1 == stops.end()) ? stops.front() : *(it + 1);
      SetFocus(next);
      return true;
    }
    default:
      return false;
  }
}

// --- Painting -----------------------------------------------------------------------------

void Desktop::PaintPending() {
  // A paint handler that pumps messages must not start a second round of painting inside the
  // first.
  if (paintDepth_ > 0) return;
  for (Window* top : TopLevelWindows())
    if (top->IsVisible()) UpdateWindow(*top);
}

void Desktop::UpdateWindow(Window& w) {
  ++paintDepth_;
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{paintDepth_};
  const Handle h = w.GetHandle();
  PaintTree(w);
  // Painting may have destroyed the window, and TopLevel would then be called on a dead object.
  if (FromHandle(h)) PresentDamage(*w.TopLevel());
}

void Desktop::AddDamage(const Window& top, const Rect& area) {
  if (area.IsEmpty()) return;
  Rect& d = damage_[top.GetHandle()];
  // One rectangle per top-level window, grown to enclose both: (0, 0, 10, 10) and (20, 20, 30, 30)
  // become (0, 0, 30, 30).
  d = d.Union(area);
}

void Desktop::PresentDamage(Window& top) {
  auto it = damage_.find(top.GetHandle());
  if (it == damage_.end()) return;
  const Rect area = it->second;
  // Removed before Present, so damage added while presenting starts a new rectangle for the next
  // time.
  damage_.erase(it);
  // Without a backend there is no screen to show it on; the surface holds it all the same.
  if (backend_ && !top.IsDestroyed()) backend_->Present(top, area);
}

// A window paints before its children, so that they appear on top of it.
void Desktop::PaintTree(Window& w) {
  if (!w.IsShown()) return;
  const Handle h = w.GetHandle();
  if (!w.Parent() && w.MenuBarHeight() > 0 && w.MenuBarDirty()) PaintMenuBar(w);
  if (w.HasUpdateRegion()) PaintOne(w);
  if (!FromHandle(h)) return;
  // Walks a copy, since painting may change the list. Before use, each child is checked to be
  // still in the live list, as the copy may hold pointers to destroyed windows.
  for (Window* c : std::vector<Window*>(w.Children()))
    if (FromHandle(h) &&
        std::find(w.Children().begin(), w.Children().end(), c) != w.Children().end())
      PaintTree(*c);
}

}  // namespace gui
