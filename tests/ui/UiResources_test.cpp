/*
 * Checks the registered dialog templates and the preview menu against the ids, kinds, places and
 * styles expected of them. Both tests register the resources themselves and look them up in the
 * shared library module, so each can run alone, and registering twice in one process must do no
 * harm. A changed id, position or style in the resources shows up here without a dialog being
 * opened.
 */
#include "ui/UiResources.h"

#include "UiTestEnv.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WindowStyle.h"

namespace kwtest {
namespace {

TEST(UiResourcesTest, DialogTemplatesCarryTheControlsTheDialogsBind) {
  kw::RegisterUiResources();
  const gui::ResourceModule& lib = gui::ResourceRegistry::Instance().Library();
  struct Case {
    const char* dialog;
    int id;
    gui::ControlKind kind;
    // Place and size in dialog units, relative to the dialog, not in pixels.
    int x, y, w, h;
  };
  using K = gui::ControlKind;
  const Case kCases[] = {
      {"kwGoPageDialog", 100, K::SingleLineEdit, 114, 11, 47, 13},
      {"kwGoPageDialog", 102, K::DefPushButton, 26, 36, 54, 14},
      {"kwGoPageDialog", 103, K::PushButton, 113, 36, 53, 14},
      {"kwRDDDialog", 100, K::DefPushButton, 120, 5, 53, 14},
      {"kwRDDDialog", 101, K::ListBox, 6, 6, 105, 97},
      {"kwLabelListDialog", 100, K::ListBox, 3, 6, 151, 97},
      {"kwLabelListDialog", 102, K::PushButton, 162, 35, 53, 13},
      {"kwExpBuilderDialog", 104, K::ListBox, 118, 15, 94, 89},
      {"kwExpBuilderDialog", 110, K::ComboBox, 4, 91, 107, 65},
      {"kwExpBuilderDialog", 123, K::PushButton, 326, 112, 25, 12},
      {"kwExpBuilderDialog", 124, K::MultiLineEdit, 4, 130, 348, 33},
      {"kwFldBrowseDialog", 101, K::ListBox, 4, 17, 214, 154},
      {"kwFldBrowseDialog", 102, K::PushButton, 164, 176, 54, 14},
  };
  // A missing dialog or control ends the test through ASSERT. The style checks after the loop rely
  // on this: they follow the pointers from Dialog and Find without a check of their own, for
  // controls that are also listed in the table.
  for (const Case& c : kCases) {
    const gui::DialogTemplate* t = lib.Dialog(c.dialog);
    ASSERT_NE(t, nullptr) << c.dialog;
    const gui::ControlTemplate* ctl = t->Find(c.id);
    ASSERT_NE(ctl, nullptr) << c.dialog << " " << c.id;
    EXPECT_EQ(ctl->kind, c.kind) << c.dialog << " " << c.id;
    EXPECT_EQ(ctl->dlu, gui::Rect::FromXYWH(c.x, c.y, c.w, c.h)) << c.dialog << " " << c.id;
  }
  // Lists that must keep the caller's order, and the one that sorts.
  EXPECT_FALSE(lib.Dialog("KWLABELLISTDIALOG")->Find(100)->style & gui::LBS_SORT);
  // The names are in capitals here and in mixed case in the table, so the lookup has to ignore
  // case.
  EXPECT_FALSE(lib.Dialog("KWRDDDIALOG")->Find(101)->style & gui::LBS_SORT);
  EXPECT_TRUE(lib.Dialog("KWRDDDIALOG")->Find(101)->style & gui::LBS_USETABSTOPS);
  EXPECT_TRUE(lib.Dialog("KWEXPBUILDERDIALOG")->Find(104)->style & gui::LBS_SORT);
  EXPECT_TRUE(lib.Dialog("KWEXPBUILDERDIALOG")->style & gui::WS_THICKFRAME);
  EXPECT_EQ(lib.Dialog("KWGOPAGEDIALOG")->dlu, gui::Rect::FromXYWH(79, 58, 196, 62));
  EXPECT_EQ(lib.Dialog("KWLABELLISTDIALOG")->fontFace, "MS Sans Serif");
}

TEST(UiResourcesTest, PreviewMenuHasItsPopupsAtPositionsThreeToFive) {
  kw::RegisterUiResources();
  // Positions count from 0, so the popups checked are the fourth to the sixth entry of the bar.
  // Inserting an entry before them would move them.
  gui::Menu menu(gui::ResourceRegistry::Instance().Library(), "kwppmenu");
  ASSERT_TRUE(menu.IsValid());
  const auto& items = menu.Items();
  // The size is asserted before indexing, since reading past the end of the vector would be
  // undefined.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[3].text, "P&age");
  ASSERT_EQ(items[3].items.size(), 6u);
  EXPECT_TRUE(items[3].items[4].IsSeparator());
  // The separator takes up position 4, so the last command stands at 5.
  EXPECT_EQ(items[3].items[5].id, 26951);
  EXPECT_EQ(items[4].items[1].id, 26954);
  EXPECT_EQ(items[5].items[0].text, "&Cascade");
}

}  // namespace
}  // namespace kwtest
