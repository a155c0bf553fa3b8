/*
 * Checks how invalid areas turn into pixels: which windows paint, in what order, and how far the
 * drawing reaches. Painter fills itself with one colour and writes its erase and paint messages to
 * a shared Trace, so a test can compare both the order of messages and the resulting pixels. A
 * window has to be shown and the queue run, or ForcePaint called, before its pixels can be read.
 * The remaining tests cover surfaces, snapshots, direct drawing and bitmaps loaded from resources.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Probe.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Paint.h"
#include "platform/gui/Resources.h"

namespace gui {
namespace {

using testing::Trace;

constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);
constexpr gdi::COLORREF kBlue = gdi::RGB(0, 0, 255);

// Fills its whole client area with one colour on every paint and counts the paints.
class Painter : public Window {
 public:
  Painter(Trace& t, std::string name, gdi::COLORREF color)
      : Window(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 100, 80)),
        trace_(t),
        name_(std::move(name)),
        color_(color) {}
  Painter(Trace& t, std::string name, gdi::COLORREF color, Window& parent, Rect r)
      : Window(parent, 1, r, WS_VISIBLE), trace_(t), name_(std::move(name)), color_(color) {}
  // Notes the message before passing it on, so the trace shows the order of arrival. The base
  // class then calls Paint.
  Result Dispatch(Message& m) override {
    if (m.msg == WM_ERASEBKGND) trace_.Add(name_ + ":erase");
    if (m.msg == WM_PAINT) trace_.Add(name_ + ":paint");
    return Window::Dispatch(m);
  }
  void Paint(gdi::DC& dc) override {
    gdi::HBRUSH b = gdi::CreateSolidBrush(color_);
    const Rect c = ClientRect();
    dc.FillRect(gdi::RECT{c.left, c.top, c.right, c.bottom}, b);
    gdi::DeleteObject(b);
  }

 private:
  Trace& trace_;
  std::string name_;

 public:
  // Public so that a test can change the colour between two paints and tell old pixels from new
  // ones.
  gdi::COLORREF color_;
};

TEST(PaintTest, EraseComesBeforePaintAndChildrenPaintAfterTheirParent) {
  ScopedDesktop d;
  Trace t;
  Painter parent(t, "parent", kRed);
  Painter child(t, "child", kBlue, parent, Rect::FromXYWH(10, 10, 20, 20));
  parent.Show();
  d->ProcessPending();
  EXPECT_EQ(t.lines, (std::vector<std::string>{"parent:erase", "parent:paint", "child:erase",
                                               "child:paint"}));
  // Read through the parent, (5, 5) shows its own red, while (15, 15) falls into the child, which
  // covers 10 to 29 both ways.
  EXPECT_EQ(PixelAt(parent, {5, 5}), kRed);
  EXPECT_EQ(PixelAt(parent, {15, 15}), kBlue);  // the child lies on top
  EXPECT_EQ(PixelAt(child, {0, 0}), kBlue);
  t.lines.clear();
  d->ProcessPending();
  EXPECT_TRUE(t.lines.empty()) << "nothing invalid: nothing painted";
}

TEST(PaintTest, DestroyedWindowGivesUpItsSurface) {
  ScopedDesktop d;
  Trace t;
  // Compared as a difference, so surfaces that exist for other reasons do not matter.
  const size_t before = d->SurfaceCount();
  {
    Painter w(t, "w", kRed);
    w.Show();
    d->ProcessPending();
    EXPECT_EQ(d->SurfaceCount(), before + 1);
  }
  EXPECT_EQ(d->SurfaceCount(), before);
}

TEST(PaintTest, PaintIsClippedToTheUpdateRegion) {
  ScopedDesktop d;
  Trace t;
  Painter w(t, "w", kRed);
  w.Show();
  d->ProcessPending();
  // Changing the colour alone invalidates nothing. Pixels outside the two rectangles stay red and
  // show where the clip ended.
  w.color_ = kBlue;
  const Rect a = Rect::FromXYWH(0, 0, 10, 10), b = Rect::FromXYWH(50, 40, 10, 10);
  w.Invalidate(&a, false);
  w.Invalidate(&b, false);
  t.lines.clear();
  // The two separate rectangles are served by a single paint message, as the trace below requires.
  w.ForcePaint();
  EXPECT_EQ(t.lines, (std::vector<std::string>{"w:paint"})) << "no erase was asked for";
  struct Probe {
    Point p;
    gdi::COLORREF c;
  };
  // Right and bottom edges lie outside a rectangle: the first covers 0 to 9, so (9, 9) turns blue
  // and (10, 10) stays red. The second ends before (60, 50) in the same way.
  const Probe kProbes[] = {{{0, 0}, kBlue},   {{9, 9}, kBlue},  {{10, 10}, kRed},
                           {{55, 45}, kBlue}, {{60, 50}, kRed}, {{30, 30}, kRed}};
  for (const Probe& p : kProbes) EXPECT_EQ(PixelAt(w, p.p), p.c) << p.p.x << "," << p.p.y;
}

TEST(PaintTest, ChildIsClippedToItsParent) {
  ScopedDesktop d;
  Trace t;
  Painter parent(t, "parent", kRed);
  // Sticks out of the parent's client area on the right.
  Painter child(t, "child", kBlue, parent, Rect::FromXYWH(90, 10, 40, 20));
  // The child spans x 90 to 129 in a parent 100 wide. Its own x of 5 falls on 95 and is visible,
  // while 15 falls on 105 and is cut off.
  parent.Show();
  d->ProcessPending();
  EXPECT_EQ(PixelAt(parent, {95, 15}), kBlue);
  EXPECT_EQ(PixelAt(child, {5, 5}), kBlue);
  EXPECT_EQ(PixelAt(child, {15, 5}), gdi::CLR_INVALID) << "outside the parent: no pixel";
}

TEST(PaintTest, HiddenWindowsDoNotPaint) {
  ScopedDesktop d;
  Trace t;
  Painter w(t, "w", kRed);
  // Invalid but not shown: the request must not lead to an erase or a paint.
  w.Invalidate();
  d->ProcessPending();
  EXPECT_TRUE(t.lines.empty());
}

TEST(PaintTest, SnapshotWritesAPng) {
  ScopedDesktop d;
  Trace t;
  Painter w(t, "w", kRed);
  w.Show();
  d->ProcessPending();
  const std::string path = ::testing::TempDir() + "gui_snapshot.png";
  ASSERT_TRUE(SaveSnapshot(w, path).ok);
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  // A PNG file starts with one non-text byte followed by these three letters, hence the offset of
  // 1.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::remove(path.c_str());
}

TEST(PaintTest, WindowDcDrawsAtOnceOutsideAPaint) {
  ScopedDesktop d;
  Trace t;
  Painter w(t, "w", kRed);
  w.Show();
  d->ProcessPending();
  {
    // The inner scope ends the window DC before the pixels are read. No invalidation or queue run
    // follows, so the drawing must reach the surface directly.
    WindowDC wdc(w);
    ASSERT_NE(wdc.dc(), nullptr);
    gdi::HBRUSH b = gdi::CreateSolidBrush(kBlue);
    wdc.dc()->FillRect(gdi::RECT{0, 0, 3, 3}, b);
    gdi::DeleteObject(b);
  }
  EXPECT_EQ(PixelAt(w, {1, 1}), kBlue);
  EXPECT_EQ(PixelAt(w, {4, 4}), kRed);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(ImageTest, ResourceImagesBecomeBitmapsAndBadOnesAreRefused) {
  // Added to the shared registry because the loader is given only a handle and has to find the
  // module through it.
  ResourceModule& m = ResourceRegistry::Instance().Add("bitmaps-for-test");
  ImageResource up;
  up.name = "BTN_UP";
  up.width = 2;
  up.height = 1;
  up.argb = {0xFF112233u, 0xFF445566u};
  m.AddBitmap(up);
  ImageResource bad = up;
  bad.name = "BTN_BAD";
  // One pixel for a size of 2 x 1. The loader must refuse it, since copying by size would read
  // past the end.
  bad.argb.resize(1);  // fewer pixels than its size says
  m.AddBitmap(bad);
  gdi::Dib dib;
  ASSERT_TRUE(LoadDibFromResource("btn_up", m.Handle(), &dib));
  EXPECT_EQ(dib.width(), 2);
  EXPECT_EQ(dib.pixel(1, 0), 0xFF445566u);
  EXPECT_FALSE(LoadDibFromResource("BTN_BAD", m.Handle(), &dib));
  EXPECT_FALSE(LoadDibFromResource("", m.Handle(), &dib));
  // The name is good but the handle 0 belongs to no module, so the load fails.
  EXPECT_FALSE(LoadDibFromResource("BTN_UP", 0, &dib));
  EXPECT_EQ(dib.width(), 2) << "a failed load leaves the bitmap as it was";
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(PaintTest, HugeWindowsGetABoundedSurface) {
  ScopedDesktop d;
  Window w(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 10, 10));
  // A square of this size would need 2 to the power of 60 pixels. The window size is limited
  // first, to at most 1 << 20, and the surface separately to 4096 a side.
  w.SetWindowPos(Rect::FromXYWH(0, 0, 1 << 30, 1 << 30));
  EXPECT_LE(w.Size().width, 1 << 20);
  w.Show();
  d->ProcessPending();
  gdi::ImageDC* s = SurfaceOf(w);
  ASSERT_NE(s, nullptr);
  EXPECT_LE(s->width(), 4096);
  EXPECT_LE(s->height(), 4096);
  EXPECT_EQ(PixelAt(w, {5000, 5}), gdi::CLR_INVALID) << "beyond the surface: no pixel";
}

}  // namespace
}  // namespace gui
