// Menus: a menu bar with popups built from a menu template, item labels (the command symbol
// per item id), enable states by id, the MDI window list, and an optional toolbar whose
// buttons share the items' ids and follow their enable states.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/HyperLabel.h"
#include "platform/gui/Resources.h"

namespace gui {

class Window;
class ToolBar;

class Menu {
 public:
  Menu();
  explicit Menu(MenuTemplate t);
  // The menu resource `name` of `module` (case-blind); an unknown name gives an empty menu
  // with IsValid() false.
  Menu(const ResourceModule& module, const std::string& name);
  virtual ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  bool IsValid() const { return valid_; }
  const std::vector<MenuItemTemplate>& Items() const { return tmpl_.items; }
  // The text of item `id` as the template gives it; "" for an unknown id.
  std::string ItemText(int id) const;
  bool HasItem(int id) const;

  // Registers the label of item `id` (its command symbol, caption and prompt). A popup is
  // registered with its menu-bar position. The caption, when not empty, replaces the text.
  void RegisterItem(int id, HyperLabel label, int popupPosition = -1);
  const HyperLabel* LabelOf(int id) const;
  // The command symbol of item `id`; "" when none is registered.
  std::string CommandOf(int id) const;

  void EnableItem(int id) { SetItemEnabled(id, true); }
  void DisableItem(int id) { SetItemEnabled(id, false); }
  void SetItemEnabled(int id, bool on);
  bool IsItemEnabled(int id) const;

  // The popup at menu-bar `position` lists the MDI children of the owner's frame.
  void SetAutoUpdate(int position) { autoUpdate_ = position; }
  int AutoUpdatePosition() const { return autoUpdate_; }

  // The toolbar made for this menu; the menu owns it.
  void SetToolBar(std::unique_ptr<ToolBar> t);
  ToolBar* GetToolBar() const { return toolBar_.get(); }

  Window* Owner() const { return owner_; }
  void SetOwner(Window* w);

  // A user choosing item `id`: WM_COMMAND (id, lParam 0) to the owner when the item exists
  // and is enabled. Answers whether the command was sent.
  bool Choose(int id);

 private:
  const MenuItemTemplate* Find(int id) const;
  MenuTemplate tmpl_;
  bool valid_ = true;
  std::map<int, HyperLabel> labels_;
  std::map<int, bool> enabled_;
  int autoUpdate_ = -1;
  std::unique_ptr<ToolBar> toolBar_;
  Window* owner_ = nullptr;
};

}  // namespace gui
