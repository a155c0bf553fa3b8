// List box (single or multiple selection, sorted or not, tab stops, horizontal extent) and the
// drop-down-list combo box. Rows are 0-based here; "item numbers" are 1-based, 0 for none.
// A selection change by the user sends LBN_SELCHANGE (when the list notifies), a double click
// LBN_DBLCLK. The selection stays readable after the window has gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Window.h"

namespace gui {

class ListBox : public Window {
 public:
  ListBox(Window& parent, int id, Rect rect,
          std::uint32_t style = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY);
  std::string ClassName() const override { return "ListBox"; }

  // Adds a row (in sorted position when the list sorts, case-blind); answers its row.
  int AddItem(const std::string& text, const std::string& value = "");
  void Clear();
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // Text or value of `row`; "" for a row that does not exist.
  std::string ItemText(int row) const;
  std::string ItemValue(int row) const;
  // Current row (-1 for none); for a multiple-selection list the caret row.
  int CurrentIndex() const { return current_; }
  int CurrentItemNo() const { return current_ + 1; }
  std::string CurrentText() const { return ItemText(current_); }
  // Selects `row` (-1 clears); a row out of range changes nothing and answers false. No
  // notification: that is for the user's changes.
  bool SelectItem(int row);
  bool IsSelected(int row) const;
  std::vector<int> SelectedRows() const;
  bool IsMultiple() const { return (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool IsSorted() const { return (Style() & LBS_SORT) != 0; }
  // Tab stops in dialog units (every 32 when none are set).
  void SetTabStops(std::vector<int> stops) {
    tabStops_ = std::move(stops);
    Invalidate();
  }
  void SetHorizontalExtent(int px) { hExtent_ = px; }
  int HorizontalExtent() const { return hExtent_; }
  int TopIndex() const { return top_; }
  int RowHeight() const { return 16; }
  int VisibleRows() const;
  // Makes `row` the first row shown (clamped to the rows there are).
  void SetTopIndex(int row);
  // The strip on the right that scrolls the rows (WS_VSCROLL and more rows than fit); empty
  // when there is none.
  Rect ScrollStrip() const;
  // A user's choice of `row`: selects it (toggles in a multiple list) and notifies.
  void UserSelect(int row);

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;
  bool WantsKey(int vk) const override;

 private:
  struct Item {
    std::string text;
    std::string value;
    bool selected = false;
  };
  void Notify(int code);
  void EnsureVisible(int row);
  std::vector<Item> items_;
  int current_ = -1;
  int top_ = 0;
  std::vector<int> tabStops_;
  int hExtent_ = 0;
};

class ComboBox : public Window {
 public:
  ComboBox(Window& parent, int id, Rect rect,
           std::uint32_t style = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST);
  std::string ClassName() const override { return "ComboBox"; }

  int AddItem(const std::string& text, const std::string& value = "");
  void Clear();
  int ItemCount() const { return static_cast<int>(items_.size()); }
  std::string ItemText(int row) const;
  std::string ItemValue(int row) const;
  int CurrentIndex() const { return current_; }
  std::string CurrentText() const;
  bool SelectItem(int row);
  void SelectFirst() { SelectItem(items_.empty() ? -1 : 0); }
  bool IsSorted() const { return (Style() & CBS_SORT) != 0; }
  // A user's choice of `row`: selects it and notifies CBN_SELCHANGE.
  void UserSelect(int row);
  // The list a click drops down below the box (a top-level popup), or null while closed.
  Window* DropDown() const { return dropDown_.get(); }
  void OpenDropDown();
  void CloseDropDown();

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;
  bool WantsKey(int vk) const override { return vk == VK_UP || vk == VK_DOWN; }

 private:
  struct Item {
    std::string text;
    std::string value;
  };
  std::vector<Item> items_;
  int current_ = -1;
  std::unique_ptr<Window> dropDown_;
  std::unique_ptr<Window> closed_;
};

}  // namespace gui
