/*
 * Holds dialog, menu, string and image resources in modules and finds them by name or number.
 * Names pass through UpperName both when stored and when looked up, which makes them case-blind.
 * The registry owns the modules, with the library in first place, and LoadResString goes from a
 * module handle to a string, with a fallback. Control kinds are also matched to their names here,
 * and dialog units converted to pixels.
 */
#include "platform/gui/Resources.h"

#include <algorithm>

namespace gui {

// Changes a to z alone, whatever the locale; other bytes stay, so accented letters still differ by
// case.
std::string UpperName(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

namespace {
struct KindName {
  ControlKind kind;
  const char* name;
};
// Both name functions search this table, so a kind without a row can't be used in a script and its
// name comes out as "?".
constexpr KindName kKinds[] = {
    {ControlKind::PushButton, "PushButton"},
    {ControlKind::DefPushButton, "DefPushButton"},
    {ControlKind::CheckBox, "CheckBox"},
    {ControlKind::RadioButton, "RadioButton"},
    {ControlKind::GroupBox, "GroupBox"},
    {ControlKind::FixedText, "FixedText"},
    {ControlKind::FixedIcon, "FixedIcon"},
    {ControlKind::SingleLineEdit, "SingleLineEdit"},
    {ControlKind::MultiLineEdit, "MultiLineEdit"},
    {ControlKind::ListBox, "ListBox"},
    {ControlKind::ComboBox, "ComboBox"},
    {ControlKind::VerticalScrollBar, "VerticalScrollBar"},
    {ControlKind::HorizontalScrollBar, "HorizontalScrollBar"},
};

template <class T>
const T* FindByName(const std::map<std::string, std::unique_ptr<T>>& m, std::string_view name) {
  auto it = m.find(UpperName(name));
  return it == m.end() ? nullptr : it->second.get();
}
}  // namespace

std::optional<ControlKind> ControlKindFromName(std::string_view name) {
  const std::string u = UpperName(name);
  for (const KindName& k : kKinds)
    if (UpperName(k.name) == u) return k.kind;
  return std::nullopt;
}

const char* ControlKindName(ControlKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.name;
  return "?";
}

const ControlTemplate* DialogTemplate::Find(int id) const {
  for (const ControlTemplate& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Scales the 6 x 13 base and rounds by adding half of 768. 10 points at 96 ppi give 960: x = (5760
// + 384) / 768 = 8, y = (12480 + 384) / 768 = 16. A size or resolution of 0 or less counts as 8
// points or 96 ppi, and max keeps tiny fonts from yielding 0.
DialogBaseUnits DialogBaseUnits::ForFont(int points, int ppi) {
  if (points <= 0) points = 8;
  if (ppi <= 0) ppi = 96;
  const long long scale = static_cast<long long>(points) * ppi;  // 8 * 96 = 768 is 6 x 13
  DialogBaseUnits u;
  u.x = static_cast<int>(std::max<long long>(1, (6 * scale + 384) / 768));
  u.y = static_cast<int>(std::max<long long>(1, (13 * scale + 384) / 768));
  return u;
}

Rect DialogBaseUnits::ToPixels(const Rect& dlu) const {
  // The window system's MulDiv rounding: (v * base + half) / 4 horizontally, / 8 vertically.
  auto hx = [&](int v) { return (v * x + (v >= 0 ? 2 : -2)) / 4; };
  auto hy = [&](int v) { return (v * y + (v >= 0 ? 4 : -4)) / 8; };
  // Edges are converted, not widths, so boxes that touch in dialog units touch in pixels. With x =
  // 6, a box one unit wide covers 0 to 2 at the left edge but 2 to 3 one unit further.
  return {hx(dlu.left), hy(dlu.top), hx(dlu.right), hy(dlu.bottom)};
}

void ResourceModule::AddDialog(DialogTemplate t) {
  // The key is taken before t is moved from. Adding a name again destroys the old template, so
  // pointers that Dialog gave out for it go stale; menus and images behave the same.
  const std::string key = UpperName(t.name);
  dialogs_[key] = std::make_unique<DialogTemplate>(std::move(t));
}
void ResourceModule::AddMenu(MenuTemplate t) {
  const std::string key = UpperName(t.name);
  menus_[key] = std::make_unique<MenuTemplate>(std::move(t));
}
void ResourceModule::AddString(int id, std::string text) {
  strings_[id] = std::move(text);
}
void ResourceModule::AddIcon(ImageResource image) {
  const std::string key = UpperName(image.name);
  icons_[key] = std::make_unique<ImageResource>(std::move(image));
}
void ResourceModule::AddCursor(ImageResource image) {
  const std::string key = UpperName(image.name);
  cursors_[key] = std::make_unique<ImageResource>(std::move(image));
}
void ResourceModule::AddBitmap(ImageResource image) {
  const std::string key = UpperName(image.name);
  bitmaps_[key] = std::make_unique<ImageResource>(std::move(image));
}

const DialogTemplate* ResourceModule::Dialog(std::string_view name) const {
  return FindByName(dialogs_, name);
}
const MenuTemplate* ResourceModule::Menu(std::string_view name) const {
  return FindByName(menus_, name);
}
const std::string* ResourceModule::String(int id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? nullptr : &it->second;
}
const ImageResource* ResourceModule::IconImage(std::string_view name) const {
  return FindByName(icons_, name);
}
const ImageResource* ResourceModule::CursorImage(std::string_view name) const {
  return FindByName(cursors_, name);
}
const ImageResource* ResourceModule::Bitmap(std::string_view name) const {
  return FindByName(bitmaps_, name);
}

ResourceRegistry& ResourceRegistry::Instance() {
  static ResourceRegistry r;
  return r;
}

ResourceModule& ResourceRegistry::Library() {
  if (modules_.empty()) modules_.push_back(std::make_unique<ResourceModule>("library", 1));
  return *modules_.front();
}

ResourceModule& ResourceRegistry::Add(const std::string& name) {
  // Makes sure the library holds first place, so the first module added gets number 2.
  Library();
  for (auto& m : modules_)
    if (UpperName(m->Name()) == UpperName(name)) return *m;
  modules_.push_back(std::make_unique<ResourceModule>(name, modules_.size() + 1));
  return *modules_.back();
}

ResourceModule* ResourceRegistry::Find(std::uintptr_t handle) {
  Library();
  // A handle of 0 is not matched, so LoadResString then gives the fallback.
  for (auto& m : modules_)
    if (m->Handle() == handle && handle != 0) return m.get();
  return nullptr;
}

void ResourceRegistry::Clear() {
  // Destroys the modules, so references got from Library, Add or Find end here; a fresh library is
  // made at once.
  modules_.clear();
  Library();
}

std::string LoadResString(const std::string& fallback, int id, std::uintptr_t module) {
  ResourceModule* m = ResourceRegistry::Instance().Find(module);
  if (!m) return fallback;
  const std::string* s = m->String(id);
  return s ? *s : fallback;
}

}  // namespace gui
