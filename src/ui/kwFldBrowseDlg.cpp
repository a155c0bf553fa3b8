/*
 * Lists the leading records of one field, with a line on the field's type and size. The
 * constructor chooses the source from the array `info` and puts it behind FieldBrowseServer, so
 * that Fill can read rows, have DisplayInfo query the field and close the source without knowing
 * its kind. The source lives only while the dialog is being constructed; the list is complete
 * before the dialog is shown.
 */
#include "ui/kwFldBrowseDlg.h"

#include <memory>

#include "core/LanguageLibrary.h"
#include "data/kwDBServer.h"
#include "platform/gui/Resources.h"
#include "platform/runtime/Object.h"
#include "ui/UiResources.h"
#include "ui/detail/FormHelpers.h"
#include "platform/runtime/Text.h"

namespace kw {
namespace {

constexpr int kMaxRecords = 100;

// A table file through a view of its own.
class DbfServer : public FieldBrowseServer {
 public:
  DbfServer(const std::string& file, const std::string& driver) : view_(file, driver) {}
  bool Eof() const override { return view_.Eof(); }
  void Skip() override { view_.Skip(); }
  std::string FieldGetFormatted(const std::string& field) const override {
    return view_.FieldGetFormatted(field);
  }
  rt::Value FieldInfo(int code, const std::string& field) const override {
    return view_.FieldInfo(code, field);
  }
  void Close() override { view_.Close(); }

 private:
  kwDBServer view_;
};

// An SQL table of the SQL library, reached by name; with no such class it reads as empty.
class SqlServer : public FieldBrowseServer {
 public:
  // The class is looked up by name at run time. When no object comes back, table_ stays NIL and
  // Execute is not sent.
  SqlServer(const std::string& table, const std::string& field, const rt::Value& connection) {
    const rt::Value args[] = {rt::Value(rt::Symbol(table)), rt::Value(rt::Array::Of({field})),
                              connection};
    rt::ObjectRef made = rt::ClassRegistry::Global().CreateInstance("SQLTable", rt::Args(args, 3));
    if (made) {
      table_ = rt::Value(made);
      Call("Execute");
    }
  }
  // A NIL table counts as being at its end, so Fill reads no row from it.
  bool Eof() const override { return table_.IsNil() || Call("EOF").AsLogical(); }
  void Skip() override { Call("Skip"); }
  std::string FieldGetFormatted(const std::string& field) const override {
    const rt::Value arg(field);
    return Call("FieldGetFormatted", rt::Args(&arg, 1)).AsString();
  }
  rt::Value FieldInfo(int code, const std::string& field) const override {
    const rt::Value args[] = {rt::Value(static_cast<int32_t>(code)), rt::Value(field)};
    return Call("FieldInfo", rt::Args(args, 2));
  }
  void Close() override { Call("Close"); }

 private:
  // Answers NIL when there is no table or the object lacks the method, which lets the other
  // members call without checks of their own.
  rt::Value Call(const char* name, rt::Args args = {}) const {
    const rt::Symbol sym(name);
    if (table_.IsNil() || !rt::IsMethod(table_, sym)) return {};
    return rt::Send(table_, sym, args);
  }
  rt::Value table_;
};

// Drops the fraction: 12.7 gives "12". A value that is not a number gives "0".
std::string Decimal(const rt::Value& v) {
  return std::to_string(v.IsNumber() ? static_cast<long long>(v.AsDouble()) : 0LL);
}

}  // namespace

kwFldBrowseDialog::kwFldBrowseDialog(gui::Window* owner)
    : detail::DialogForm(owner,
                         (RegisterUiResources(), gui::ResourceRegistry::Instance().Library()),
                         "kwFldBrowseDialog") {
  oDCInfo = Control<gui::FixedText>(kFldBrowseInfo);
  oDCTheListBox1 = Control<gui::ListBox>(kFldBrowseList);
  oCCCloseBtn = Control<gui::PushButton>(kFldBrowseClose);
  detail::LabelControl(oDCInfo, "Info");
  detail::LabelControl(oDCTheListBox1, "TheListBox1");
  detail::LabelControl(oCCCloseBtn, "CloseBtn");
  // On a resize the list changes its size, while the button only changes its position.
  if (oDCTheListBox1) oDCTheListBox1->SetOwnerAlignment(gui::OA_WIDTH | gui::OA_HEIGHT);
  if (oCCCloseBtn) oCCCloseBtn->SetOwnerAlignment(gui::OA_X | gui::OA_Y);
  detail::LabelForm(*this, "kwFldBrowseDialog", "Kwerto's Expression Builder");
}

kwFldBrowseDlg::kwFldBrowseDlg(gui::Window* owner, const std::string& alias,
                               const std::string& field, const rt::Value& info)
    : kwFldBrowseDialog(owner) {
  RegisterCommand("CloseBtn", [this] { CloseBtn(); });
  if (oCCCloseBtn) oCCCloseBtn->SetCaption(kwLangString(4004));
  // Elements count from 1: the first is the table or file, the second either the SQL connection
  // object or the driver name. Anything but an array of at least two elements leaves text 4018 as
  // the only row, and no server is made.
  const rt::Array where = info.AsArray();
  if (!info.IsArray() || where.IsNull() || where.Len() < 2) {
    if (oDCTheListBox1) oDCTheListBox1->AddItem(kwLangString(4018));
  } else if (where.At(2).IsObject()) {
    SetCaption(rt::AllTrim(field));
    SqlServer server(where.At(1).AsString(), field, where.At(2));
    Fill(server, field);
  } else {
    SetCaption(rt::AllTrim(alias + "." + field));
    DbfServer server(where.At(1).AsString(), where.At(2).AsString());
    Fill(server, field);
  }
  // Only centres; the caller has to call Show(), unlike with the builder, whose constructor does
  // so itself.
  Center();
}

void kwFldBrowseDlg::Fill(FieldBrowseServer& server, const std::string& field) {
  // Stops at the end of the table or after 100 rows, whichever comes first.
  for (int i = 0; i < kMaxRecords && !server.Eof(); ++i) {
    const std::string value = server.FieldGetFormatted(field);
    // A value of blanks alone is replaced by the null mark, since its row would look empty; other
    // values keep their blanks.
    if (oDCTheListBox1) oDCTheListBox1->AddItem(rt::AllTrim(value).empty() ? "<null>" : value);
    server.Skip();
  }
  // Must come before Close(), as it still asks the server about the field.
  DisplayInfo(server, field);
  server.Close();
}

void kwFldBrowseDlg::DisplayInfo(const FieldBrowseServer& server, const std::string& field) {
  const std::string type = server.FieldInfo(2, field).AsString();
  // A table that did not open knows no field: the line stays empty rather than guessing.
  if (type.empty()) {
    if (oDCInfo) oDCInfo->SetCaption("");
    return;
  }
  // Stays in force for a type letter other than the five tested below.
  int typeText = 4177;
  if (type == "N")
    typeText = 4172;
  else if (type == "C")
    typeText = 4173;
  else if (type == "D")
    typeText = 4174;
  else if (type == "L")
    typeText = 4175;
  else if (type == "M")
    typeText = 4176;
  std::string line = kwLangString(typeText);
  // Type N shows both figures, M neither, and the others only the first. For N with figures 10 and
  // 2 the line is text 4172, then 4178 = 10, then 4179 = 2.
  if (type != "M") line += ",  " + kwLangString(4178) + " = " + Decimal(server.FieldInfo(3, field));
  if (type == "N") line += ",  " + kwLangString(4179) + " = " + Decimal(server.FieldInfo(4, field));
  if (oDCInfo) oDCInfo->SetCaption(line);
}

}  // namespace kw
