/*
 * Tests the preview window's menu, its tool bar and its pictures. The menu tests compare captions
 * and tips with built-in defaults or with the language library, and the page-text test checks the
 * wording without drawing. The drawing tests put the menu on a shown window, let pending messages
 * run, and then read pixels or count how often the close command fired.
 */
#include "ui/KWPPMENU.h"

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"
#include "platform/gui/Paint.h"
#include "platform/gui/Resources.h"
#include "ui/UiResources.h"

namespace kwtest {
namespace {

class PreviewMenuTest : public UiTest {};

TEST_F(PreviewMenuTest, WithoutTheLanguageLibraryTheDefaultsServe) {
  // Done before the menu is constructed, so that its labels are made while no library is loaded.
  kw::FreeLanguageLibrary();
  kw::KWPPMENU menu;
  struct Case {
    int id;
    const char* symbol;
    const char* caption;
    const char* description;
  };
  const Case kCases[] = {
      {kw::kMenuClose, "CloseBtn", "&Close", ""},
      {kw::kMenuExport, "ExportBtn", "&Export", "&Export"},
      {kw::kMenuPage, "_Page", "P&age", "  "},
      {kw::kMenuGoto, "GotoBtn", "&Go to", ""},
      {kw::kMenuZoom, "_Zoom", "&Zoom", "  "},
      {kw::kMenuZoomOut, "ZoomOut", "&Out", ""},
      {kw::kMenuWindow, "Window", "&Window", "  "},
      {kw::kMenuTile, "WindowTile", "&Tile", ""},
  };
  for (const Case& c : kCases) {
    const gui::HyperLabel* l = menu.LabelOf(c.id);
    ASSERT_NE(l, nullptr) << c.id;
    EXPECT_EQ(l->nameSym, c.symbol);
    EXPECT_EQ(l->caption, c.caption);
    EXPECT_EQ(l->description, c.description) << c.id;
  }
  EXPECT_EQ(menu.LabelOf(kw::kMenuCascade)->helpContext, "WindowCascade");
  EXPECT_EQ(menu.AutoUpdatePosition(), 5);
  kw::kwToolBar* bar = menu.PreviewToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->ButtonCount(), 12);  // ten buttons and two separators
  EXPECT_EQ(bar->ButtonStyle(), 1);
  EXPECT_EQ(bar->TipText(kw::kMenuExport), "&Export");
  EXPECT_EQ(bar->TipText(kw::kMenuNext), "");
  // Cascade is a menu item without a button on the bar, and its rectangle is expected to be empty.
  EXPECT_TRUE(bar->ButtonRect(kw::kMenuCascade).IsEmpty());
}

TEST_F(PreviewMenuTest, TextsComeFromTheLanguageLibrary) {
  kw::KWPPMENU menu;
  const std::uintptr_t lang = kw::kwLangDLLHandle();
  ASSERT_NE(lang, 0u);
  // The expected text is loaded with the same number and fallback from the same library, so the
  // test holds whatever language the library contains. Caption and tip have neighbouring numbers,
  // 4079 and 4080.
  EXPECT_EQ(menu.LabelOf(kw::kMenuNext)->caption, gui::LoadResString("&Next", 4079, lang));
  EXPECT_EQ(menu.PreviewToolBar()->TipText(kw::kMenuNext), gui::LoadResString("", 4080, lang));
}

TEST_F(PreviewMenuTest, PageTextFollowsPageAndCount) {
  const std::string page = kw::kwLangString(4099);
  const std::string of = kw::kwLangString(4147);
  // Builds the expected text from the library's own pattern, replacing every XXX by the page and
  // every YYY by the count. Each loop ends because the inserted numbers do not contain the
  // placeholder.
  auto replaced = [&](const std::string& p, const std::string& n) {
    std::string s = of;
    for (size_t at; (at = s.find("XXX")) != std::string::npos;) s.replace(at, 3, p);
    for (size_t at; (at = s.find("YYY")) != std::string::npos;) s.replace(at, 3, n);
    return s;
  };
  // Without a placeholder the helper would return the pattern unchanged, and the "7 of 12" case
  // would no longer show that the page is filled in.
  ASSERT_NE(of.find("XXX"), std::string::npos);
  struct Case {
    rt::Value current;
    std::uint32_t count;
    std::string expected;
  };
  // A numeric page uses the pattern only when the count is not zero, and page 0 without a count
  // gives the bare word. A page given as text is put in parentheses, and the count then makes no
  // difference.
  const Case kCases[] = {
      {rt::Value(int32_t{0}), 0, page},
      {rt::Value(int32_t{7}), 0, page + "7"},
      {rt::Value(int32_t{7}), 12, replaced("7", "12")},
      {rt::Value("3"), 12, page + "(3)"},
      {rt::Value("3"), 0, page + "(3)"},
  };
  kw::kwToolBar bar;
  for (const Case& c : kCases) {
    bar.NPAGECOUNT = c.count;
    bar.CurrentPageNumber(c.current);
    EXPECT_EQ(bar.PageText(), c.expected);
  }
}

class ToolBarDrawTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host_ = std::make_unique<gui::Window>(nullptr, gui::WS_POPUP | gui::WS_CAPTION,
                                          gui::Rect::FromXYWH(0, 0, 700, 300));
    // The command is registered under the symbol of the close item, so a click on that button
    // reaches the counter.
    host_->RegisterCommand("CloseBtn", [this] { ++closes_; });
    menu_ = std::make_unique<kw::KWPPMENU>(host_.get());
    host_->SetMenu(menu_.get());
    host_->Show();
    // Lets the messages from showing the window run, so a test starts with a bar that is already
    // painted.
    desktop_->ProcessPending();
    bar_ = menu_->PreviewToolBar();
  }
  void TearDown() override {
    // The window was given a plain pointer to the menu, so it goes first, while the menu still
    // exists. Left to the destructors, the menu would go first, as the member declared last, and
    // only after the base class had been torn down.
    host_.reset();
    menu_.reset();
    UiTest::TearDown();
  }
  // The rightmost dark pixel of the page-text strip, or -1.
  int TextEnd() {
    int end = -1;
    for (int y = 5; y < 22; ++y)
      for (int x = 250; x < bar_->ClientRect().Width(); ++x) {
        const gdi::COLORREF c = gui::PixelAt(*bar_, {x, y});
        // The low byte of a COLORREF is red and the next is green. Only these two are tested, so
        // dark blue counts as dark while light grey such as 0xC0C0C0 does not.
        if ((c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100) end = std::max(end, x);
      }
    return end;
  }
  std::unique_ptr<gui::Window> host_;
  std::unique_ptr<kw::KWPPMENU> menu_;
  kw::kwToolBar* bar_ = nullptr;
  int closes_ = 0;
};

TEST_F(ToolBarDrawTest, ShorterPageTextLeavesNoTraceOfTheLonger) {
  ASSERT_NE(bar_, nullptr);
  // Page of pages, then a single page number: the blanks after the text cover the rest.
  bar_->NPAGECOUNT = 32000;
  bar_->CurrentPageNumber(rt::Value(int32_t{31999}));
  desktop_->ProcessPending();
  const int longEnd = TextEnd();
  bar_->NPAGECOUNT = 0;
  bar_->CurrentPageNumber(rt::Value(int32_t{2}));
  // Equality here proves that setting the number did not paint at once; the old text is still on
  // the screen.
  EXPECT_EQ(TextEnd(), longEnd);  // drawn only when the posted message arrives
  desktop_->ProcessPending();
  const int shortEnd = TextEnd();
  EXPECT_GT(shortEnd, 250);
  // Leftover pixels of the long text would keep the end near longEnd. The check above it rules out
  // the opposite mistake, a strip with no text, for which TextEnd gives -1.
  EXPECT_LT(shortEnd, longEnd - 20);
}

TEST_F(ToolBarDrawTest, DoubleClicksOnTheToolBarDoNothing) {
  ASSERT_NE(bar_, nullptr);
  const gui::Rect close = bar_->ButtonRect(kw::kMenuClose);
  const gui::Point at{(close.left + close.right) / 2, (close.top + close.bottom) / 2};
  // These messages are sent on their own, with no button press before them, so a count above zero
  // could come only from the double-click handling.
  for (std::uint32_t msg : {gui::WM_LBUTTONDBLCLK, gui::WM_RBUTTONDBLCLK, gui::WM_MBUTTONDBLCLK})
    desktop_->SendMessage(bar_->GetHandle(), msg, 0, gui::MakeLParam(at.x, at.y));
  desktop_->ProcessPending();
  EXPECT_EQ(closes_, 0);
  // A user's double click: its first click counts, the double click itself adds nothing.
  desktop_->QueueDoubleClick(*bar_, at);
  desktop_->ProcessPending();
  EXPECT_EQ(closes_, 1);
  // A later single click must still work, which shows that the double click did not leave the bar
  // stuck.
  desktop_->QueueClick(*bar_, at);
  desktop_->ProcessPending();
  EXPECT_EQ(closes_, 2);
}

TEST_F(PreviewMenuTest, IconsAndPointerArePictures) {
  struct Case {
    gui::Icon icon;
    const char* name;
  };
  const Case kCases[] = {
      {kw::KWPREVIEWICON(), "KWPREVIEWICON"},
      {kw::kwPP_Close(), "KWPP_CLOSE"},
      {kw::kwPP_Print(), "KWPP_PRINT"},
      {kw::KWPP_EXPORT(), "KWPP_EXPORT"},
      {kw::kwPP_FirstPageIcon(), "KWPP_FIRSTPAGEICON"},
      {kw::kwPP_PriorPageIcon(), "KWPP_PRIORPAGEICON"},
      {kw::kwPP_NextPageIcon(), "KWPP_NEXTPAGEICON"},
      {kw::kwPP_LastPageIcon(), "KWPP_LASTPAGEICON"},
      {kw::kwPP_GotoPageIcon(), "KWPP_GOTOPAGEICON"},
      {kw::kwPP_ZmInIcon(), "KWPP_ZMINICON"},
      {kw::kwPP_ZmOutIcon(), "KWPP_ZMOUTICON"},
  };
  for (const Case& c : kCases) {
    // Asserted first because an invalid icon may have no image to look at below.
    ASSERT_TRUE(c.icon.IsValid()) << c.name;
    const gui::ImageResource* img = c.icon.Image();
    EXPECT_EQ(img->width, 32);
    EXPECT_EQ(img->height, 32);
    int opaque = 0;
    // The top byte of each pixel is its alpha, so this counts pixels that are not fully
    // transparent. More than 40 of the 1024 are required, which an empty picture would fail.
    for (std::uint32_t p : img->argb) opaque += (p >> 24) != 0;
    EXPECT_GT(opaque, 40) << c.name;
  }
  // Zoom in and out differ only by the plus's upright.
  EXPECT_NE(kw::kwPP_ZmInIcon().Image()->argb, kw::kwPP_ZmOutIcon().Image()->argb);
  const kw::KWZOOMPOINTER zoom;
  ASSERT_TRUE(zoom.IsValid());
  EXPECT_EQ(zoom.HotSpot().x, 7);
  EXPECT_EQ(zoom.HotSpot().y, 7);
}

}  // namespace
}  // namespace kwtest
