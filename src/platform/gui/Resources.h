// Resources as data: dialog templates, menus, string tables, icons, cursors and bitmaps, kept
// per module and found by case-blind name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Geometry.h"

namespace gui {

// Control kinds a dialog template can carry.
enum class ControlKind {
  PushButton,
  DefPushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  FixedText,
  FixedIcon,
  SingleLineEdit,
  MultiLineEdit,
  ListBox,
  ComboBox,
  VerticalScrollBar,
  HorizontalScrollBar,
};

// Answers the kind named `name` ("PushButton", "ListBox", ... case-blind), or nothing.
std::optional<ControlKind> ControlKindFromName(std::string_view name);
const char* ControlKindName(ControlKind kind);

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::FixedText;
  Rect dlu;  // position and size in dialog units
  std::uint32_t style = 0;
  std::string text;
  std::string image;  // icon or bitmap resource name for image controls and buttons
};

struct DialogTemplate {
  std::string name;
  Rect dlu;  // position and size in dialog units
  std::uint32_t style = 0;
  std::string caption;
  std::string fontFace = "MS Shell Dlg";
  int fontPoints = 8;
  std::vector<ControlTemplate> controls;

  // Answers the control template with `id`, or null.
  const ControlTemplate* Find(int id) const;
};

// Pixels per dialog unit: a dialog unit is base.x / 4 pixels wide and base.y / 8 high.
struct DialogBaseUnits {
  int x = 6;
  int y = 13;
  // Base units of a dialog font of `points` at `ppi` pixels per inch (6 x 13 for 8 points
  // at 96 ppi, scaled with the font's pixel size).
  static DialogBaseUnits ForFont(int points, int ppi);
  Rect ToPixels(const Rect& dlu) const;
};

struct MenuItemTemplate {
  int id = 0;  // 0 with no text and no items: a separator
  std::string text;
  std::vector<MenuItemTemplate> items;  // non-empty: a popup
  bool IsSeparator() const { return id == 0 && text.empty() && items.empty(); }
  bool IsPopup() const { return !items.empty(); }
};

struct MenuTemplate {
  std::string name;
  int language = 1033;
  std::vector<MenuItemTemplate> items;
};

// An icon, cursor or bitmap: 32-bit ARGB pixels, row by row from the top.
struct ImageResource {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  Point hotSpot;  // cursors only
  // The pixel at (x, y); 0 (transparent) outside the image or past the pixels it holds.
  std::uint32_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0u;
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
    return i < argb.size() ? argb[i] : 0u;
  }
};

// The resources of one module (the library itself, a language library, a host).
class ResourceModule {
 public:
  ResourceModule(std::string name, std::uintptr_t handle)
      : name_(std::move(name)), handle_(handle) {}
  const std::string& Name() const { return name_; }
  std::uintptr_t Handle() const { return handle_; }

  // Adding replaces an entry of the same (case-blind) name or id.
  void AddDialog(DialogTemplate t);
  void AddMenu(MenuTemplate t);
  void AddString(int id, std::string text);
  void AddIcon(ImageResource image);
  void AddCursor(ImageResource image);
  void AddBitmap(ImageResource image);

  // Lookups answer null when nothing of that name exists.
  const DialogTemplate* Dialog(std::string_view name) const;
  const MenuTemplate* Menu(std::string_view name) const;
  const std::string* String(int id) const;
  const ImageResource* IconImage(std::string_view name) const;
  const ImageResource* CursorImage(std::string_view name) const;
  const ImageResource* Bitmap(std::string_view name) const;

 private:
  template <class T>
  using ByName = std::map<std::string, std::unique_ptr<T>>;  // key upper-cased
  std::string name_;
  std::uintptr_t handle_;
  ByName<DialogTemplate> dialogs_;
  ByName<MenuTemplate> menus_;
  std::map<int, std::string> strings_;
  ByName<ImageResource> icons_;
  ByName<ImageResource> cursors_;
  ByName<ImageResource> bitmaps_;
};

// Process-wide registry of modules by handle. Handle 0 and unknown handles find nothing.
class ResourceRegistry {
 public:
  static ResourceRegistry& Instance();
  // The library's own module (handle 1), created on first use.
  ResourceModule& Library();
  // Creates (or answers the existing) module with `name`; handles are handed out from 2 up.
  ResourceModule& Add(const std::string& name);
  ResourceModule* Find(std::uintptr_t handle);
  // Removes every module but the library's and empties the library's.
  void Clear();

 private:
  std::vector<std::unique_ptr<ResourceModule>> modules_;
};

// Answers the string `id` of `module`, or `fallback` when the module or the string is missing.
std::string LoadResString(const std::string& fallback, int id, std::uintptr_t module);

// Upper-cases ASCII letters: the key of every case-blind resource name.
std::string UpperName(std::string_view s);

}  // namespace gui
