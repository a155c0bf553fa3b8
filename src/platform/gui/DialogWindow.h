// Dialog windows built from a dialog template: controls bound by id, a modal loop in Show,
// EndDialog with a result (callable from any nested handler), centring.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "platform/gui/Desktop.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

namespace gui {

class DialogWindow : public Window {
 public:
  // Builds the dialog from template `templateName` of `module` (case-blind). A missing
  // template gives an empty 200 x 100 dialog with IsValid() false, never a crash. With
  // autoControls every control of the template is created (see BindControl to choose the
  // class of one).
  DialogWindow(Window* owner, const ResourceModule& module, const std::string& templateName,
               bool modal = true, bool autoControls = true);
  DialogWindow(Window* owner, const DialogTemplate& t, bool modal = true, bool autoControls = true);
  ~DialogWindow() override;
  std::string ClassName() const override { return "DialogWindow"; }

  bool IsValid() const { return valid_; }
  bool IsModal() const { return modal_; }
  const DialogTemplate& Template() const { return tmpl_; }
  const std::string& TemplateName() const { return tmpl_.name; }
  DialogBaseUnits BaseUnits() const { return units_; }
  Rect DluToPixels(const Rect& dlu) const { return units_.ToPixels(dlu); }

  // The control with `id` as T, or null when there is none or it is of another class.
  template <class T>
  T* Control(int id) const {
    return dynamic_cast<T*>(FindChild(id));
  }
  // (Re)creates the template's control `id` as a T (constructed with parent, id, pixel rect
  // and the template's style; its text set from the template). Null when the template has no
  // such control.
  template <class T>
  T* BindControl(int id) {
    const ControlTemplate* c = tmpl_.Find(id);
    if (!c) return nullptr;
    RemoveControl(id);
    std::unique_ptr<T> ctl;
    // Buttons and texts take their text before the style; the other controls only the style.
    if constexpr (std::is_constructible_v<T, Window&, int, Rect, const std::string&, std::uint32_t>)
      ctl = std::make_unique<T>(*this, id, DluToPixels(c->dlu), c->text, ControlStyle(*c));
    else
      ctl = std::make_unique<T>(*this, id, DluToPixels(c->dlu), ControlStyle(*c));
    if (!c->text.empty()) ctl->SetCaption(c->text);
    return Adopt(std::move(ctl));
  }

  // Modal: runs the loop and returns once the dialog has ended (the window is then
  // destroyed; the objects and their values stay). Modeless: shows and returns.
  void Show(int kind = 0) override;
  // Ends the dialog with `result`; a second call changes nothing and answers false.
  bool EndDialog(int result);
  int GetResult() const { return result_; }
  bool HasEnded() const { return ended_; }
  // Places the dialog in the middle of the desktop without changing its size.
  void Center();

  std::intptr_t DefaultProc(Message& m) override;
  void EndWindow() override { EndDialog(0); }

 protected:
  // Kind of record and the text for it (message boxes and file dialogs say more).
  virtual std::string RecordKind() const { return "dialog"; }
  virtual std::string RecordText() const { return {}; }
  virtual std::uint32_t RecordType() const { return 0; }
  // The record of this showing (valid while shown); null before.
  ModalRecord* CurrentRecord();

 private:
  void Build(Window* owner, bool autoControls);
  // Gives icon controls and image buttons the images their template names in `module`.
  void LoadImages(const ResourceModule& module);
  void RemoveControl(int id);
  static std::uint32_t ControlStyle(const ControlTemplate& c);
  DialogTemplate tmpl_;
  DialogBaseUnits units_;
  bool valid_ = true;
  bool modal_;
  bool ended_ = false;
  bool running_ = false;
  int result_ = 0;
  std::size_t record_ = static_cast<std::size_t>(-1);
};

}  // namespace gui
