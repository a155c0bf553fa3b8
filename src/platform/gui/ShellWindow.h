// The MDI frame (ShellWindow) and its child windows (ChildAppWindow): children live inside the
// frame's client area, can be cascaded or tiled, are listed for the "Window" menu, and close
// through QueryClose. A child's Show returns at once.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Window.h"

namespace gui {

class ChildAppWindow;

class ShellWindow : public Window {
 public:
  explicit ShellWindow(Window* owner = nullptr, Rect rect = Rect::FromXYWH(0, 0, 800, 600));
  std::string ClassName() const override { return "ShellWindow"; }

  // Children in creation order (destroyed ones drop out).
  std::vector<ChildAppWindow*> MdiChildren() const;
  // The captions for the "Window" popup, in order.
  std::vector<std::string> WindowListItems() const;
  ChildAppWindow* ActiveChild() const;
  // Makes `c` the active child: its menu takes the bar and it takes the keyboard focus
  // (unless the focus is already on it or one of its controls).
  void Activate(ChildAppWindow& c);
  // Places the visible, not minimised children one below the other's caption.
  void Cascade();
  // Places them side by side filling the client area.
  void Tile();
  // Asks every child's QueryClose and closes those that agree; answers whether all closed.
  bool CloseAll();

  // A frame closes only when every child agrees (each child's QueryClose is asked, in order).
  bool QueryClose() override;
  Result Dispatch(Message& m) override;
  // The active child's menu when it has one, else the frame's own.
  Menu* BarMenu() const override;

 private:
  friend class ChildAppWindow;
  // Keeps the client area right when the bar appears or goes with a change of child.
  void BarChanged(int heightBefore);
  void ChildGone(ChildAppWindow* c);
  std::vector<ChildAppWindow*> children_;
  ChildAppWindow* active_ = nullptr;
};

class ChildAppWindow : public Window {
 public:
  explicit ChildAppWindow(ShellWindow& frame, Rect rect = Rect::FromXYWH(0, 0, 400, 300));
  ~ChildAppWindow() override;
  std::string ClassName() const override { return "ChildAppWindow"; }
  ShellWindow* Frame() const { return frame_; }

  // 0 normal, 1 maximised (fills the frame's client area), 2 minimised. Returns at once.
  void Show(int kind = 0) override;
  // The MDI child's default procedure (system close asks QueryClose, then the child goes).
  std::intptr_t DefaultProc(Message& m) override;

 protected:
  void OnDestroyed() override;

 private:
  ShellWindow* frame_;
  Rect normal_;
};

}  // namespace gui
