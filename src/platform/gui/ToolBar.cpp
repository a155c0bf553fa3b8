/*
 * Lays out, paints and hit-tests a row of image buttons along the top of another window. The
 * rectangles computed at layout time serve both painting and hit testing, so the two agree. A
 * press stores the button's id and captures the mouse; the release sends WM_COMMAND to the
 * attached window when it lands on the same, still enabled button. Id 0 marks a separator, which
 * the lookups and hit testing pass over.
 */
#include "platform/gui/ToolBar.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/Menu.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

namespace {
constexpr int kButtonW = 24;
constexpr int kButtonH = 22;
constexpr int kSeparatorW = 8;

// The built-in images: simple pictograms for the numbers the windows use, a square otherwise.
void DrawBuiltInImage(gdi::DC& dc, int image, const Rect& r, bool enabled) {
  const Color ink = enabled ? Color{0, 0, 0} : GetSysColor(COLOR_GRAYTEXT);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Draws a solid triangle five columns wide, its base at x and its tip pointing along dir. Column
  // i runs from cy - 4 + i to cy + 5 - i, so it is 9 pixels tall at i = 0 and 1 pixel at i = 4.
  auto tri = [&](int dir, int x) {  // dir -1 left, +1 right
    for (int i = 0; i < 5; ++i) {
      const int col = dir > 0 ? x + i : x - i;
      detail::Fill(dc, {col, cy - 4 + i, col + 1, cy + 5 - i}, ink);
    }
  };
  auto bar = [&](int x) { detail::Fill(dc, {x, cy - 4, x + 2, cy + 5}, ink); };
  switch (image) {
    case 3:  // close: a cross
      for (int i = -4; i <= 4; ++i) {
        detail::Fill(dc, {cx + i, cy + i, cx + i + 2, cy + i + 1}, ink);
        detail::Fill(dc, {cx + i, cy - i, cx + i + 2, cy - i + 1}, ink);
      }
      break;
    case 5:  // print: a printer body
      detail::Outline(dc, {cx - 6, cy - 2, cx + 7, cy + 4}, ink);
      detail::Outline(dc, {cx - 3, cy - 6, cx + 4, cy - 2}, ink);
      break;
    case 125:  // export: a diskette
      detail::Outline(dc, {cx - 6, cy - 6, cx + 7, cy + 7}, ink);
      detail::Fill(dc, {cx - 3, cy - 6, cx + 4, cy - 2}, ink);
      break;
    // The shapes touch without overlapping: the bar takes columns cx - 6 and cx - 5, the triangles
    // cx - 4 to cx and cx + 1 to cx + 5.
    case 129:
      bar(cx - 6);
      tri(-1, cx - 0);
      tri(-1, cx + 5);
      break;
    case 127:
      tri(-1, cx + 2);
      break;
    case 128:
      tri(1, cx - 2);
      break;
    case 130:
      tri(1, cx - 5);
      tri(1, cx + 0);
      bar(cx + 5);
      break;
    case 25:  // go to: an arrow into a page
      detail::Outline(dc, {cx - 1, cy - 6, cx + 7, cy + 7}, ink);
      detail::Fill(dc, {cx - 7, cy, cx + 2, cy + 1}, ink);
      tri(1, cx + 1);
      break;
    case 36:
    case 37:  // zoom: a lens with plus or minus
      detail::Outline(dc, {cx - 6, cy - 6, cx + 4, cy + 4}, ink);
      detail::Fill(dc, {cx - 4, cy - 2, cx + 2, cy - 1}, ink);
      // Both images share the lens and the horizontal stroke; only 36 gets the vertical one that
      // makes it a plus.
      if (image == 36) detail::Fill(dc, {cx - 2, cy - 4, cx - 1, cy + 2}, ink);
      detail::Fill(dc, {cx + 3, cy + 3, cx + 7, cy + 7}, ink);
      break;
    default:
      detail::Fill(dc, {cx - 4, cy - 4, cx + 4, cy + 4}, ink);
      break;
  }
}
}  // namespace

ToolBar::ToolBar() : Window(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 0, kHeight)) {}

void ToolBar::Attach(Window& owner) {
  attachedTo_ = &owner;
  SetParent(&owner);
  SetId(0);
  const Dimension c = owner.CanvasArea();
  // The strip must have its full width before the alignment is set, because SetOwnerAlignment
  // takes the current rectangle and the owner's client size as the base for later resizes.
  SetWindowPos(Rect::FromXYWH(0, 0, c.width, kHeight));
  // The strip keeps the owner's width when the owner is resized.
  SetOwnerAlignment(OA_GIVEN | OA_WIDTH);
  Show();
}

void ToolBar::Detach() {
  attachedTo_ = nullptr;
  // Hide comes before SetParent(nullptr), since it asks the parent to repaint the uncovered strip
  // and needs the parent link for that.
  Hide();
  SetParent(nullptr);
}

// Walks from x = 4 and recomputes each rectangle. A button, a separator and a button start at 4,
// 28 and 36.
void ToolBar::Layout() {
  int x = 4;
  for (Button& b : buttons_) {
    if (b.id == 0 && b.image == 0) {
      b.rect = Rect::FromXYWH(x, 3, kSeparatorW, kButtonH);
      x += kSeparatorW;
    } else {
      b.rect = Rect::FromXYWH(x, 3, kButtonW, kButtonH);
      x += kButtonW;
    }
  }
}

void ToolBar::AppendItem(int image, int id) {
  buttons_.push_back({image, image == 0 ? 0 : id, {}, true, {}});
  // The menu's item state is read once, here, so SetMenu has to come before the items are
  // appended; later changes arrive through SetItemEnabled.
  if (menu_ && image != 0) buttons_.back().enabled = menu_->IsItemEnabled(id);
  Layout();
  Invalidate();
}

void ToolBar::AddTipText(int image, int id, const std::string& tip) {
  for (Button& b : buttons_)
    if (b.id == id && b.image == image) b.tip = tip;
}

std::string ToolBar::TipText(int id) const {
  for (const Button& b : buttons_)
    if (b.id == id && id != 0) return b.tip;
  return {};
}

void ToolBar::SetItemEnabled(int id, bool on) {
  // Several buttons may share an id, and each of them is changed, while the getters answer for the
  // first match. Only buttons whose state really changes are repainted.
  for (Button& b : buttons_)
    if (b.id == id && id != 0 && b.enabled != on) {
      b.enabled = on;
      const Rect r = b.rect;
      Invalidate(&r);
    }
}

bool ToolBar::IsItemEnabled(int id) const {
  for (const Button& b : buttons_)
    if (b.id == id && id != 0) return b.enabled;
  return false;
}

Rect ToolBar::ButtonRect(int id) const {
  for (const Button& b : buttons_)
    if (b.id == id && id != 0) return b.rect;
  return {};
}

// Disabled buttons are returned too, so callers check enabled. The pointer goes stale when
// buttons_ grows.
const ToolBar::Button* ToolBar::HitButton(Point p) const {
  for (const Button& b : buttons_)
    if (b.id != 0 && b.rect.Contains(p)) return &b;
  return nullptr;
}

Result ToolBar::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_LBUTTONDOWN: {
      const Button* b = HitButton(PointFromLParam(m.lParam));
      if (b && b->enabled) {
        pressed_ = b->id;
        GetDesktop().SetCapture(this);
        const Rect r = b->rect;
        Invalidate(&r);
      }
      return Result::Handled(0);
    }
    case WM_LBUTTONUP: {
      if (pressed_ < 0) return Result::Handled(0);
      const int id = pressed_;
      // Cleared before the command is sent, so code run by the command finds no press pending.
      pressed_ = -1;
      GetDesktop().ReleaseCapture();
      const Rect r = ButtonRect(id);
      Invalidate(&r);
      // The release point decides: pressing one button and releasing over another, or off the
      // strip, sends nothing. The lParam of 0 tells Window::OnCommand that the command comes from
      // no control.
      const Button* b = HitButton(PointFromLParam(m.lParam));
      if (b && b->id == id && b->enabled && attachedTo_ && !attachedTo_->IsDestroyed())
        GetDesktop().SendMessage(attachedTo_->GetHandle(), WM_COMMAND,
                                 static_cast<std::uintptr_t>(id), 0);
      return Result::Handled(0);
    }
    default:
      return Window::Dispatch(m);
  }
}

void ToolBar::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  detail::Fill(dc, {c.left, c.bottom - 1, c.right, c.bottom}, GetSysColor(COLOR_BTNSHADOW));
  for (const Button& b : buttons_) {
    if (b.id == 0) {
      // For a separator from 28 to 36, x is 32: the shadow fills column 31 and the highlight
      // column 32, which gives an etched line.
      const int x = (b.rect.left + b.rect.right) / 2;
      detail::Fill(dc, {x - 1, b.rect.top + 2, x, b.rect.bottom - 2}, GetSysColor(COLOR_BTNSHADOW));
      detail::Fill(dc, {x, b.rect.top + 2, x + 1, b.rect.bottom - 2},
                   GetSysColor(COLOR_BTNHIGHLIGHT));
      continue;
    }
    if (pressed_ == b.id) detail::Frame3D(dc, b.rect, true);
    DrawBuiltInImage(dc, b.image, b.rect, b.enabled);
  }
}

}  // namespace gui
