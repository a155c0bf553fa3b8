/*
 * Gives script text to LoadResourceScript and checks what arrives in a ResourceModule. A good
 * script's dialog, menu and strings are looked up again by name or number. A damaged script must
 * give an error text and leave nothing behind in the module.
 */
#include <gtest/gtest.h>

#include "platform/gui/ResourceScript.h"

namespace gui {
namespace {

// Doubled quotes in the caption stand for one quote character, and only the last control has the
// optional IMAGE clause.
constexpr const char* kScript = R"(
; the go-to-page dialog
DIALOG kwGoPageDialog 79, 58, 196, 62
STYLE 0x80C80080
CAPTION "Go to ""page"""
FONT 8, "MS Shell Dlg"
BEGIN
  SingleLineEdit 100, 60, 8, 30, 12, 0x50810000, ""
  fixedtext      101, 8, 10, 50, 8, 0x50000000, "Page:"
  DefPushButton  102, 80, 40, 50, 14, 0x50010001, "OK", IMAGE "KWPP_CLOSE"
END
MENU KWPPMENU LANGUAGE 1033
BEGIN
  ITEM 26942, "&Close"
  POPUP "P&age"
  BEGIN
    ITEM 26946, "&First"
    SEPARATOR
    ITEM 26951, "&Go to"
  END
END
STRINGTABLE
BEGIN
  4099, "Page: "
  4147, "Page XXX of YYY"
END
)";

TEST(ResourceScriptTest, ReadsDialogsMenusAndStrings) {
  ResourceModule m("lib", 5);
  const ScriptResult r = LoadResourceScript(kScript, m);
  ASSERT_TRUE(r.ok) << r.error;
  // The script spells this name kwGoPageDialog and the menu KWPPMENU, so both lookups also check
  // that case is ignored.
  const DialogTemplate* d = m.Dialog("KWGOPAGEDIALOG");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dlu, Rect::FromXYWH(79, 58, 196, 62));
  EXPECT_EQ(d->caption, "Go to \"page\"");
  EXPECT_EQ(d->fontPoints, 8);
  ASSERT_EQ(d->controls.size(), 3u);
  EXPECT_EQ(d->controls[1].kind, ControlKind::FixedText);
  EXPECT_EQ(d->controls[2].kind, ControlKind::DefPushButton);
  EXPECT_EQ(d->controls[2].image, "KWPP_CLOSE");
  EXPECT_EQ(d->controls[2].style, 0x50010001u);
  const MenuTemplate* menu = m.Menu("kwppmenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 2u);
  EXPECT_TRUE(menu->items[1].IsPopup());
  EXPECT_TRUE(menu->items[1].items[1].IsSeparator());
  EXPECT_EQ(menu->items[1].items[2].id, 26951);
  EXPECT_EQ(*m.String(4147), "Page XXX of YYY");
}

TEST(ResourceScriptTest, DamagedScriptsAreRefusedWholeWithTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"DIALOG d 0, 0, 10, 10\nBEGIN\n  Gadget 1, 0, 0, 1, 1, 0, \"\"\nEND",
       "line 4: unknown control kind"},
      {"DIALOG d 0, 0, 10, 10\nBEGIN\n", "END expected"},
      {"STRINGTABLE\nBEGIN\n 1, \"open\n END", "line 4: unterminated string"},
      {"DIALOG d 0, 0, -5, 10\nBEGIN\nEND", "out of range"},
      {"MENU m\nBEGIN\n ITEM 99999999999, \"x\"\nEND", "too large"},
      {"MENU m\nBEGIN\n POPUP \"p\"\n BEGIN\n END\nEND", "empty popup"},
      {"BOGUS", "line 2: DIALOG, MENU or STRINGTABLE expected"},
      {"DIALOG d 0, 0, 10, 10 @", "unexpected character"},
  };
  for (const Case& c : kCases) {
    ResourceModule m("lib", 5);
    // String 1 is complete before the damage begins, so a loader that stored entries while still
    // parsing would leave it in the module.
    const ScriptResult r =
        LoadResourceScript(std::string("STRINGTABLE BEGIN 1, \"kept?\" END\n") + c.text, m);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_EQ(m.String(1), nullptr) << "nothing is added from a damaged script";
  }
}

TEST(ResourceScriptTest, DeepMenusAreRefusedNotRecursedForever) {
  std::string s = "MENU m\n";
  // No BEGIN is closed, so the script is damaged anyway; the message check below shows that the
  // depth limit stopped it, not a missing END.
  for (int i = 0; i < 50; ++i) s += "BEGIN POPUP \"p\"\n";
  ResourceModule m("lib", 5);
  const ScriptResult r = LoadResourceScript(s, m);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("nested too deeply"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace gui
