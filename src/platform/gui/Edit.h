// Edit controls: single-line and multi-line text with a caret, a selection and a length limit.
// Typing beyond the limit is refused (the text stays as it was).
#pragma once

#include <string>

#include "platform/gui/Window.h"

namespace gui {

class Edit : public Window {
 public:
  Edit(Window& parent, int id, Rect rect, bool multiLine, std::uint32_t style);

  const std::string& Text() const { return Caption(); }
  // Replaces the whole text (cut to the limit); the caret goes to the end.
  void SetText(const std::string& text);
  // Most bytes the text may hold; 0 means no limit.
  void SetLimit(std::size_t n) { limit_ = n; }
  std::size_t Limit() const { return limit_; }
  bool IsReadOnly() const { return (Style() & ES_READONLY) != 0; }

  // Selection as byte offsets [start, end); start == end is the caret.
  std::size_t SelectionStart() const { return selStart_; }
  std::size_t SelectionEnd() const { return selEnd_; }
  void SetSelection(std::size_t start, std::size_t end);
  std::string SelectedText() const;
  // Replaces the selection (or inserts at the caret); answers false when the limit refuses it.
  bool ReplaceSelection(const std::string& text);

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;
  bool WantsKey(int vk) const override;

 private:
  void Changed();
  bool multiLine_;
  std::size_t limit_ = 0;
  std::size_t selStart_ = 0;
  std::size_t selEnd_ = 0;
};

class SingleLineEdit : public Edit {
 public:
  SingleLineEdit(Window& parent, int id, Rect rect,
                 std::uint32_t style = WS_VISIBLE | WS_TABSTOP | WS_BORDER)
      : Edit(parent, id, rect, false, style) {}
  std::string ClassName() const override { return "SingleLineEdit"; }
};

class MultiLineEdit : public Edit {
 public:
  MultiLineEdit(Window& parent, int id, Rect rect,
                std::uint32_t style = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE)
      : Edit(parent, id, rect, true, style | ES_MULTILINE) {}
  std::string ClassName() const override { return "MultiLineEdit"; }
};

}  // namespace gui
