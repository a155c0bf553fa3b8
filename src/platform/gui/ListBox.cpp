/*
 * Runs two row-based controls on top of Window: a scrolling list, and a box that drops a popup
 * list. Dispatch turns mouse and key messages into a row and passes a choice to UserSelect, which
 * updates the row state, repaints and reports to the parent through WM_COMMAND. SelectItem changes
 * the same state without that message, so code that sets a selection sets off no handler. In both
 * controls current_ is -1 or an existing row, and AddItem, Clear and SelectItem keep it so. The
 * combo box owns its popup and gives it mouse capture and focus while it is open.
 */
#include "platform/gui/ListBox.h"

#include <algorithm>

#include "platform/gui/Desktop.h"
#include "platform/gui/Resources.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

namespace {

// Finds the first text that sorts after `t` with case ignored, so a text equal to existing ones
// goes behind them: "PEAR" added to "apple", "Pear" gets position 2. The scan stops at the first
// greater text and therefore relies on `texts` being in order already.
int SortedPosition(const std::vector<std::string>& texts, const std::string& t) {
  const std::string key = UpperName(t);
  int pos = 0;
  for (const std::string& s : texts) {
    if (UpperName(s) > key) break;
    ++pos;
  }
  return pos;
}

// Packs the control id into the low word and the notification code into the high word of wParam,
// with the control's handle in lParam, which is the layout ControlEvent reads back. A window
// without a parent sends nothing.
void NotifyParent(Window& w, int code) {
  if (Window* p = w.Parent())
    w.GetDesktop().SendMessage(p->GetHandle(), WM_COMMAND,
                               static_cast<std::uintptr_t>(MakeLParam(w.Id(), code)),
                               static_cast<std::intptr_t>(w.GetHandle()));
}

}  // namespace

ListBox::ListBox(Window& parent, int id, Rect rect, std::uint32_t style)
    : Window(parent, id, rect, style) {
  SetBackground(GetSysColor(COLOR_WINDOW));
}

int ListBox::AddItem(const std::string& text, const std::string& value) {
  int pos = static_cast<int>(items_.size());
  if (IsSorted()) {
    std::vector<std::string> texts;
    for (const Item& i : items_) texts.push_back(i.text);
    pos = SortedPosition(texts, text);
  }
  items_.insert(items_.begin() + pos, Item{text, value, false});
  // A row inserted at or before the current one pushes it down, so the index moves along to keep
  // naming the same item: with current_ 2 and pos 1 it becomes 3. A current_ of -1 is below every
  // pos and stays.
  if (current_ >= pos) ++current_;
  Invalidate();
  return pos;
}

void ListBox::Clear() {
  items_.clear();
  // Both indexes must go back with the rows, since SelectItem and UserSelect aside, nothing would
  // stop them pointing past the end of the emptied list.
  current_ = -1;
  top_ = 0;
  Invalidate();
}

std::string ListBox::ItemText(int row) const {
  // The range check lets callers pass current_ unchecked: with no current row, -1 gives an empty
  // string.
  return row >= 0 && row < ItemCount() ? items_[row].text : std::string();
}
std::string ListBox::ItemValue(int row) const {
  return row >= 0 && row < ItemCount() ? items_[row].value : std::string();
}

bool ListBox::SelectItem(int row) {
  // -1 is accepted on purpose as "no row"; anything lower, or past the last row, leaves the state
  // untouched.
  if (row < -1 || row >= ItemCount()) return false;
  if (!IsMultiple())
    for (Item& i : items_) i.selected = false;
  current_ = row;
  if (row >= 0) {
    items_[row].selected = true;
    EnsureVisible(row);
  }
  Invalidate();
  return true;
}

bool ListBox::IsSelected(int row) const {
  return row >= 0 && row < ItemCount() && items_[row].selected;
}

std::vector<int> ListBox::SelectedRows() const {
  std::vector<int> out;
  for (int i = 0; i < ItemCount(); ++i)
    if (items_[i].selected) out.push_back(i);
  return out;
}

// Counts whole rows only: a height of 100 gives 100 / 16 = 6. The minimum of 1 keeps page moves
// from being zero rows in a very low list.
int ListBox::VisibleRows() const {
  return std::max(1, CanvasArea().height / RowHeight());
}

void ListBox::SetTopIndex(int row) {
  // The last allowed top row is the one that fills the view: 20 rows with 8 visible give at most
  // 12. Callers such as the scroll arrows can therefore pass values below 0 or past the end. The
  // inner max keeps the upper bound from going negative when the rows all fit, as std::clamp needs
  // low <= high.
  const int t = std::clamp(row, 0, std::max(0, ItemCount() - VisibleRows()));
  if (t == top_) return;
  top_ = t;
  Invalidate();
}

Rect ListBox::ScrollStrip() const {
  // The empty rectangle returned here is what Paint and the mouse handling test to learn that
  // there is no scroll strip.
  if (!(Style() & WS_VSCROLL) || ItemCount() <= VisibleRows()) return {};
  const Rect c = ClientRect();
  return {c.right - 16, c.top, c.right, c.bottom};
}

// Scrolls by the least amount that shows `row`: with 5 visible rows and top_ 0, row 7 moves top_
// to 3, making it the last row in view. It does not repaint, so callers invalidate afterwards.
void ListBox::EnsureVisible(int row) {
  if (row < top_)
    top_ = row;
  else if (row >= top_ + VisibleRows())
    top_ = row - VisibleRows() + 1;
  top_ = std::max(0, top_);
}

void ListBox::Notify(int code) {
  if (Style() & LBS_NOTIFY) NotifyParent(*this, code);
}

void ListBox::UserSelect(int row) {
  // Disabled lists ignore the choice here, which covers mouse and keyboard alike.
  if (row < 0 || row >= ItemCount() || !IsEnabled()) return;
  if (IsMultiple()) {
    items_[row].selected = !items_[row].selected;
    current_ = row;
    EnsureVisible(row);
    Invalidate();
  } else {
    SelectItem(row);
  }
  // Sent after the state has changed, so a handler reads the new selection. In a single-selection
  // list it goes out even when the same row is clicked again.
  Notify(LBN_SELCHANGE);
}

// Lists the keys that the WM_KEYDOWN branch of Dispatch acts on; keep the two in step.
bool ListBox::WantsKey(int vk) const {
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_SPACE:
      return true;
    default:
      return false;
  }
}

Result ListBox::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_LBUTTONDOWN: {
      GetDesktop().SetFocus(this);
      const Point p = PointFromLParam(m.lParam);
      // The strip is tested before the rows, so a click on it scrolls and leaves the selection
      // alone.
      if (const Rect strip = ScrollStrip(); strip.Contains(p)) {
        // Arrows move one row, the shaft a page, as a scroll bar does.
        const int arrow = std::min(16, strip.Height() / 2);
        if (p.y < strip.top + arrow)
          SetTopIndex(top_ - 1);
        else if (p.y >= strip.bottom - arrow)
          SetTopIndex(top_ + 1);
        else if (p.y < (strip.top + strip.bottom) / 2)
          SetTopIndex(top_ - VisibleRows());
        else
          SetTopIndex(top_ + VisibleRows());
        return Result::Handled(0);
      }
      // With top_ 3, a click at y 40 gives 3 + 40 / 16 = row 5. Space below the last row yields a
      // row past the end, which is ignored.
      const int row = top_ + p.y / RowHeight();
      if (row < ItemCount()) UserSelect(row);
      return Result::Handled(0);
    }
    case WM_LBUTTONDBLCLK: {
      const int row = top_ + PointFromLParam(m.lParam).y / RowHeight();
      if (row < ItemCount() && row == current_) Notify(LBN_DBLCLK);
      return Result::Handled(0);
    }
    case WM_KEYDOWN: {
      // The clamping below assumes at least one row; with none, ItemCount() - 1 would be -1.
      if (ItemCount() == 0) return Result::Handled(0);
      int row = current_;
      switch (static_cast<int>(m.wParam)) {
        case VK_UP:
          row = std::max(0, current_ - 1);
          break;
        case VK_DOWN:
          row = std::min(ItemCount() - 1, current_ + 1);
          break;
        case VK_PRIOR:
          row = std::max(0, current_ - VisibleRows());
          break;
        case VK_NEXT:
          // No current row counts as row 0 here, so that a page down from -1 moves a full page
          // rather than one row less.
          row = std::min(ItemCount() - 1, std::max(0, current_) + VisibleRows());
          break;
        case VK_HOME:
          row = 0;
          break;
        case VK_END:
          row = ItemCount() - 1;
          break;
        case VK_SPACE:
          if (IsMultiple() && current_ >= 0) UserSelect(current_);
          return Result::Handled(0);
        default:
          return Result::Handled(0);
      }
      // At either end the clamped row equals current_, so holding an arrow key there sends no
      // repeated notifications.
      if (row != current_) {
        // In a multiple-selection list the keys only move the caret; the space bar toggles the row
        // it stands on. In a single-selection list moving is choosing, so the parent is told.
        if (IsMultiple()) {
          current_ = row;
          EnsureVisible(row);
          Invalidate();
        } else {
          UserSelect(row);
        }
      }
      return Result::Handled(0);
    }
    case LB_SETHORIZONTALEXTENT:
      SetHorizontalExtent(static_cast<int>(m.wParam));
      return Result::Handled(0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      Invalidate();
      // Breaks out instead of returning so that Window::Dispatch still sees the message after the
      // repaint is requested.
      break;
    default:
      break;
  }
  return Window::Dispatch(m);
}

void ListBox::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  detail::Fill(dc, c, GetSysColor(COLOR_WINDOW));
  if (Style() & WS_BORDER) detail::Frame3D(dc, c, true);
  const Rect strip = ScrollStrip();
  if (!strip.IsEmpty()) {
    detail::Fill(dc, strip, Color{225, 225, 225});
    const int arrow = std::min(16, strip.Height() / 2);
    const Rect up{strip.left, strip.top, strip.right, strip.top + arrow};
    const Rect down{strip.left, strip.bottom - arrow, strip.right, strip.bottom};
    for (const Rect* a : {&up, &down}) {
      detail::Fill(dc, *a, GetSysColor(COLOR_BTNFACE));
      detail::Frame3D(dc, *a, false);
    }
    const int range = std::max(1, ItemCount() - VisibleRows());
    const int shaft = strip.Height() - 2 * arrow;
    // The thumb's share of the shaft is the visible share of the rows, at least 8 pixels. With a
    // shaft of 100, 20 rows and 8 visible it is 40 high, and top_ 6 of range 12 puts it 60 * 6 /
    // 12 = 30 pixels below the upper arrow.
    const int thumb = std::max(8, shaft * VisibleRows() / std::max(1, ItemCount()));
    // A shaft with no room to move the thumb shows none.
    if (shaft > thumb) {
      const int y = strip.top + arrow + (shaft - thumb) * top_ / range;
      const Rect t{strip.left, y, strip.right, y + thumb};
      detail::Fill(dc, t, GetSysColor(COLOR_BTNFACE));
      detail::Frame3D(dc, t, false);
    }
  }
  const auto& f = GetFont();
  gdi::HFONT font = detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), f.face, f.points, f.bold);
  // Tab stops are in dialog units: 4 units per base character width.
  const int baseX = DialogBaseUnits::ForFont(f.points, dc.GetDeviceCaps(gdi::LOGPIXELSY)).x;
  // Runs until y passes the bottom edge, not for VisibleRows(), so a row that is only partly in
  // view is drawn too.
  for (int row = top_, y = 1; row < ItemCount() && y < c.bottom; ++row, y += RowHeight()) {
    const Rect r{2, y, (strip.IsEmpty() ? c.right : strip.left) - 2, y + RowHeight()};
    const bool sel = items_[row].selected;
    if (sel) detail::Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    const Color ink = sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    // Draw column by column at the tab stops.
    const std::string& t = items_[row].text;
    std::size_t start = 0;
    int col = 0, x = r.left + 2;
    // The <= matters for a text ending in a tab: start then equals the size, substr still accepts
    // it and gives an empty last column.
    while (start <= t.size()) {
      const std::size_t tab = (Style() & LBS_USETABSTOPS) ? t.find('\t', start) : std::string::npos;
      const std::string part =
          t.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      detail::Text(dc, {x, r.top, r.right, r.bottom}, part, detail::Align::Left, ink, font);
      if (tab == std::string::npos) break;
      ++col;
      const int stopDlu =
          col - 1 < static_cast<int>(tabStops_.size()) ? tabStops_[col - 1] : 32 * col;
      // Stops are measured from the row's left edge, not from the end of the previous column.
      // Without set stops, column 1 lies at 32 units, which with baseX 6 is 32 * 6 / 4 = 48
      // pixels.
      x = r.left + 2 + stopDlu * baseX / 4;
      start = tab + 1;
    }
    if (row == current_ && GetDesktop().Focus() == this) detail::FocusRect(dc, r);
  }
}

ComboBox::ComboBox(Window& parent, int id, Rect rect, std::uint32_t style)
    : Window(parent, id, rect, style) {}

int ComboBox::AddItem(const std::string& text, const std::string& value) {
  int pos = static_cast<int>(items_.size());
  if (IsSorted()) {
    std::vector<std::string> texts;
    for (const Item& i : items_) texts.push_back(i.text);
    pos = SortedPosition(texts, text);
  }
  items_.insert(items_.begin() + pos, Item{text, value});
  if (current_ >= pos) ++current_;
  Invalidate();
  return pos;
}

void ComboBox::Clear() {
  items_.clear();
  current_ = -1;
  Invalidate();
}

std::string ComboBox::ItemText(int row) const {
  return row >= 0 && row < ItemCount() ? items_[row].text : std::string();
}
std::string ComboBox::ItemValue(int row) const {
  return row >= 0 && row < ItemCount() ? items_[row].value : std::string();
}
std::string ComboBox::CurrentText() const {
  return ItemText(current_);
}

bool ComboBox::SelectItem(int row) {
  if (row < -1 || row >= ItemCount()) return false;
  current_ = row;
  Invalidate();
  return true;
}

void ComboBox::UserSelect(int row) {
  // Choosing the row that is already current does nothing and sends nothing, unlike in ListBox.
  if (row < 0 || row >= ItemCount() || !IsEnabled() || row == current_) return;
  SelectItem(row);
  NotifyParent(*this, CBN_SELCHANGE);
}

namespace {

// The dropped-down list of a combo box: rows drawn by itself, the mouse captured so that a
// click outside closes it, Enter and Escape as in a menu.
class DropList : public Window {
 public:
  DropList(ComboBox& combo, Point screen, int width)
      : Window(combo.TopLevel(), WS_POPUP | WS_BORDER,
               Rect::FromXYWH(screen.x, screen.y, width,
                              std::min(8, std::max(1, combo.ItemCount())) * kRow + 2)),
        combo_(combo),
        hot_(combo.CurrentIndex()) {
    SetBackground(GetSysColor(COLOR_WINDOW));
    // Starts with the current row in view without leaving blank rows at the end: with 20 items, 8
    // rows and current 15, top_ is 12. No current row (-1) gives 0.
    top_ = std::max(0, std::min(hot_, combo.ItemCount() - Rows()));
  }
  std::string ClassName() const override { return "ComboDropDown"; }
  Result Dispatch(Message& m) override {
    const Point p = PointFromLParam(m.lParam);
    switch (m.msg) {
      case WM_MOUSEMOVE:
        if (ClientRect().Contains(p) && RowAt(p) != hot_) {
          hot_ = RowAt(p);
          Invalidate();
        }
        return Result::Handled(0);
      case WM_LBUTTONDOWN:
        // Capture brings in clicks made elsewhere on the screen; a press outside closes the list
        // without a choice.
        if (!ClientRect().Contains(p)) Finish(-1);
        return Result::Handled(0);
      case WM_LBUTTONUP:
        // The choice is made on release, so the button can be pressed on the box, dragged down and
        // let go over a row. A release outside is ignored, which keeps the list open after the
        // click that opened it.
        if (ClientRect().Contains(p)) Finish(RowAt(p));
        return Result::Handled(0);
      case WM_KEYDOWN:
        switch (static_cast<int>(m.wParam)) {
          case VK_ESCAPE:
            Finish(-1);
            break;
          case VK_RETURN:
            Finish(hot_);
            break;
          case VK_DOWN:
            MoveHot(hot_ + 1);
            break;
          case VK_UP:
            MoveHot(hot_ - 1);
            break;
          default:
            break;
        }
        return Result::Handled(0);
      default:
        return Window::Dispatch(m);
    }
  }
  bool WantsKey(int) const override { return true; }
  void Paint(gdi::DC& dc) override {
    const Rect c = ClientRect();
    const auto& f = combo_.GetFont();
    gdi::HFONT font =
        detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), f.face, f.points, f.bold);
    for (int i = 0; i < Rows() && top_ + i < combo_.ItemCount(); ++i) {
      const Rect r{1, 1 + i * kRow, c.right - 1, 1 + (i + 1) * kRow};
      const bool hot = top_ + i == hot_;
      if (hot) detail::Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
      detail::Text(dc, {r.left + 3, r.top, r.right, r.bottom}, combo_.ItemText(top_ + i),
                   detail::Align::Left,
                   hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT), font);
    }
    detail::Outline(dc, c, Color{0, 0, 0});
  }
  static constexpr int kRow = 16;

 private:
  int Rows() const { return std::max(1, (CanvasArea().height - 2) / kRow); }
  int RowAt(Point p) const {
    const int r = top_ + (p.y - 1) / kRow;
    // Space below the last item answers -1, which Finish takes as closing without a choice.
    return r >= 0 && r < combo_.ItemCount() ? r : -1;
  }
  void MoveHot(int row) {
    if (row < 0 || row >= combo_.ItemCount()) return;
    hot_ = row;
    if (row < top_) top_ = row;
    if (row >= top_ + Rows()) top_ = row - Rows() + 1;
    Invalidate();
  }
  void Finish(int row) {
    ComboBox& c = combo_;
    // Closing destroys this window: nothing of it is used afterwards.
    c.CloseDropDown();
    // Selecting comes after closing, so the parent's handler for the change finds the list already
    // closed.
    if (row >= 0) c.UserSelect(row);
  }
  ComboBox& combo_;
  int hot_;
  int top_ = 0;
};

}  // namespace

void ComboBox::OpenDropDown() {
  if (dropDown_ || ItemCount() == 0 || !IsEnabled()) return;
  const Dimension s = CanvasArea();
  // The popup hangs below the drawn box, which Paint limits to the same 21 pixels however tall the
  // control is.
  const Point below = ClientToScreen({0, std::min(s.height, 21)});
  dropDown_ = std::make_unique<DropList>(*this, below, s.width);
  dropDown_->Show();
  GetDesktop().SetCapture(dropDown_.get());
  GetDesktop().SetFocus(dropDown_.get());
}

void ComboBox::CloseDropDown() {
  if (!dropDown_) return;
  // The object is kept until the next drop-down (or the combo box) goes: a handler of it may
  // be running now. Its window is destroyed at once.
  closed_ = std::move(dropDown_);
  // dropDown_ is already null at this point, so a nested call to CloseDropDown returns at once and
  // the steps below go through closed_.
  if (GetDesktop().Capture() == closed_.get()) GetDesktop().ReleaseCapture();
  closed_->Hide();
  closed_->DestroyWindow();
  GetDesktop().SetFocus(this);
}

Result ComboBox::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_LBUTTONDOWN:
      GetDesktop().SetFocus(this);
      if (dropDown_)
        CloseDropDown();
      else
        OpenDropDown();
      return Result::Handled(0);
    case WM_KEYDOWN:
      if (static_cast<int>(m.wParam) == VK_DOWN)
        UserSelect(std::min(ItemCount() - 1, current_ + 1));
      if (static_cast<int>(m.wParam) == VK_UP) UserSelect(std::max(0, current_ - 1));
      return Result::Handled(0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      Invalidate();
      break;
    default:
      break;
  }
  return Window::Dispatch(m);
}

void ComboBox::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  const int h = std::min(c.Height(), 21);
  const Rect box{0, 0, c.right, h};
  detail::Fill(dc, box, GetSysColor(COLOR_WINDOW));
  detail::Frame3D(dc, box, true);
  const Rect arrow{c.right - h + 2, 2, c.right - 2, h - 2};
  detail::Fill(dc, arrow, GetSysColor(COLOR_BTNFACE));
  detail::Frame3D(dc, arrow, false);
  const int ax = (arrow.left + arrow.right) / 2, ay = (arrow.top + arrow.bottom) / 2 - 1;
  // Draws the down arrow as four one-pixel lines, 7, 5, 3 and 1 pixels wide.
  for (int i = 0; i < 4; ++i)
    detail::Fill(dc, {ax - 3 + i, ay + i, ax + 4 - i, ay + i + 1}, Color{0, 0, 0});
  const auto& f = GetFont();
  detail::Text(dc, {4, 0, arrow.left - 2, h}, CurrentText(), detail::Align::Left,
               IsEnabled() ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT),
               detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), f.face, f.points, f.bold));
}

}  // namespace gui
