/*
 * Keeps a frame's list of child windows, decides which one is active, and arranges, maximises and
 * closes them. A child enters the list in its constructor and leaves it through ChildGone; each
 * Show of a living child ends in Activate, which hands over the menu bar and the focus. A change
 * of bar height alters the client area, so BarChanged sends WM_SIZE and Dispatch then fits
 * maximised children again.
 */
#include "platform/gui/ShellWindow.h"

#include <algorithm>

#include "platform/gui/Desktop.h"

namespace gui {

namespace {
constexpr int kCascadeStep = 26;
constexpr int kChildStyle =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}  // namespace

ShellWindow::ShellWindow(Window* owner, Rect rect)
    : Window(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, rect) {
  SetBackground(Color{171, 171, 171});
}

std::vector<ChildAppWindow*> ShellWindow::MdiChildren() const {
  return children_;
}

std::vector<std::string> ShellWindow::WindowListItems() const {
  std::vector<std::string> out;
  int n = 1;
  for (ChildAppWindow* c : children_) out.push_back(std::to_string(n++) + " " + c->Caption());
  return out;
}

ChildAppWindow* ShellWindow::ActiveChild() const {
  return active_;
}

Menu* ShellWindow::BarMenu() const {
  if (active_ && active_->GetMenu()) return active_->GetMenu();
  return Window::BarMenu();
}

// The caller measures heightBefore before it changes active_, since the bar's menu depends on the
// active child. The frame's own size has not changed, so the WM_SIZE is sent by hand.
void ShellWindow::BarChanged(int heightBefore) {
  InvalidateMenuBar();
  if (MenuBarHeight() != heightBefore) {
    const Dimension c = CanvasArea();
    GetDesktop().SendMessage(GetHandle(), WM_SIZE, SIZE_RESTORED, MakeLParam(c.width, c.height));
    Invalidate(nullptr, true);
  }
}

void ShellWindow::Activate(ChildAppWindow& c) {
  const int before = MenuBarHeight();
  active_ = &c;
  BarChanged(before);
  // The active child lies on top: last among the frame's children.
  GetDesktop().SetActiveWindow(this);
  c.Invalidate();
  // Walks up from the focused window; meeting c means the focus is on it or inside it and must
  // stay there.
  Window* f = GetDesktop().Focus();
  while (f && f != &c) f = f->Parent();
  if (!f && c.IsVisible()) GetDesktop().SetFocus(&c);
}

void ShellWindow::ChildGone(ChildAppWindow* c) {
  const int before = MenuBarHeight();
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
  // The most recently created of the remaining children takes over.
  if (active_ == c) active_ = children_.empty() ? nullptr : children_.back();
  if (!IsDestroyed()) BarChanged(before);
}

void ShellWindow::Cascade() {
  const Dimension area = CanvasArea();
  int i = 0;
  for (ChildAppWindow* c : children_) {
    if (!c->IsVisible() || c->IsIconic()) continue;
    // Counts only the children placed, so skipped ones leave no gap: offsets run 0, 26, 52.
    const int off = i++ * kCascadeStep;
    // Comes before SetWindowPos, because leaving the maximised state moves the child back to its
    // remembered rectangle. Show also activates, so the last child placed ends up active.
    c->Show(0);
    c->SetWindowPos(Rect::FromXYWH(off, off, std::max(100, area.width * 3 / 4),
                                   std::max(80, area.height * 3 / 4)));
  }
}

void ShellWindow::Tile() {
  std::vector<ChildAppWindow*> shown;
  for (ChildAppWindow* c : children_)
    if (c->IsVisible() && !c->IsIconic()) shown.push_back(c);
  if (shown.empty()) return;
  const Dimension area = CanvasArea();
  const int n = static_cast<int>(shown.size());
  int cols = 1;
  while (cols * cols < n) ++cols;
  // Rounded up. Five children give 3 columns and 2 rows, with the last cell left empty.
  const int rows = (n + cols - 1) / cols;
  for (int i = 0; i < n; ++i) {
    const int col = i % cols, row = i / cols;
    // Both edges come from the same formula, so neighbours share an edge and rounding leaves no
    // gap: a width of 800 in 3 columns splits at 266 and 533.
    const int x0 = area.width * col / cols, x1 = area.width * (col + 1) / cols;
    const int y0 = area.height * row / rows, y1 = area.height * (row + 1) / rows;
    shown[i]->Show(0);
    shown[i]->SetWindowPos({x0, y0, x1, y1});
  }
}

bool ShellWindow::CloseAll() {
  bool all = true;
  // Walks a copy, since a closing child removes itself from children_. A refusal does not stop the
  // loop.
  for (ChildAppWindow* c : std::vector<ChildAppWindow*>(children_)) {
    const Handle h = c->GetHandle();
    GetDesktop().SendMessage(h, WM_SYSCOMMAND, SC_CLOSE);
    // The child may be deleted by now, so it is looked up by handle and c is not used again.
    if (GetDesktop().FromHandle(h)) all = false;
  }
  return all;
}

bool ShellWindow::QueryClose() {
  // A child that is busy refuses; the frame then stays, and so does every child after it.
  for (ChildAppWindow* c : std::vector<ChildAppWindow*>(children_)) {
    const Handle h = c->GetHandle();
    if (GetDesktop().FromHandle(h) && !c->QueryClose()) return false;
  }
  return true;
}

Result ShellWindow::Dispatch(Message& m) {
  if (m.msg == WM_SIZE) {
    // Maximised children follow the frame's client area.
    for (ChildAppWindow* c : children_)
      if (c->IsZoomed()) c->Show(1);
  }
  return Window::Dispatch(m);
}

ChildAppWindow::ChildAppWindow(ShellWindow& frame, Rect rect)
    : Window(frame, 0, rect, kChildStyle), frame_(&frame) {
  frame.children_.push_back(this);
}

ChildAppWindow::~ChildAppWindow() {
  // OnDestroyed clears frame_ after the same call, so the frame is told only once.
  if (frame_) frame_->ChildGone(this);
  frame_ = nullptr;
}

void ChildAppWindow::OnDestroyed() {
  if (frame_) frame_->ChildGone(this);
  frame_ = nullptr;
}

void ChildAppWindow::Show(int kind) {
  if (IsDestroyed()) return;
  Window::Show(0);
  if (kind == 0 && GetShowState() != ShowState::Normal) {
    SetShowState(ShowState::Normal);
    SetWindowPos(normal_);
  }
  if (frame_ && kind == 1) {
    // Saved only from the normal state. A repeated Show(1) on resize, or going from minimised to
    // maximised, must not overwrite the rectangle to restore.
    if (GetShowState() == ShowState::Normal) normal_ = WindowRect();
    SetShowState(ShowState::Maximized);
    // Maximised: the frame's client area is the child's client area, frame edges outside.
    const Dimension a = frame_->CanvasArea();
    const Rect nc = NonClientInsets();
    SetWindowPos({-nc.left, -nc.top, a.width + nc.right, a.height + nc.bottom});
  } else if (frame_ && kind == 2) {
    if (GetShowState() == ShowState::Normal) normal_ = WindowRect();
    SetShowState(ShowState::Minimized);
    // A strip in the lower left corner: in a client area 600 high its top is at 574.
    SetWindowPos(Rect::FromXYWH(0, frame_->CanvasArea().height - 26, 160, 26));
  }
  if (frame_) frame_->Activate(*this);
}

std::intptr_t ChildAppWindow::DefaultProc(Message& m) {
  // Inside a frame, maximise and minimise keep the child within the frame.
  if (m.msg == WM_SYSCOMMAND) {
    // The low four bits of a WM_SYSCOMMAND wParam are used by the system and must be masked off
    // before comparing.
    switch (m.wParam & 0xFFF0) {
      case SC_MAXIMIZE:
        Show(1);
        return 0;
      case SC_MINIMIZE:
        Show(2);
        return 0;
      case SC_RESTORE:
        Show(0);
        return 0;
      default:
        break;
    }
  }
  return Window::DefaultProc(m);
}

}  // namespace gui
