/*
 * Combines a menu template with labels and enable states kept by item id, and sends a chosen item
 * to the owner window as WM_COMMAND. The states live in the menu itself and are passed on to the
 * toolbar, which can therefore be set before or after them. Owner and toolbar may also arrive in
 * either order: SetOwner and SetToolBar each attach the bar once both are there.
 */
#include "platform/gui/Menu.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/ToolBar.h"
#include "platform/gui/Window.h"

namespace gui {

namespace {
const MenuItemTemplate* FindIn(const std::vector<MenuItemTemplate>& items, int id) {
  for (const MenuItemTemplate& i : items) {
    // Id 0 marks items without an id, so it matches nothing.
    if (i.id == id && id != 0) return &i;
    if (const MenuItemTemplate* f = FindIn(i.items, id)) return f;
  }
  return nullptr;
}
}  // namespace

Menu::Menu() = default;
Menu::Menu(MenuTemplate t) : tmpl_(std::move(t)) {}
Menu::Menu(const ResourceModule& module, const std::string& name) {
  if (const MenuTemplate* t = module.Menu(name))
    tmpl_ = *t;
  else
    valid_ = false;
}
Menu::~Menu() {
  if (owner_) owner_->ForgetMenu(this);
}

const MenuItemTemplate* Menu::Find(int id) const {
  return FindIn(tmpl_.items, id);
}

bool Menu::HasItem(int id) const {
  return Find(id) != nullptr || labels_.count(id) != 0;
}

std::string Menu::ItemText(int id) const {
  auto it = labels_.find(id);
  // An empty caption falls through to the template's text.
  if (it != labels_.end() && !it->second.caption.empty()) return it->second.caption;
  const MenuItemTemplate* i = Find(id);
  return i ? i->text : std::string();
}

void Menu::RegisterItem(int id, HyperLabel label, int popupPosition) {
  // A popup has no id of its own in the template: it is found by its bar position.
  if (popupPosition >= 0 && popupPosition < static_cast<int>(tmpl_.items.size()) &&
      tmpl_.items[popupPosition].id == 0)
    tmpl_.items[popupPosition].id = id;
  labels_[id] = std::move(label);
}

const HyperLabel* Menu::LabelOf(int id) const {
  auto it = labels_.find(id);
  return it == labels_.end() ? nullptr : &it->second;
}

std::string Menu::CommandOf(int id) const {
  const HyperLabel* l = LabelOf(id);
  return l ? l->nameSym : std::string();
}

void Menu::SetItemEnabled(int id, bool on) {
  enabled_[id] = on;
  if (owner_) owner_->InvalidateMenuBar();
  if (toolBar_) toolBar_->SetItemEnabled(id, on);
}

bool Menu::IsItemEnabled(int id) const {
  auto it = enabled_.find(id);
  // An id never enabled or disabled counts as enabled.
  return it == enabled_.end() || it->second;
}

void Menu::SetToolBar(std::unique_ptr<ToolBar> t) {
  toolBar_ = std::move(t);
  if (toolBar_) {
    toolBar_->SetMenu(this);
    // Replays states set before this toolbar existed.
    for (const auto& [id, on] : enabled_) toolBar_->SetItemEnabled(id, on);
    if (owner_) toolBar_->Attach(*owner_);
  }
}

void Menu::SetOwner(Window* w) {
  owner_ = w;
  if (!w && toolBar_) toolBar_->Detach();
  // The owner check avoids attaching the bar twice to one window.
  if (w && toolBar_ && toolBar_->OwnerWindow() != w) toolBar_->Attach(*w);
}

bool Menu::Choose(int id) {
  if (!owner_ || owner_->IsDestroyed() || !HasItem(id) || !IsItemEnabled(id)) return false;
  owner_->GetDesktop().SendMessage(owner_->GetHandle(), WM_COMMAND, static_cast<std::uintptr_t>(id),
                                   0);
  // True means the command was sent, whatever the owner answered.
  return true;
}

}  // namespace gui
