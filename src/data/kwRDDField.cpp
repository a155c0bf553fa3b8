/*
 * Lets the runtime read a report field's members by name, builds the text through which an
 * expression reads the field by work area and position, and supplies the proper-case spelling used
 * for full field names.
 */
#include "data/kwRDDField.h"

#include "platform/runtime/Text.h"

namespace kw {

namespace {

void DescribeField(rt::ClassInfo& info) {
  info.Access("MacroExpression",
              [](rt::Object& self) -> rt::Value {
                return static_cast<kwRDDField&>(self).MacroExpression();
              })
      .Access("nArea",
              [](rt::Object& self) -> rt::Value { return static_cast<kwRDDField&>(self).nArea; })
      .Access(
          "nPosition",
          [](rt::Object& self) -> rt::Value { return static_cast<kwRDDField&>(self).nPosition; })
      .Access("cName",
              [](rt::Object& self) -> rt::Value { return static_cast<kwRDDField&>(self).cName; })
      .Access("cAbsName", [](rt::Object& self) -> rt::Value {
        return static_cast<kwRDDField&>(self).cAbsName;
      });
}

}  // namespace

RT_DEFINE_CLASS(kwRDDField, rt::Object, "kwRDDField", DescribeField)

std::string kwRDDField::MacroExpression() const {
  return "kwFieldGet(" + std::to_string(nArea) + "," + std::to_string(nPosition) + ")";
}

std::string ProperName(const std::string& text) {
  std::string out = text;
  bool inWord = false;
  for (char& c : out) {
    if (rt::IsAlpha(c)) {
      c = inWord ? rt::LowerChar(c) : rt::UpperChar(c);
      inWord = true;
    } else {
      // A digit or apostrophe keeps the word going, so "2ND" becomes "2nd"; an underscore or blank
      // ends it, so "ORDER_NO" becomes "Order_No".
      inWord = rt::IsDigit(c) || c == '\'';
    }
  }
  return out;
}

}  // namespace kw
