// A window that writes every message it sees into a shared trace, and answers the messages a
// test tells it to.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gui/DialogWindow.h"
#include "platform/gui/Window.h"

namespace gui::testing {

struct Trace {
  std::vector<std::string> lines;
  void Add(std::string s) { lines.push_back(std::move(s)); }
};

class Probe : public Window {
 public:
  Probe(Trace& t, std::string name, Window* owner = nullptr)
      : Window(owner, WS_POPUP | WS_CAPTION, Rect::FromXYWH(10, 10, 200, 150)),
        trace_(t),
        name_(std::move(name)) {}
  std::map<std::uint32_t, std::function<Result(Message&)>> handlers;
  std::vector<std::uint32_t> watch;  // messages traced (all when empty)

  Result Dispatch(Message& m) override {
    if (watch.empty() || std::find(watch.begin(), watch.end(), m.msg) != watch.end())
      trace_.Add(name_ + ":" + std::to_string(m.msg));
    auto it = handlers.find(m.msg);
    if (it != handlers.end()) return it->second(m);
    return Window::Dispatch(m);
  }

 private:
  Trace& trace_;
  std::string name_;
};

// A modal dialog with an OK (1) and a Cancel (2) button and one handler per message.
inline DialogTemplate SimpleTemplate(const std::string& name, const std::string& caption = "") {
  DialogTemplate t;
  t.name = name;
  t.caption = caption;
  t.dlu = Rect::FromXYWH(10, 10, 120, 60);
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls.push_back({1, ControlKind::DefPushButton, Rect::FromXYWH(10, 40, 40, 14),
                        WS_VISIBLE | WS_TABSTOP, "OK", ""});
  t.controls.push_back({2, ControlKind::PushButton, Rect::FromXYWH(60, 40, 40, 14),
                        WS_VISIBLE | WS_TABSTOP, "Cancel", ""});
  return t;
}

class ProbeDialog : public DialogWindow {
 public:
  ProbeDialog(Window* owner, const DialogTemplate& t) : DialogWindow(owner, t) {}
  std::map<std::uint32_t, std::function<Result(Message&)>> handlers;
  Result Dispatch(Message& m) override {
    auto it = handlers.find(m.msg);
    if (it != handlers.end()) return it->second(m);
    return DialogWindow::Dispatch(m);
  }
};

}  // namespace gui::testing
