/*
 * Exercises a cache that holds at most one pen and one brush, together with the values they were
 * requested with. A create call returns a handle only when it made a new object; null means either
 * that the cached one matched or that creation failed, so the tests also look at the cache fields
 * and the device context. Replaced objects must be deleted, which is checked by comparing the live
 * GDI object count with the count taken at set-up.
 */
#include "objects/GDIObjectCache.h"

#include <gtest/gtest.h>

#include "ObjectsTestSupport.h"
#include "platform/gdi/DC.h"

namespace {

using kw::ObjColor;

TEST(DRGB, TakesTheLowByteOfEachComponent) {
  struct Case {
    int r, g, b;
    gdi::COLORREF expected;
  };
  // Red sits in the lowest byte of a COLORREF and blue in the third. In the last row 257 keeps 1,
  // 514 keeps 2 and -1 keeps 255, which gives 0xFF0201.
  const Case kCases[] = {
      {0, 0, 0, 0x000000},
      {255, 0, 0, 0x0000FF},
      {0, 255, 0, 0x00FF00},
      {0, 0, 255, 0xFF0000},
      {256 + 1, 512 + 2, -1, 0xFF0201},
  };
  for (const Case& c : kCases) EXPECT_EQ(kw::DRGB(c.r, c.g, c.b), c.expected) << c.r;
}

class CacheTest : public ::testing::Test {
 protected:
  objtest::LogDC dc;
  std::unique_ptr<kw::GDIObjectCache> cache = kw::CreateGDICash();
  // Members initialise in declaration order, so this baseline is taken after the context and the
  // cache exist; the tests then count only the pens and brushes they add.
  size_t live = gdi::LiveObjectCount();
};

TEST_F(CacheTest, FirstRequestCreatesEqualRequestReusesWithoutSelecting) {
  gdi::HPEN first = kw::kwCreatePen(dc, cache.get(), 0, 0, ObjColor{0, 0, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_PEN), first);
  dc.SelectObject(gdi::GetStockObject(gdi::NULL_PEN));
  // Null here means a match, not an error; a caller must then select the cached pen itself if
  // something else was selected meanwhile.
  EXPECT_FALSE(kw::kwCreatePen(dc, cache.get(), 0, 0, ObjColor{0, 0, 0}));
  // A reuse selects nothing: the stock pen stays until the cached pen is selected again.
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_PEN), gdi::GetStockObject(gdi::NULL_PEN));
  kw::SelectCachedPen(dc, cache.get());
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_PEN), first);
  EXPECT_EQ(gdi::LiveObjectCount(), live + 1);
}

TEST_F(CacheTest, PenWidthRuleAndCachedWidth) {
  struct Case {
    int style, width, deviceWidth;
  };
  // Width 1 reaches the device as 0 for the dash and null styles but stays 1 for solid, while the
  // 0, 2 and 3 rows pass through unchanged.
  const Case kCases[] = {
      {gdi::PS_SOLID, 1, 1}, {gdi::PS_SOLID, 0, 0}, {gdi::PS_DASH, 1, 0},
      {gdi::PS_DOT, 2, 2},   {gdi::PS_NULL, 1, 0},  {gdi::PS_INSIDEFRAME, 3, 3},
  };
  for (const Case& c : kCases) {
    gdi::HPEN h = kw::kwCreatePen(dc, cache.get(), c.style, c.width, ObjColor{1, 2, 3});
    ASSERT_TRUE(h) << c.style;
    gdi::LOGPEN lp;
    ASSERT_TRUE(gdi::GetObject(h, &lp));
    EXPECT_EQ(lp.lopnWidth.x, c.deviceWidth) << c.style << "/" << c.width;
    EXPECT_EQ(lp.lopnColor, gdi::RGB(1, 2, 3));
    EXPECT_EQ(cache->penWidth, c.width);
    // The pen is cached with the width asked for, so the same request reuses it.
    EXPECT_FALSE(kw::kwCreatePen(dc, cache.get(), c.style, c.width, ObjColor{1, 2, 3}));
  }
  // Six different pens were created in turn, yet only one is alive, because each new pen replaces
  // and deletes the one before.
  EXPECT_EQ(gdi::LiveObjectCount(), live + 1);
}

TEST_F(CacheTest, ComponentAbove255NeverMatchesAndDrawsWithItsLowByte) {
  // 300 is 256 + 44, so the pen is drawn with red 44, but an identical second request still
  // creates a new object instead of reusing the first.
  const ObjColor c{300, 0, 0};
  gdi::HPEN h = kw::kwCreatePen(dc, cache.get(), 0, 1, c);
  gdi::LOGPEN lp;
  ASSERT_TRUE(gdi::GetObject(h, &lp));
  EXPECT_EQ(lp.lopnColor, gdi::RGB(44, 0, 0));
  EXPECT_TRUE(kw::kwCreatePen(dc, cache.get(), 0, 1, c));
  EXPECT_TRUE(kw::kwCreateBrush(dc, cache.get(), -1, c));
  EXPECT_TRUE(kw::kwCreateBrush(dc, cache.get(), -1, c));
  EXPECT_EQ(gdi::LiveObjectCount(), live + 2);
}

TEST_F(CacheTest, BrushStyleCodes) {
  struct Case {
    int code;
    std::uint32_t style;
    int hatch;
  };
  // Code -2 gives a null brush and -1 a solid one; codes from 0 up are themselves the hatch index,
  // so 3 gives BS_HATCHED with hatch 3.
  const Case kCases[] = {
      {-2, gdi::BS_NULL, 0},   {-1, gdi::BS_SOLID, 0},  {0, gdi::BS_HATCHED, 0},
      {3, gdi::BS_HATCHED, 3}, {5, gdi::BS_HATCHED, 5},
  };
  for (const Case& c : kCases) {
    gdi::HBRUSH h = kw::kwCreateBrush(dc, cache.get(), c.code, ObjColor{9, 8, 7});
    ASSERT_TRUE(h) << c.code;
    gdi::LOGBRUSH lb;
    ASSERT_TRUE(gdi::GetObject(h, &lb));
    EXPECT_EQ(lb.lbStyle, c.style) << c.code;
    EXPECT_EQ(lb.lbHatch, c.hatch) << c.code;
    if (c.code != -2) {
      EXPECT_EQ(lb.lbColor, gdi::RGB(9, 8, 7));
    }
    EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_BRUSH), h);
  }
}

TEST_F(CacheTest, FailedBrushLeavesNoCachedBrushSoTheNextRequestCreatesAgain) {
  gdi::HBRUSH bad = kw::kwCreateBrush(dc, cache.get(), 9, ObjColor{});
  EXPECT_FALSE(bad);
  // The null handle alone could also mean reuse; the empty cache field shows it was a failure.
  EXPECT_FALSE(cache->brush);
  EXPECT_FALSE(kw::kwCreateBrush(dc, cache.get(), 9, ObjColor{}));
  EXPECT_TRUE(kw::kwCreateBrush(dc, cache.get(), -1, ObjColor{}));
}

// A pen or brush that cannot be made leaves the cached one and the selection as they were.
TEST_F(CacheTest, FailedCreationKeepsTheCacheAndTheSelection) {
  gdi::HPEN pen = kw::kwCreatePen(dc, cache.get(), 0, 1, ObjColor{1, 2, 3});
  gdi::HBRUSH brush = kw::kwCreateBrush(dc, cache.get(), -1, ObjColor{4, 5, 6});
  ASSERT_TRUE(pen);
  ASSERT_TRUE(brush);
  EXPECT_FALSE(kw::kwCreatePen(dc, cache.get(), 99, 1, ObjColor{}));
  EXPECT_FALSE(kw::kwCreateBrush(dc, cache.get(), 9, ObjColor{}));
  EXPECT_EQ(cache->pen, pen);
  EXPECT_EQ(cache->brush, brush);
  // The stored request values must survive along with the handles: had the failed style 99 been
  // recorded, the old pen would be taken as a match for it.
  EXPECT_EQ(cache->penStyle, 0);
  EXPECT_EQ(cache->brushStyle, -1);
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_PEN), pen);
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_BRUSH), brush);
  // The same request as the cached one still reuses it.
  EXPECT_FALSE(kw::kwCreatePen(dc, cache.get(), 0, 1, ObjColor{1, 2, 3}));
}

// Two equal requests give two distinct handles, and nothing else tracks them, so the caller has to
// delete both.
TEST_F(CacheTest, WithoutACacheEveryRequestCreatesAndTheCallerOwnsIt) {
  gdi::HPEN a = kw::kwCreatePen(dc, nullptr, 0, 1, ObjColor{});
  gdi::HPEN b = kw::kwCreatePen(dc, nullptr, 0, 1, ObjColor{});
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(gdi::DeleteObject(a));
  EXPECT_TRUE(gdi::DeleteObject(b));
  kw::SelectCachedPen(dc, nullptr);
  kw::SelectCachedBrush(dc, nullptr);
}

TEST_F(CacheTest, ResetSelectsStockObjectsIntoTheContextsThatAreSetAndEmptiesTheCache) {
  objtest::LogDC printer;
  kw::kwCreatePen(dc, cache.get(), 1, 1, ObjColor{1, 1, 1});
  kw::kwCreateBrush(dc, cache.get(), -1, ObjColor{1, 1, 1});
  cache->textColor = {1, 2, 3};
  EXPECT_EQ(gdi::LiveObjectCount(), live + 2);
  // Only the first context is set; the reset has to skip the two null ones.
  kw::FixedDrawDevice device(&dc, nullptr, nullptr);
  EXPECT_TRUE(kw::ResetGDICache(&device, cache.get()));
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_PEN), gdi::GetStockObject(gdi::BLACK_PEN));
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_BRUSH), gdi::GetStockObject(gdi::WHITE_BRUSH));
  EXPECT_EQ(dc.GetCurrentObject(gdi::OBJ_FONT), gdi::GetStockObject(gdi::SYSTEM_FONT));
  // Stock objects are selected before the deletion because GDI objects should not be deleted while
  // a context still has them selected.
  EXPECT_EQ(gdi::LiveObjectCount(), live);
  EXPECT_FALSE(cache->pen);
  EXPECT_FALSE(cache->brush);
  EXPECT_EQ(cache->textColor[2], 0);
  // The pen was requested with style 1 and the text colour set to nonzero values, so these zeros
  // prove that the fields were cleared along with the handles.
  EXPECT_EQ(cache->penStyle, 0);
  EXPECT_TRUE(kw::ResetGDICache(&device, nullptr));
  // After the reset the first request creates again.
  EXPECT_TRUE(kw::kwCreatePen(dc, cache.get(), 1, 1, ObjColor{1, 1, 1}));
}

TEST_F(CacheTest, FreeDeletesWhatTheCacheHolds) {
  kw::kwCreatePen(dc, cache.get(), 0, 1, ObjColor{});
  kw::kwCreateBrush(dc, cache.get(), -1, ObjColor{});
  EXPECT_EQ(gdi::LiveObjectCount(), live + 2);
  // Ownership moves into the call, so the fixture's pointer is empty afterwards and the cache must
  // not be used again.
  kw::FreeGDICash(std::move(cache));
  EXPECT_EQ(gdi::LiveObjectCount(), live);
  kw::FreeGDICash(nullptr);
}

}  // namespace
