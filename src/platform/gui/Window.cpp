/*
 * Holds a window's geometry, show state, child list and pending paint area, and runs its messages
 * through Dispatch and then, when passed on, DefaultProc. State changes are stored first and then
 * announced by messages sent through the desktop, so handlers read the new values. Such a handler
 * may destroy the window, which is why several methods test IsDestroyed again after sending. A
 * handle of 0 marks a destroyed window whose object still exists. The child list holds plain
 * pointers; ownership lies apart from it in owned_.
 */
#include "platform/gui/Window.h"

#include <algorithm>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Paint.h"
#include "platform/gui/Resources.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/ToolBar.h"

namespace gui {

namespace {
constexpr int kCaptionHeight = 23;
constexpr int kFrame = 3;
// At this limit a position plus a size is at most 2097152, far inside the range of int.
constexpr int kMaxExtent = 1 << 20;
}  // namespace

Window::Window(Window* owner, std::uint32_t style, Rect rect)
    : style_(style & ~WS_CHILD),
      desktop_(&Desktop::Current()),
      owner_(owner),
      rect_(rect),
      normalRect_(rect),
      background_(GetSysColor(COLOR_BTNFACE)) {
  handle_ = desktop_->Register(this);
  // WS_VISIBLE in the style has no effect on a top-level window; it stays hidden until Show, which
  // also sends WM_SHOWWINDOW. A child takes its first visibility from that bit instead.
  visible_ = false;
  enabled_ = (style_ & WS_DISABLED) == 0;
}

Window::Window(Window& parent, int id, Rect rect, std::uint32_t style)
    : style_(style | WS_CHILD),
      desktop_(&parent.GetDesktop()),
      owner_(&parent),
      parent_(&parent),
      id_(id),
      rect_(rect),
      normalRect_(rect),
      background_(GetSysColor(COLOR_BTNFACE)),
      font_(parent.GetFont()) {
  handle_ = desktop_->Register(this);
  parent.children_.push_back(this);
  visible_ = (style_ & WS_VISIBLE) != 0;
  enabled_ = (style_ & WS_DISABLED) == 0;
}

Window::~Window() {
  // Owned children go first, while this window still exists for them to detach from.
  owned_.clear();
  if (menu_ && menu_->Owner() == this) menu_->SetOwner(nullptr);
  // In a destructor virtual calls reach only Window's own versions, so overrides of Dispatch and
  // OnDestroyed in subclasses do not see this teardown unless the window was destroyed earlier.
  DestroyWindow();
  for (Window* c : children_) c->parent_ = nullptr;
  children_.clear();
  if (parent_) parent_->DetachChild(this);
}

void Window::DetachChild(Window* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

// A direct child wins over a deeper one with the same id. Below that the search goes depth first,
// and a destroyed window is not answered.
Window* Window::FindChild(int id) const {
  for (Window* c : children_)
    if (c->id_ == id && !c->IsDestroyed()) return c;
  for (Window* c : children_)
    if (Window* d = c->FindChild(id)) return d;
  return nullptr;
}

bool Window::DestroyOwned(Window* child) {
  auto it = std::find_if(owned_.begin(), owned_.end(),
                         [child](const std::unique_ptr<Window>& o) { return o.get() == child; });
  if (it == owned_.end()) return false;
  // The child is moved out of the list before it is deleted, so its destructor and WM_DESTROY
  // handlers run while owned_ is already consistent.
  std::unique_ptr<Window> gone = std::move(*it);
  owned_.erase(it);
  return true;
}

// The owner changes along with the parent. The rectangle's numbers stay as they are but change
// meaning between screen pixels and the parent's client pixels, so callers usually place the
// window afterwards.
void Window::SetParent(Window* p) {
  if (p == parent_ || p == this) return;
  if (parent_) parent_->DetachChild(this);
  parent_ = p;
  owner_ = p;
  if (p) {
    style_ |= WS_CHILD;
    p->children_.push_back(this);
  } else {
    style_ &= ~WS_CHILD;
  }
}

Window* Window::TopLevel() {
  Window* w = this;
  while (w->parent_) w = w->parent_;
  return w;
}

int Window::MenuBarHeight() const {
  const Menu* m = BarMenu();
  return !parent_ && m && !m->Items().empty() ? kMenuBarHeight : 0;
}

// With a caption the top inset is 3 + 23 = 26, or 46 with a menu bar. A captioned 320 by 240
// window without a menu thus has a client area of 314 by 211. The test compares the whole
// WS_CAPTION mask, as a border alone shares some of its bits.
Rect Window::NonClientInsets() const {
  const int bar = MenuBarHeight();
  if ((style_ & WS_CAPTION) == WS_CAPTION)
    return {kFrame, kFrame + kCaptionHeight + bar, kFrame, kFrame};
  if (bar) return {0, bar, 0, 0};
  if (parent_) return (style_ & WS_BORDER) ? Rect{1, 1, 1, 1} : Rect{};
  return {};
}

Rect Window::CaptionRect() const {
  if (!parent_ || (style_ & WS_CAPTION) != WS_CAPTION) return {};
  const Rect nc = NonClientInsets();
  // The top inset is 26 for a captioned child, so the strip runs from -23 to 0, just inside the
  // frame.
  return {0, -nc.top + kFrame, ClientRect().Width(), 0};
}

Rect Window::CloseBoxRect() const {
  const Rect c = CaptionRect();
  if (c.IsEmpty() || !(style_ & WS_SYSMENU)) return {};
  // The 23 pixel strip leaves a 19 pixel square. In a client width of 314 the box spans 293 to 312
  // across and -21 to -2 down.
  const int side = c.Height() - 4;
  return {c.right - 2 - side, c.top + 2, c.right - 2, c.bottom - 2};
}

Rect Window::ClientRect() const {
  const Rect nc = NonClientInsets();
  return {0, 0, std::max(0, rect_.Width() - nc.left - nc.right),
          std::max(0, rect_.Height() - nc.top - nc.bottom)};
}

Dimension Window::CanvasArea() const {
  const Rect c = ClientRect();
  return {c.Width(), c.Height()};
}

// Each level adds its own origin and insets, then hands the point to its parent as a client point.
// The origin of a borderless child at (10, 20) in a captioned, menu-less window at (100, 50) gives
// (113, 96).
Point Window::ClientToScreen(Point p) const {
  const Rect nc = NonClientInsets();
  Point q{p.x + rect_.left + nc.left, p.y + rect_.top + nc.top};
  return parent_ ? parent_->ClientToScreen(q) : q;
}

Point Window::ScreenToClient(Point p) const {
  const Point o = ClientToScreen({0, 0});
  return {p.x - o.x, p.y - o.y};
}

void Window::SetWindowPos(Rect r, bool noMove, bool noSize) {
  if (IsDestroyed()) return;
  Rect n = rect_;
  if (!noMove) {
    const int x = std::clamp(r.left, -kMaxExtent, kMaxExtent);
    const int y = std::clamp(r.top, -kMaxExtent, kMaxExtent);
    n = n.Offset(x - n.left, y - n.top);
  }
  if (!noSize) {
    // Sizes and positions stay within a range where their sums cannot overflow.
    int w = std::clamp(r.Width(), 0, kMaxExtent), h = std::clamp(r.Height(), 0, kMaxExtent);
    // Only top-level windows ask for limits. The record travels by address in lParam, so a handler
    // can raise minTrackSize in place before the size is settled.
    if (!parent_) {
      MinMaxInfo mmi;
      mmi.maxTrackSize = {desktop_->DesktopRect().Width() + 2 * kFrame,
                          desktop_->DesktopRect().Height() + 2 * kFrame};
      desktop_->SendMessage(handle_, WM_GETMINMAXINFO, 0, reinterpret_cast<std::intptr_t>(&mmi));
      w = std::max(w, mmi.minTrackSize.x);
      h = std::max(h, mmi.minTrackSize.y);
    }
    n.right = n.left + w;
    n.bottom = n.top + h;
  }
  const bool moved = n.left != rect_.left || n.top != rect_.top;
  const bool sized = n.Width() != rect_.Width() || n.Height() != rect_.Height();
  const Rect old = rect_;
  // Stored before any message goes out, because CanvasArea and the WM_MOVE and WM_SIZE handlers
  // read it.
  rect_ = n;
  // While the window is maximised or minimised the normal rectangle is left alone, so restoring
  // still finds the old place.
  if (showState_ == ShowState::Normal) normalRect_ = n;
  if (moved) desktop_->SendMessage(handle_, WM_MOVE, 0, MakeLParam(n.left, n.top));
  if (sized) {
    const Dimension c = CanvasArea();
    const int kind = showState_ == ShowState::Maximized   ? SIZE_MAXIMIZED
                     : showState_ == ShowState::Minimized ? SIZE_MINIMIZED
                                                          : SIZE_RESTORED;
    desktop_->SendMessage(handle_, WM_SIZE, kind, MakeLParam(c.width, c.height));
  }
  if ((moved || sized) && parent_ && visible_) {
    // The parent repaints where the child was and where it is now.
    const Rect was = old, now = n;
    parent_->Invalidate(&was, true);
    parent_->Invalidate(&now, true);
  }
  // A pure move leaves the window's own content valid; only a new size repaints it.
  if (sized) Invalidate(nullptr, true);
}

WindowPlacement Window::GetPlacement() const {
  WindowPlacement p;
  p.showCmd = showState_ == ShowState::Maximized   ? SW_SHOWMAXIMIZED
              : showState_ == ShowState::Minimized ? SW_SHOWMINIMIZED
                                                   : SW_SHOWNORMAL;
  p.normalPosition = normalRect_;
  return p;
}

void Window::SetPlacement(const WindowPlacement& p) {
  normalRect_ = p.normalPosition;
  switch (p.showCmd) {
    case SW_SHOWMAXIMIZED:
      Show(1);
      break;
    case SW_SHOWMINIMIZED:
      Show(2);
      break;
    case SW_HIDE:
      SetWindowPos(p.normalPosition);
      break;
    default:
      // The state is reset first so that SetWindowPos records the rectangle as the normal one and
      // reports a size change as SIZE_RESTORED.
      showState_ = ShowState::Normal;
      SetWindowPos(p.normalPosition);
      break;
  }
}

void Window::SetCaption(std::string text) {
  caption_ = std::move(text);
  Invalidate(nullptr, true);
  // A child's caption lies on its parent's client area, which paints it.
  if (parent_ && !CaptionRect().IsEmpty()) {
    const Rect r = WindowRect();
    parent_->Invalidate(&r, false);
  }
}

bool Window::IsShown() const {
  for (const Window* w = this; w; w = w->parent_)
    if (!w->visible_ || w->IsDestroyed()) return false;
  return true;
}

void Window::Show(int kind) {
  if (IsDestroyed()) return;
  // The kind matters only for top-level windows; a child just becomes visible.
  if (!parent_) {
    if (kind == 1 && showState_ != ShowState::Maximized) {
      // The rectangle is saved only when leaving the normal state. Going from maximised to
      // minimised and then to normal therefore returns to the original place, not to the maximised
      // one.
      if (showState_ == ShowState::Normal) normalRect_ = rect_;
      showState_ = ShowState::Maximized;
      const Rect wa = desktop_->WorkArea();
      // The frame is pushed outside the work area: a work area of 1024 by 768 at (0, 0) gives (-3,
      // -3, 1027, 771), and a captioned window's client area is then 1024 wide.
      rect_ = Rect{wa.left - kFrame, wa.top - kFrame, wa.right + kFrame, wa.bottom + kFrame};
      const Dimension c = CanvasArea();
      desktop_->SendMessage(handle_, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(c.width, c.height));
    } else if (kind == 2 && showState_ != ShowState::Minimized) {
      if (showState_ == ShowState::Normal) normalRect_ = rect_;
      showState_ = ShowState::Minimized;
      desktop_->SendMessage(handle_, WM_SIZE, SIZE_MINIMIZED, 0);
    } else if (kind == 0 && showState_ != ShowState::Normal) {
      showState_ = ShowState::Normal;
      rect_ = normalRect_;
      const Dimension c = CanvasArea();
      desktop_->SendMessage(handle_, WM_SIZE, SIZE_RESTORED, MakeLParam(c.width, c.height));
    }
  }
  // Showing a window that is already visible sends no second WM_SHOWWINDOW but still repaints it.
  if (!visible_) {
    visible_ = true;
    desktop_->SendMessage(handle_, WM_SHOWWINDOW, 1, 0);
    if (IsDestroyed()) return;
    desktop_->WindowShown(*this, true);
  }
  Invalidate(nullptr, true);
}

void Window::Hide() {
  if (IsDestroyed() || !visible_) return;
  visible_ = false;
  desktop_->SendMessage(handle_, WM_SHOWWINDOW, 0, 0);
  if (IsDestroyed()) return;
  desktop_->WindowShown(*this, false);
  if (parent_) {
    const Rect r = rect_;
    parent_->Invalidate(&r, true);
  }
}

void Window::Enable(bool on) {
  if (IsDestroyed() || enabled_ == on) return;
  enabled_ = on;
  desktop_->SendMessage(handle_, WM_ENABLE, on ? 1 : 0, 0);
  Invalidate(nullptr, true);
}

void Window::SetPointer(const Pointer& p) {
  pointer_ = p;
  if (IsDestroyed()) return;
  // The cursor changes at once when the mouse is over this window's client area.
  // The cursor changes at once when the mouse is over this window, or, before any mouse
  // position is known, when the window belongs to the active one.
  const Point pos = desktop_->CursorPos();
  // Two negative coordinates stand for a mouse position not yet known. A window holding the
  // capture gets its cursor even when the mouse is elsewhere.
  const bool unknown = pos.x < 0 && pos.y < 0;
  const bool over = !unknown && ClientRect().Contains(ScreenToClient(pos));
  if (over || desktop_->Capture() == this || (unknown && desktop_->ActiveWindow() == TopLevel()))
    desktop_->SetCursor(p);
}

void Window::SetMenu(Menu* m) {
  // Measured before the menu changes, so that swapping one non-empty menu for another sends no
  // WM_SIZE; only a bar that appears or disappears alters the client area.
  const int before = MenuBarHeight();
  menu_ = m;
  menuBarDirty_ = true;
  if (MenuBarHeight() != before) {
    // The bar takes its height from the client area, as a non-client strip does.
    const Dimension c = CanvasArea();
    desktop_->SendMessage(handle_, WM_SIZE, SIZE_RESTORED, MakeLParam(c.width, c.height));
    Invalidate(nullptr, true);
  }
  if (m) {
    m->SetOwner(this);
    // A menu without a toolbar, or a null menu, leaves the present toolbar assigned.
    if (m->GetToolBar()) toolBar_ = m->GetToolBar();
  }
}

void Window::SetOwnerAlignment(std::uint32_t flags) {
  alignment_ = flags;
  // Later resizes are worked out from this base and not from the last result, so rounding does not
  // build up. A window without a parent gets an empty base, which WM_SIZE skips.
  alignBase_ = rect_;
  alignParentBase_ = parent_ ? parent_->CanvasArea() : Dimension{};
}

void Window::HelpDisplay(const std::string& context) {
  desktop_->RecordHelp(helpFile_.empty() && parent_ ? TopLevel()->HelpFile() : helpFile_, context);
}

void Window::ForgetMenu(const Menu* m) {
  if (menu_ != m) return;
  // The menu is still read here, so it must call this while its toolbar pointer can be fetched. A
  // toolbar that came from elsewhere is kept.
  if (toolBar_ && toolBar_ == m->GetToolBar()) toolBar_ = nullptr;
  menu_ = nullptr;
  InvalidateMenuBar();
}

void Window::RegisterCommand(const std::string& name, std::function<void()> fn) {
  // Names are stored in upper case, which makes lookups case-blind; registering a name again
  // replaces its function.
  commands_[UpperName(name)] = std::move(fn);
}

bool Window::HasCommand(const std::string& name) const {
  return !name.empty() && commands_.count(UpperName(name)) != 0;
}

bool Window::CallCommand(const std::string& name) {
  if (name.empty()) return false;
  auto it = commands_.find(UpperName(name));
  if (it == commands_.end()) return false;
  // Copy: the command may re-register or destroy this window's command table.
  auto fn = it->second;
  fn();
  return true;
}

void Window::Invalidate(const Rect* r, bool erase) {
  if (IsDestroyed()) return;
  const Rect client = ClientRect();
  // Clipping to the client area comes first, so a rectangle wholly outside it leaves no pending
  // paint.
  const Rect add = r ? r->Intersect(client) : client;
  if (add.IsEmpty()) return;
  for (const Rect& u : update_)
    if (u.Intersect(add) == add) {
      updateErase_ = updateErase_ || erase;
      return;
    }
  update_.push_back(add);
  updateErase_ = updateErase_ || erase;
}

Rect Window::UpdateBounds() const {
  Rect b;
  for (const Rect& u : update_) b = b.Union(u);
  return b;
}

void Window::ForcePaint() {
  if (!IsDestroyed()) desktop_->UpdateWindow(*this);
}

std::intptr_t Window::Deliver(Message& m) {
  Result r = Dispatch(m);
  if (r.handled) return r.value;
  // The handler may have destroyed the window, and default processing must not then act on it.
  // WM_DESTROY is the exception.
  if (IsDestroyed() && m.msg != WM_DESTROY) return 0;
  return DefaultProc(m);
}

Result Window::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_SIZE: {
      // Controls with an owner alignment follow the new client size first.
      const Dimension now = CanvasArea();
      // The loop runs over a copy because moving a child sends it messages, and their handlers may
      // add or remove children.
      for (Window* c : std::vector<Window*>(children_)) {
        const std::uint32_t a = c->alignment_;
        const Dimension b = c->alignParentBase_;
        // An empty base would mean dividing by zero in the proportional case. A proportional bit
        // alone does nothing, as the plain bit of the same kind must be set too.
        if (!(a & (OA_X | OA_Y | OA_WIDTH | OA_HEIGHT)) || b.width <= 0 || b.height <= 0) continue;
        const Rect r0 = c->alignBase_;
        // With a base of 600 and a new size of 900, a value of 100 becomes 100 + 300 = 400, or 100
        // * 900 / 600 = 150 when proportional. The product is taken in long long so that it cannot
        // overflow int.
        auto follow = [](int v, int base, int cur, bool on, bool prop) {
          if (!on) return v;
          return prop ? static_cast<int>(static_cast<long long>(v) * cur / base) : v + (cur - base);
        };
        const int x = follow(r0.left, b.width, now.width, a & OA_X, a & OA_PROPORTIONAL_X);
        const int y = follow(r0.top, b.height, now.height, a & OA_Y, a & OA_PROPORTIONAL_Y);
        const int w =
            follow(r0.Width(), b.width, now.width, a & OA_WIDTH, a & OA_PROPORTIONAL_WIDTH);
        const int h =
            follow(r0.Height(), b.height, now.height, a & OA_HEIGHT, a & OA_PROPORTIONAL_HEIGHT);
        // Shrinking the parent by more than a control's own size would give a negative extent,
        // which is cut to 0.
        c->SetWindowPos(Rect::FromXYWH(x, y, std::max(0, w), std::max(0, h)));
      }
      Resize(ResizeEvent{m});
      break;
    }
    case WM_MOVE:
      Move(MoveEvent{m});
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      MouseButtonDown(MouseEvent{m});
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      MouseButtonUp(MouseEvent{m});
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      MouseButtonDoubleClick(MouseEvent{m});
      break;
    case WM_MOUSEMOVE:
      MouseMove(MouseEvent{m});
      break;
    case WM_KEYDOWN:
      KeyDown(KeyEvent{m});
      break;
    case WM_KEYUP:
      KeyUp(KeyEvent{m});
      break;
    case WM_CHAR:
      Char(KeyEvent{m});
      break;
    case WM_CLOSE:
      // Answering the message here keeps DefaultProc from ending the window, which is how
      // QueryClose refuses a close.
      if (!QueryClose()) return Result::Handled(0);
      break;
    case WM_COMMAND:
      if (OnCommand(ControlEvent{m})) return Result::Handled(0);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // lParam carries the scroll bar's handle. A message that names no ScrollBar is passed on
      // untouched.
      auto* bar = dynamic_cast<ScrollBar*>(desktop_->FromHandle(static_cast<Handle>(m.lParam)));
      if (!bar) break;
      const int action = static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam)));
      ScrollEvent e{m, bar->GetHandle(), bar->ThumbPosition(), bar->PositionFor(action, m.wParam)};
      if (m.msg == WM_HSCROLL)
        HorizontalScroll(e);
      else
        VerticalScroll(e);
      return Result::Handled(0);
    }
    default:
      break;
  }
  return Result::PassOn();
}

// Dispatch only works out the new position; the thumb moves here. An override that wants this step
// has to call the base version or set the thumb itself.
void Window::HorizontalScroll(const ScrollEvent& e) {
  if (auto* bar = dynamic_cast<ScrollBar*>(desktop_->FromHandle(e.scrollBar)))
    bar->SetThumbPosition(e.newPosition);
}

void Window::VerticalScroll(const ScrollEvent& e) {
  if (auto* bar = dynamic_cast<ScrollBar*>(desktop_->FromHandle(e.scrollBar)))
    bar->SetThumbPosition(e.newPosition);
}

// A control is recognised by its handle and class name. List and edit controls count as handled
// even for notifications that call no event method, and so do button notifications other than a
// click.
bool Window::OnCommand(const ControlEvent& e) {
  if (Window* c = desktop_->FromHandle(e.Control())) {
    const std::string cls = c->ClassName();
    if (cls == "ListBox" || cls == "ComboBox") {
      if (e.Notification() == LBN_SELCHANGE)
        ListBoxSelect(e);
      else if (e.Notification() == LBN_DBLCLK)
        ListBoxClick(e);
      return true;
    }
    if (cls == "SingleLineEdit" || cls == "MultiLineEdit") {
      if (e.Notification() == EN_CHANGE) EditChange(e);
      return true;
    }
    if (e.Notification() != BN_CLICKED) return true;
    ButtonClick(e);
    // ButtonClick may have destroyed the control, so its handle is looked up again before the
    // pointer is used for the label.
    if (desktop_->FromHandle(e.Control()) && CallCommand(c->Label().nameSym)) return true;
  } else if (e.m.lParam == 0) {
    // From a menu or toolbar: the item's symbol names the command.
    Menu* m = menu_;
    // A window without a menu of its own can still resolve toolbar commands through the toolbar's
    // menu.
    if (!m && toolBar_) m = toolBar_->GetMenu();
    if (m) {
      const std::string sym = m->CommandOf(e.ControlId());
      // A disabled item runs no command, even when the message was sent directly.
      if (!sym.empty() && m->IsItemEnabled(e.ControlId()) && CallCommand(sym)) return true;
    }
  }
  return false;
}

void Window::Paint(gdi::DC&) {}

std::intptr_t Window::DefaultProc(Message& m) {
  switch (m.msg) {
    case WM_SYSCOMMAND:
      // The low four bits of wParam are not part of the system command and are masked off before
      // comparing.
      if ((m.wParam & 0xFFF0) == SC_CLOSE) {
        // Closing goes through WM_CLOSE rather than straight to EndWindow, so QueryClose still has
        // its say.
        desktop_->SendMessage(handle_, WM_CLOSE);
      } else if ((m.wParam & 0xFFF0) == SC_MINIMIZE) {
        Show(2);
      } else if ((m.wParam & 0xFFF0) == SC_MAXIMIZE) {
        Show(1);
      } else if ((m.wParam & 0xFFF0) == SC_RESTORE) {
        Show(0);
      }
      return 0;
    case WM_CLOSE:
      EndWindow();
      return 0;
    case WM_ERASEBKGND: {
      auto* dc = reinterpret_cast<gdi::DC*>(m.wParam);
      // The answer 1 reports the background as erased; without a drawing context nothing is done
      // and the answer is 0.
      if (!dc) return 0;
      gdi::HBRUSH b = gdi::CreateSolidBrush(background_.ColorRef());
      const Rect c = ClientRect();
      dc->FillRect(gdi::RECT{c.left, c.top, c.right, c.bottom}, b);
      gdi::DeleteObject(b);
      return 1;
    }
    case WM_PAINT: {
      PaintDC pd(*this);
      if (pd.dc()) {
        Paint(*pd.dc());
        Expose(pd.PaintRect());
      }
      return 0;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SETCURSOR:
      desktop_->SetCursor(pointer_);
      return 1;
    case WM_QUERYDRAGICON:
      return static_cast<std::intptr_t>(icon_.Handle());
    case WM_GETTEXT: {
      // lParam points at a buffer of wParam bytes; the answer is the length copied.
      if (m.wParam == 0 || m.lParam == 0) return 0;
      // One byte is kept for the terminator: an 8 character caption and a buffer of 5 copy 4
      // characters and answer 4. The zero check above keeps wParam - 1 from wrapping around.
      const std::size_t n = std::min<std::size_t>(caption_.size(), m.wParam - 1);
      char* out = reinterpret_cast<char*>(m.lParam);
      std::copy_n(caption_.data(), n, out);
      out[n] = '\0';
      return static_cast<std::intptr_t>(n);
    }
    case WM_SETTEXT:
      SetCaption(m.lParam ? reinterpret_cast<const char*>(m.lParam) : "");
      return 1;
    default:
      return 0;
  }
}

void Window::EndWindow() {
  if (IsDestroyed()) return;
  // The modal loop is ended with result 0 while the window still has its handle. Hide then lets a
  // parent repaint the area, which DestroyWindow does not ask for.
  if (desktop_->IsInModalLoop(*this)) desktop_->EndModal(*this, 0);
  Hide();
  DestroyWindow();
}

void Window::DestroyWindow() {
  if (handle_ == 0) return;
  // A copy again, since handlers run during the children's teardown may change the list. Children
  // lose their handles before this window's own WM_DESTROY.
  for (Window* c : std::vector<Window*>(children_)) c->DestroyWindow();
  Message m{handle_, WM_DESTROY, 0, 0};
  Dispatch(m);
  // A WM_DESTROY handler may have completed the destruction itself; this check keeps OnDestroyed
  // and Unregister from running a second time.
  if (handle_ == 0) return;
  OnDestroyed();
  // Unregistering comes while handle_ is still set; clearing it afterwards is what makes
  // IsDestroyed true and later calls return early.
  desktop_->Unregister(this);
  handle_ = 0;
  visible_ = false;
}

}  // namespace gui
