// Static controls: text (left, centred or right, wrapped) and an icon.
#pragma once

#include <string>

#include "platform/gui/Pointer.h"
#include "platform/gui/Window.h"

namespace gui {

class FixedText : public Window {
 public:
  // `style` SS_LEFT, SS_CENTER or SS_RIGHT (plus window styles).
  FixedText(Window& parent, int id, Rect rect, const std::string& text = "",
            std::uint32_t style = WS_VISIBLE | SS_LEFT);
  std::string ClassName() const override { return "FixedText"; }
  void Paint(gdi::DC& dc) override;
};

class FixedIcon : public Window {
 public:
  FixedIcon(Window& parent, int id, Rect rect, const Icon& icon = Icon(),
            std::uint32_t style = WS_VISIBLE | SS_ICON);
  FixedIcon(Window& parent, int id, Rect rect, std::uint32_t style)
      : FixedIcon(parent, id, rect, Icon(), style) {}
  std::string ClassName() const override { return "FixedIcon"; }
  void SetIcon(const Icon& i);
  void Paint(gdi::DC& dc) override;
};

}  // namespace gui
