/*
 * Puts a bitmap button on a small host window and checks its size, the picture shown in each
 * state, and when a click reaches the host's command. SetUp registers three single-colour images,
 * so reading one pixel tells which image was painted. Mouse input is queued in the host's client
 * coordinates and handled by ProcessPending; Shown paints before it reads the pixel. The button
 * finds its command through the first text of its label.
 */
#include "ui/kwBitmapButton.h"

#include "UiTestEnv.h"
#include "platform/gui/Paint.h"
#include "platform/gui/Resources.h"

namespace kwtest {
namespace {

// The same three colours in two byte orders: the images hold ARGB with red in the high colour
// byte, while a COLORREF keeps red in the lowest byte.
constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr gdi::COLORREF kRedRef = 0x0000FF, kGreenRef = 0x00FF00, kBlueRef = 0xFF0000;

class BitmapButtonTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    auto& lib = gui::ResourceRegistry::Instance().Library();
    lib.AddBitmap(Solid("TEST_UP", 24, 12, kRed));
    lib.AddBitmap(Solid("TEST_DOWN", 24, 12, kGreen));
    lib.AddBitmap(Solid("TEST_OFF", 24, 12, kBlue));
    host_ = std::make_unique<gui::Window>(nullptr, gui::WS_POPUP | gui::WS_CAPTION,
                                          gui::Rect::FromXYWH(10, 10, 200, 120));
    host_->RegisterCommand("Pressed", [this] { ++clicks_; });
    // The host owns the button, and button_ only points to it. The button starts at 80 x 40, so
    // the later size of 24 x 12 can only come from the up image.
    button_ = host_->Adopt(
        std::make_unique<kw::kwBitmapButton>(*host_, 300, gui::Rect::FromXYWH(20, 30, 80, 40)));
    button_->SetLabel({"Pressed", "", "", ""});
    host_->Show();
  }
  static gui::ImageResource Solid(const char* name, int w, int h, std::uint32_t c) {
    gui::ImageResource r;
    r.name = name;
    r.width = w;
    r.height = h;
    r.argb.assign(static_cast<size_t>(w * h), c);
    return r;
  }
  // Mouse down and up at points of the host's client area, then everything handled.
  void Press(gui::Point down, gui::Point up) {
    // Each event is handled before the next is queued, so the button has taken the press by the
    // time the release arrives.
    desktop_->QueueMouseDown(*host_, down);
    desktop_->ProcessPending();
    desktop_->QueueMouseUp(*host_, up);
    desktop_->ProcessPending();
  }
  gdi::COLORREF Shown() {
    desktop_->PaintPending();
    // The point (3, 3) is in the button's own coordinates and lies well inside the 24 x 12 image.
    return gui::PixelAt(*button_, {3, 3});
  }
  // Destroyed before desktop_, which is a member of the base class, so the window goes while its
  // desktop still exists.
  std::unique_ptr<gui::Window> host_;
  kw::kwBitmapButton* button_ = nullptr;
  int clicks_ = 0;
};

TEST_F(BitmapButtonTest, TakesTheSizeOfTheUpImage) {
  button_->RegisterBitmaps("TEST_UP", "", "");
  EXPECT_EQ(button_->Size().width, 24);
  EXPECT_EQ(button_->Size().height, 12);
  EXPECT_FALSE(button_->oBmpDown().IsValid());
}

TEST_F(BitmapButtonTest, EachStateShowsItsImageOrTheUpImage) {
  struct Case {
    const char* down;
    const char* disabled;
    int action;  // 0 none, 1 held down, 2 disabled
    gdi::COLORREF expected;
    // What BM_GETSTATE answers: 4 while held down and 8 when disabled, whether or not that state
    // has an image of its own.
    int state;
  };
  const Case kCases[] = {
      {"TEST_DOWN", "TEST_OFF", 0, kRedRef, 0}, {"TEST_DOWN", "TEST_OFF", 1, kGreenRef, 4},
      {"", "TEST_OFF", 1, kRedRef, 4},          {"TEST_DOWN", "TEST_OFF", 2, kBlueRef, 8},
      {"TEST_DOWN", "", 2, kRedRef, 8},
  };
  for (const Case& c : kCases) {
    button_->RegisterBitmaps("TEST_UP", c.down, c.disabled);
    // Undoes the Disable of an earlier case, as one button serves the whole table.
    button_->Enable();
    if (c.action == 1) {
      desktop_->QueueMouseDown(*host_, {25, 35});
      desktop_->ProcessPending();
    } else if (c.action == 2) {
      button_->Disable();
    }
    EXPECT_EQ(Shown(), c.expected) << c.down << "/" << c.disabled << " action " << c.action;
    EXPECT_EQ(desktop_->SendMessage(button_->GetHandle(), gui::BM_GETSTATE), c.state);
    // Releases the button only after the picture and state were read, so that the next case starts
    // from the up state.
    if (c.action == 1) {
      desktop_->QueueMouseUp(*host_, {25, 35});
      desktop_->ProcessPending();
    }
  }
}

TEST_F(BitmapButtonTest, ReleaseOnTheButtonCallsTheOwnersCommand) {
  button_->RegisterBitmaps("TEST_UP", "TEST_DOWN", "TEST_OFF");
  // The button lies at (20, 30) and is 24 x 12.
  struct Case {
    gui::Point up;
    int clicks;
  };
  const Case kCases[] = {
      {{25, 35}, 1},  // inside
      {{44, 42}, 1},  // exactly on the right and bottom edges
      {{45, 35}, 0},  // one past the right edge
      {{25, 43}, 0},  // one below
      {{19, 35}, 0},  // left of the button: far off as an unsigned number
      {{25, 29}, 0},  // above
  };
  for (const Case& c : kCases) {
    // The press is the same in each case and only the release point decides. The far edges still
    // count as inside: 20 + 24 = 44 and 30 + 12 = 42. After each release, on the button or off it,
    // the button must be up again and hold no mouse capture.
    clicks_ = 0;
    Press({25, 35}, c.up);
    EXPECT_EQ(clicks_, c.clicks) << c.up.x << "," << c.up.y;
    EXPECT_EQ(button_->wState(), kw::kwBitmapButton::kUp);
    EXPECT_EQ(desktop_->Capture(), nullptr);
    EXPECT_EQ(Shown(), kRedRef);
  }
}

TEST_F(BitmapButtonTest, DisabledButtonIgnoresPresses) {
  button_->RegisterBitmaps("TEST_UP", "TEST_DOWN", "TEST_OFF");
  button_->Disable();
  Press({25, 35}, {25, 35});
  EXPECT_EQ(clicks_, 0);
  EXPECT_EQ(button_->wState(), kw::kwBitmapButton::kDisabled);
  EXPECT_TRUE(button_->IsEnabled());  // enabled for the system; the button refuses itself
  button_->Enable();
  // One click in total shows that the press made while disabled was dropped and not kept for
  // later.
  Press({25, 35}, {25, 35});
  EXPECT_EQ(clicks_, 1);
}

TEST_F(BitmapButtonTest, LabelWithoutACommandOnlyRepaints) {
  button_->RegisterBitmaps("TEST_UP", "TEST_DOWN", "");
  // No command of this name is registered with the host, so the release must end quietly, with the
  // up image shown again.
  button_->SetLabel({"NoSuchMethod", "", "", ""});
  Press({25, 35}, {25, 35});
  EXPECT_EQ(clicks_, 0);
  EXPECT_EQ(Shown(), kRedRef);
  EXPECT_EQ(desktop_->SendMessage(button_->GetHandle(), gui::BM_SETSTYLE, 1, 1), 0);
}

}  // namespace
}  // namespace kwtest
