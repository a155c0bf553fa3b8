// The window object: a handle in the desktop, geometry, state, the message dispatch chain and
// the event methods that subclasses override. Controls are child windows with ids.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Color.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/HyperLabel.h"
#include "platform/gui/Message.h"
#include "platform/gui/Pointer.h"
#include "platform/gui/WindowStyle.h"

namespace gdi {
class DC;
}

namespace gui {

class Desktop;
class Menu;
class ToolBar;
class ScrollBar;

enum class ShowState { Normal, Maximized, Minimized };

// The placement record: show state plus the normal (restored) rectangle in screen pixels.
struct WindowPlacement {
  std::uint32_t length = 44;
  std::uint32_t flags = 0;
  int showCmd = SW_SHOWNORMAL;
  Point minPosition{-1, -1};
  Point maxPosition{-1, -1};
  Rect normalPosition;
};

// Owner-alignment bits.
enum : std::uint32_t {
  OA_GIVEN = 0x80,
  OA_HEIGHT = 0x100,
  OA_PROPORTIONAL_HEIGHT = 0x200,
  OA_WIDTH = 0x400,
  OA_PROPORTIONAL_WIDTH = 0x800,
  OA_Y = 0x1000,
  OA_PROPORTIONAL_Y = 0x2000,
  OA_X = 0x4000,
  OA_PROPORTIONAL_X = 0x8000,
};

class Window {
 public:
  // Creates a top-level window owned by `owner` (may be null) with `style`, hidden, at `rect`
  // in screen pixels (the outer frame). Registers it with the current desktop.
  explicit Window(Window* owner = nullptr, std::uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                  Rect rect = Rect::FromXYWH(0, 0, 320, 240));
  // Creates a child window (a control) of `parent` with `id` at `rect` in the parent's client
  // pixels. The parent does not own it (see Window::Adopt for owned controls).
  Window(Window& parent, int id, Rect rect, std::uint32_t style);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Class name used for responders and logs ("Window", "DialogWindow", "PushButton", ...).
  virtual std::string ClassName() const { return "Window"; }

  Handle GetHandle() const { return handle_; }
  Desktop& GetDesktop() const { return *desktop_; }
  // True once DestroyWindow ran: the handle no longer reaches this object.
  bool IsDestroyed() const { return handle_ == 0; }
  Window* Owner() const { return owner_; }
  Window* Parent() const { return parent_; }
  bool IsChild() const { return parent_ != nullptr; }
  int Id() const { return id_; }
  const std::vector<Window*>& Children() const { return children_; }
  // Answers the child with `id`, searching the direct children first, then deeper; or null.
  Window* FindChild(int id) const;
  // Takes ownership of a child created on this window; answers it.
  template <class T>
  T* Adopt(std::unique_ptr<T> child) {
    T* raw = child.get();
    owned_.push_back(std::move(child));
    return raw;
  }
  // Makes this window a child of `p` (null: top-level again), keeping its id.
  void SetParent(Window* p);
  void SetId(int id) { id_ = id; }
  // Destroys the owned child `child` (one given to Adopt); answers false for any other.
  bool DestroyOwned(Window* child);
  // Answers the top-level window this one is part of (itself when top-level).
  Window* TopLevel();

  std::uint32_t Style() const { return style_; }
  void SetStyle(std::uint32_t s) { style_ = s; }

  // Geometry. WindowRect is in the parent's client pixels for a child, screen pixels for a
  // top-level window. The client area of a top-level window with a caption lies inside a frame.
  Rect WindowRect() const { return rect_; }
  Rect ClientRect() const;  // (0, 0, width, height) of the client area
  Dimension CanvasArea() const;
  Dimension Size() const { return {rect_.Width(), rect_.Height()}; }
  Point Origin() const { return {rect_.left, rect_.top}; }
  // Moves and sizes the window; sends WM_GETMINMAXINFO to clamp a top-level size, then WM_MOVE
  // and WM_SIZE when they changed. noMove/noSize keep position or size.
  void SetWindowPos(Rect r, bool noMove = false, bool noSize = false);
  void SetSize(Dimension d) {
    SetWindowPos(Rect::FromXYWH(rect_.left, rect_.top, d.width, d.height), true);
  }
  void SetOrigin(Point p) { SetWindowPos(Rect::FromXYWH(p.x, p.y, 0, 0), false, true); }
  // Screen position of the client area's top-left pixel.
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;
  WindowPlacement GetPlacement() const;
  void SetPlacement(const WindowPlacement& p);
  // The menu the bar shows: the window's own (an MDI frame shows its active child's).
  virtual Menu* BarMenu() const { return menu_; }
  // Height of the menu bar strip above the client area (0 without a menu).
  int MenuBarHeight() const;
  static constexpr int kMenuBarHeight = 20;
  // The menu bar must be drawn again (its items or their states changed).
  void InvalidateMenuBar() { TopLevel()->menuBarDirty_ = true; }
  bool MenuBarDirty() const { return menuBarDirty_; }
  void SetMenuBarClean() { menuBarDirty_ = false; }
  // The frame widths around the client area (left, top, right, bottom).
  Rect NonClientInsets() const;
  // The caption strip of a child window with a caption (an MDI child), in its client
  // coordinates: above the client area, so its top is negative. Empty for other windows.
  Rect CaptionRect() const;
  // The close box at the right end of that caption; empty without a caption or WS_SYSMENU.
  Rect CloseBoxRect() const;

  // State.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);
  bool IsVisible() const { return visible_; }
  // True when this window and all its parents are visible.
  bool IsShown() const;
  // Shows the window: 0 normal, 1 zoomed (maximised), 2 iconized (minimised). Sends
  // WM_SHOWWINDOW when it becomes visible. Modal windows override it to run their loop.
  virtual void Show(int kind = 0);
  virtual void Hide();
  ShowState GetShowState() const { return showState_; }
  bool IsIconic() const { return showState_ == ShowState::Minimized; }
  bool IsZoomed() const { return showState_ == ShowState::Maximized; }
  bool IsEnabled() const { return enabled_; }
  void Enable(bool on = true);
  void Disable() { Enable(false); }
  const Pointer& GetPointer() const { return pointer_; }
  // Sets the window's cursor; when the mouse is over the window it changes at once.
  void SetPointer(const Pointer& p);
  const Icon& GetIcon() const { return icon_; }
  void SetIcon(const Icon& i) { icon_ = i; }
  Menu* GetMenu() const { return menu_; }
  // Assigns the menu (not owned) and the menu's toolbar, if any.
  void SetMenu(Menu* m);
  // Called by a menu that goes away while assigned here.
  void ForgetMenu(const Menu* m);
  ToolBar* GetToolBar() const { return toolBar_; }
  void SetToolBar(ToolBar* t) { toolBar_ = t; }
  const HyperLabel& Label() const { return label_; }
  void SetLabel(HyperLabel l) { label_ = std::move(l); }
  const std::string& HelpFile() const { return helpFile_; }
  void SetHelpFile(std::string f) { helpFile_ = std::move(f); }
  // The window's background colour for the default erase.
  Color Background() const { return background_; }
  void SetBackground(Color c) { background_ = c; }

  // Owner alignment: how this control follows a resize of its parent. OA_X / OA_Y move it
  // with the right / bottom edge, OA_WIDTH / OA_HEIGHT grow it with the parent; each with its
  // _PROPORTIONAL bit scales instead (position or size times new / old parent size). The
  // control's rectangle and the parent's client size at the time of the call are the base.
  void SetOwnerAlignment(std::uint32_t flags);
  std::uint32_t OwnerAlignment() const { return alignment_; }
  // Asks for help on `context` in the window's help file (recorded on the desktop).
  void HelpDisplay(const std::string& context);

  // Commands: methods of this window reachable by (case-blind) name, as a click on a button,
  // menu item or toolbar button calls them.
  void RegisterCommand(const std::string& name, std::function<void()> fn);
  bool HasCommand(const std::string& name) const;
  // Calls the command `name` when registered; answers whether it existed.
  bool CallCommand(const std::string& name);

  // Painting.
  // Adds `r` (client pixels; null: the whole client) to the update region.
  void Invalidate(const Rect* r = nullptr, bool erase = true);
  void Repaint() { Invalidate(nullptr, true); }
  void RepaintBoundingBox(const Rect& r) { Invalidate(&r, true); }
  // Paints the invalid area now (WM_ERASEBKGND then WM_PAINT), this window and its children.
  void ForcePaint();
  bool HasUpdateRegion() const { return !update_.empty(); }
  // Answers the bounding rectangle of the update region (client pixels).
  Rect UpdateBounds() const;
  const std::vector<Rect>& UpdateRegion() const { return update_; }
  bool UpdateNeedsErase() const { return updateErase_; }
  void ValidateAll() {
    update_.clear();
    updateErase_ = false;
  }

  // Messages. Deliver runs the dispatch chain (Dispatch, then DefaultProc when passed on).
  std::intptr_t Deliver(Message& m);
  // The chain entry: subclasses override, handle what they want and call the base class
  // for the rest. The base turns messages into the event methods below.
  virtual Result Dispatch(Message& m);
  // The default procedure behind the chain (standard processing).
  virtual std::intptr_t DefaultProc(Message& m);

  // Event methods; the base versions do the standard handling.
  virtual void Resize(const ResizeEvent&) {}
  virtual void Move(const MoveEvent&) {}
  virtual void MouseButtonDown(const MouseEvent&) {}
  virtual void MouseButtonUp(const MouseEvent&) {}
  virtual void MouseButtonDoubleClick(const MouseEvent&) {}
  virtual void MouseMove(const MouseEvent&) {}
  virtual void KeyDown(const KeyEvent&) {}
  virtual void KeyUp(const KeyEvent&) {}
  virtual void Char(const KeyEvent&) {}
  // Answers whether the window may close.
  virtual bool QueryClose() { return true; }
  // Moves the bar's thumb to the event's new position.
  virtual void HorizontalScroll(const ScrollEvent& e);
  virtual void VerticalScroll(const ScrollEvent& e);
  // A command from a child control, a menu or a toolbar (WM_COMMAND); the base calls the
  // command named by the control's label or the menu item's symbol. Answers whether handled.
  virtual bool OnCommand(const ControlEvent& e);
  // Control notifications, called by the base OnCommand before the label's command.
  virtual void ButtonClick(const ControlEvent&) {}
  virtual void ListBoxSelect(const ControlEvent&) {}
  virtual void ListBoxClick(const ControlEvent&) {}
  virtual void EditChange(const ControlEvent&) {}
  // The font the window's text is drawn in (face, points, bold); controls inherit the
  // dialog's font.
  struct FontSpec {
    std::string face = "MS Shell Dlg";
    int points = 8;
    bool bold = false;
  };
  const FontSpec& GetFont() const { return font_; }
  void SetFont(FontSpec f) {
    font_ = std::move(f);
    Invalidate();
  }
  // Draws the window's own content into `dc` (client pixels, clipped to the update region).
  virtual void Paint(gdi::DC& dc);
  // Called on WM_PAINT after Paint, with the update bounds.
  virtual void Expose(const Rect&) {}

  // Input behaviour inside dialogs: true when the control wants the key itself rather than
  // the dialog's navigation (Tab, Enter, Escape, arrows).
  virtual bool WantsKey(int vk) const {
    (void)vk;
    return false;
  }
  // True when a dialog's Tab moves the focus onto this control.
  bool IsTabStop() const { return (style_ & WS_TABSTOP) != 0 && IsChild(); }

  // Ends the window: a modal one ends its loop; then the window is hidden and destroyed.
  virtual void EndWindow();
  // Destroys the handle (WM_DESTROY first, children before); the object stays.
  void DestroyWindow();

 protected:
  // Called by DestroyWindow after WM_DESTROY.
  virtual void OnDestroyed() {}
  // For windows that place themselves (MDI children): records the show state.
  void SetShowState(ShowState s) { showState_ = s; }
  std::uint32_t style_;

 private:
  friend class Desktop;
  void DetachChild(Window* child);

  Desktop* desktop_;
  Handle handle_ = 0;
  Window* owner_ = nullptr;
  Window* parent_ = nullptr;
  int id_ = 0;
  std::vector<Window*> children_;
  std::vector<std::unique_ptr<Window>> owned_;
  Rect rect_;
  Rect normalRect_;
  std::string caption_;
  bool visible_ = false;
  bool enabled_ = true;
  ShowState showState_ = ShowState::Normal;
  Pointer pointer_;
  Icon icon_;
  Menu* menu_ = nullptr;
  ToolBar* toolBar_ = nullptr;
  HyperLabel label_;
  std::string helpFile_;
  Color background_;
  FontSpec font_;
  std::uint32_t alignment_ = 0;
  bool menuBarDirty_ = false;
  Rect alignBase_;
  Dimension alignParentBase_;
  std::map<std::string, std::function<void()>> commands_;
  std::vector<Rect> update_;
  bool updateErase_ = false;
};

}  // namespace gui
