/*
 * Drives the chart library through its handle calls: objects are created, properties assigned and
 * read, and the finished drawing is judged by its pixels. The fixture gives the object and drawing
 * tests a root and a chart under it, and compares the object count before and after. For the
 * drawing tests the code plays the host: a Host published through gHost holds rows, and the
 * callbacks move its current row and hand out values and labels for it. Reported errors reach the
 * tests through globals filled by a callback. Date texts and module loading are tested without the
 * fixture.
 */
#include "platform/chart/ChartLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/chart/ChartProperties.h"
#include "platform/gdi/ImageDC.h"

namespace {

using namespace chart;

class ChartObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the first oNew, so the comparison in TearDown covers the root and the chart
    // too.
    before_ = ObjectCount();
    root_ = oNew(kKindRoot, 0, 2, 0, "test");
    chart_ = oNew(kKindChart, root_, 1, 0, nullptr);
  }
  void TearDown() override {
    // The chart goes before the root that holds it. Tests leave columns undeleted, so the count
    // balances only if these two calls also remove the columns and axes below them.
    oDel(chart_);
    oDel(root_);
    EXPECT_EQ(ObjectCount(), before_);  // nothing a chart made outlives it
  }
  size_t before_ = 0;
  Handle root_ = 0, chart_ = 0;
};

TEST_F(ChartObjects, NumbersTextsAndDoublesReadBackAsWritten) {
  // The test did not create this axis: the chart holds it and hands out its handle as a property
  // value, hence the cast.
  const Handle axis = static_cast<Handle>(oAccess(chart_, kPropAxisYLeft, 0));
  ASSERT_NE(axis, 0u);
  EXPECT_EQ(oAccess(axis, kPropKind, 0), kKindAxisY);

  struct Case {
    int32_t prop;
    PropValue value;
    int32_t index;
  };
  // The last entry uses a negative number at index 7, so both the sign and the index have to
  // survive the round trip.
  const Case numbers[] = {{kPropLeft, 10, 0},
                          {kPropRowCount, 65535, 0},
                          {kPropRotateSkipper, 1, 0},
                          {kPropDefNumber1, -3, 7}};
  for (const Case& c : numbers) {
    EXPECT_EQ(oAssign(chart_, c.prop, c.value, c.index), 1);
    EXPECT_EQ(oAccess(chart_, c.prop, c.index), c.value) << std::hex << c.prop;
  }

  std::string title = "Sales";
  // Texts and doubles travel as addresses packed into a PropValue, when written and when read
  // back.
  ASSERT_EQ(oAssign(axis, kPropAxisTitle, reinterpret_cast<PropValue>(title.c_str()), 0), 1);
  title = "changed";  // the library keeps its own copy
  EXPECT_STREQ(reinterpret_cast<const char*>(oAccess(axis, kPropAxisTitle, 0)), "Sales");

  double v = 12.5;
  ASSERT_EQ(oAssign(axis, kPropMax, reinterpret_cast<PropValue>(&v), 0), 1);
  // Overwriting the source shows that 12.5 comes back from a copy and not through the address
  // passed in.
  v = 0;
  double back = 0;
  std::memcpy(&back, reinterpret_cast<const void*>(oAccess(axis, kPropMax, 0)), sizeof back);
  EXPECT_EQ(back, 12.5);
  // An unset double reads as a null address, not as the address of 0.0, so a reader must test for
  // 0 before following it.
  EXPECT_EQ(oAccess(axis, kPropMin, 0), 0);  // never set
}

TEST_F(ChartObjects, HeldObjectsAreReadOnlyAndColumnsAreNumberedInOrder) {
  const PropValue axis = oAccess(chart_, kPropAxisX, 0);
  // The refusal shows twice: in the result 0 and in the axis handle that stays the same.
  EXPECT_EQ(oAssign(chart_, kPropAxisX, 99, 0), 0);
  EXPECT_EQ(oAccess(chart_, kPropAxisX, 0), axis);

  const Handle c1 = oNew(kKindColumn, chart_, 1, 0, nullptr);
  const Handle c2 = oNew(kKindColumn, chart_, 1, 0, nullptr);
  EXPECT_EQ(oAccess(chart_, kPropColumn, 0), static_cast<PropValue>(c1));
  EXPECT_EQ(oAccess(chart_, kPropColumn, 1), static_cast<PropValue>(c2));
  // An index past either end answers 0, so a caller can walk the columns until it gets 0.
  EXPECT_EQ(oAccess(chart_, kPropColumn, 2), 0);
  EXPECT_EQ(oAccess(chart_, kPropColumn, -1), 0);
  ASSERT_EQ(oDel(c1), 1);
  // Deleting the first column closes the gap: c2 moves from index 1 to index 0.
  EXPECT_EQ(oAccess(chart_, kPropColumn, 0), static_cast<PropValue>(c2));
  EXPECT_EQ(oDel(c1), 0);  // gone
  EXPECT_EQ(oAccess(c1, kPropDepth, 0), 0);
}

// The error callback is a plain function that gets nothing but a handle, so it leaves its findings
// in these globals.
int32_t gErrors = 0;
std::string gLastError;
Handle gLastSource = 0;
int32_t RecordError(Handle err) {
  ++gErrors;
  // The error is itself an object, read with oAccess like the others. Its text is copied into a
  // string here, so the test does not depend on the error object later.
  gLastError = reinterpret_cast<const char*>(oAccess(err, kPropErrorText, 0));
  gLastSource = static_cast<Handle>(oAccess(err, kPropErrorSource, 0));
  return 1;
}

TEST_F(ChartObjects, FailuresReachTheNearestErrorCallback) {
  oAssign(root_, kPropErrorCallback, ToProp(&RecordError), 0);
  // The globals outlive a single test, so counting starts afresh here.
  gErrors = 0;
  // A column needs a chart; the root reports it.
  EXPECT_EQ(oNew(kKindColumn, root_, 1, 0, nullptr), 0u);
  EXPECT_EQ(gErrors, 1);
  // Drawing without a device context: reported from the chart, found through its parent.
  EXPECT_EQ(bStabilize(chart_, 1), 0);
  EXPECT_EQ(gErrors, 2);
  EXPECT_EQ(gLastSource, chart_);
  EXPECT_NE(gLastError.find("device context"), std::string::npos);
}

TEST(ChartDates, TextsBecomeDayNumbers) {
  struct Case {
    const char* text;
    int32_t ok;
    double value;
  };
  // A text is fourteen digits, from the year down to the seconds. Midnight gives the whole Julian
  // day number, 2451944 for 3 February 2001, and twelve hours add 0.5.
  const Case cases[] = {
      {"20010203000000", 1, 2451944.0}, {"20010203120000", 1, 2451944.5},
      {"20001301000000", 0, -1},  // month 13
      {"2001020300000", 0, -1},   // too short
      {"2001x203000000", 0, -1},
  };
  for (const Case& c : cases) {
    // Starting at -1 lets the failing cases also prove that a bad text leaves the slot untouched.
    double slot = -1;
    EXPECT_EQ(bDateTime2Value(&slot, c.text), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(slot, c.value) << c.text;
  }
  EXPECT_EQ(bDateTime2Value(nullptr, "20010203000000"), 0);
}

TEST(ChartModules, ObjectModuleIsThereOnceGraphicsIsLoaded) {
  EXPECT_EQ(FindLoadedModule(kObjectModule), 0);
  const ModuleHandle g = LoadModule(kGraphicsModule);
  ASSERT_NE(g, 0);
  const ModuleHandle o = FindLoadedModule(kObjectModule);
  ASSERT_NE(o, 0);
  EXPECT_NE(ModuleProc(o, "oNew"), nullptr);
  EXPECT_NE(ModuleProc(g, "bStabilize"), nullptr);
  // Each function is found only in its own module: the graphics module does not pass on oNew from
  // the object module it brought in.
  EXPECT_EQ(ModuleProc(g, "oNew"), nullptr);
  // The handle o came from a lookup and is not released; releasing g alone must make the object
  // module disappear as well.
  ReleaseModule(g);
  EXPECT_EQ(FindLoadedModule(kObjectModule), 0);
  SetModuleAvailable(kGraphicsModule, false);
  EXPECT_EQ(LoadModule(kGraphicsModule), 0);
  // The setting is not tied to an object in this test, so it is put back for tests that run later.
  SetModuleAvailable(kGraphicsModule, true);
}

// A host of three rows with one value per row and column, navigated by the callbacks.
struct Host {
  std::vector<std::vector<double>> rows;  // [row][column]
  // A handle's position here is its column index into each row, so handles must be added in column
  // order.
  std::vector<Handle> columns;
  int32_t current = 0;
  double buffer[4] = {};
  std::string label;
};
// Callbacks get no host argument and find it here. The Host is a local of the test, so the pointer
// is set before drawing and cleared at the end.
Host* gHost = nullptr;

int32_t HostTop(Handle) {
  gHost->current = 0;
  return 0;
}
// Moves by n rows but stops at the first or last one, and returns the distance really moved. With
// three rows, current 2 and n 1, the target stays 2 and the result is 0. There must be at least
// one row, as std::clamp needs a lower bound not above the upper one.
int16_t HostSkip(Handle, int16_t n) {
  const int32_t target =
      std::clamp<int32_t>(gHost->current + n, 0, static_cast<int32_t>(gHost->rows.size()) - 1);
  const int16_t moved = static_cast<int16_t>(target - gHost->current);
  gHost->current = target;
  return moved;
}
// The value is put into a buffer inside the host, so the pointer outlives the call, but the next
// call overwrites it.
const double* HostValue(Handle column) {
  for (size_t k = 0; k < gHost->columns.size(); ++k)
    if (gHost->columns[k] == column) gHost->buffer[0] = gHost->rows[gHost->current][k];
  return gHost->buffer;
}
// The text is kept in the host so that the returned pointer stays good until the next call. Row 0
// is labelled R1.
const char* HostLabel(Handle) {
  gHost->label = "R" + std::to_string(gHost->current + 1);
  return gHost->label.c_str();
}

TEST_F(ChartObjects, BarsStandWhereTheValuesSay) {
  Host host;
  // The first two rows hold the same values with the columns swapped, so equal values can be
  // compared across columns.
  host.rows = {{10, 5}, {5, 10}, {0, 2}};
  gHost = &host;
  for (int k = 0; k < 2; ++k) {
    const Handle c = oNew(kKindColumn, chart_, 1, 0, nullptr);
    oAssign(c, kPropValueCallback, ToProp(&HostValue), 0);
    host.columns.push_back(c);
  }
  oAssign(chart_, kPropGoTop, ToProp(&HostTop), 0);
  oAssign(chart_, kPropSkipper, ToProp(&HostSkip), 0);
  oAssign(static_cast<Handle>(oAccess(chart_, kPropAxisX, 0)), kPropLabelCallback,
          ToProp(&HostLabel), 0);
  // Without a legend, the scan below cannot mistake a legend swatch for a bar.
  oAssign(chart_, kPropLegendVisible, 0, 0);
  // A fixed scale from 0 to 10 keeps the expected heights independent of automatic scaling.
  double min = 0, max = 10, step = 5;
  const Handle axis = static_cast<Handle>(oAccess(chart_, kPropAxisYLeft, 0));
  oAssign(axis, kPropMin, reinterpret_cast<PropValue>(&min), 0);
  oAssign(axis, kPropMax, reinterpret_cast<PropValue>(&max), 0);
  oAssign(axis, kPropStepMajor, reinterpret_cast<PropValue>(&step), 0);

  auto dc = gdi::ImageDC::Create(400, 300);
  oAssign(chart_, kPropDC, reinterpret_cast<PropValue>(dc.get()), 1);
  oAssign(chart_, kPropLeft, 0, 0);
  oAssign(chart_, kPropTop, 0, 0);
  oAssign(chart_, kPropRight, 400, 0);
  oAssign(chart_, kPropBottom, 300, 0);
  oAssign(chart_, kPropColumnCount, 2, 0);
  oAssign(chart_, kPropRowCount, 3, 0);
  ASSERT_EQ(bStabilize(chart_, 1), 1);

  const auto color0 = static_cast<gdi::COLORREF>(oAccess(host.columns[0], kPropColumnColor, 0));
  const auto color1 = static_cast<gdi::COLORREF>(oAccess(host.columns[1], kPropColumnColor, 0));
  ASSERT_NE(color0, color1);
  // Find each bar's x by scanning a row just above the axis, then measure its height.
  auto barTop = [&](gdi::COLORREF color, int nth) {
    int seen = 0;
    // Low enough in the 300-pixel image for even the bar of value 2 to cross this row.
    const int probeY = 270;
    for (int x = 0; x < 400; ++x) {
      if (dc->GetPixel(x, probeY) != color) continue;
      // An unwanted bar is walked to its right edge, so that its remaining pixels are not counted
      // as further bars.
      if (seen++ != nth) {
        while (x < 400 && dc->GetPixel(x, probeY) == color) ++x;
        continue;
      }
      // Climbs two pixels inside the left edge while the pixel above still has the bar's colour. A
      // smaller y means a taller bar.
      const int cx = x + 2;
      int y = probeY;
      while (y > 0 && dc->GetPixel(cx, y - 1) == color) --y;
      return y;
    }
    return -1;
  };
  // The letter stands for the column and the number for the value. The nth run of a colour belongs
  // to row n, counted from 0.
  const int a10 = barTop(color0, 0), a5 = barTop(color0, 1);
  const int b5 = barTop(color1, 0), b10 = barTop(color1, 1), b2 = barTop(color1, 2);
  ASSERT_GT(a10, 0);
  ASSERT_GT(a5, 0);
  ASSERT_GT(b2, 0);
  EXPECT_NEAR(a10, b10, 1);  // equal values, equal heights
  EXPECT_NEAR(a5, b5, 1);
  EXPECT_LT(a10, a5);  // taller bar: higher top
  EXPECT_LT(a5, b2);
  EXPECT_EQ(barTop(color0, 2), -1);  // the value 0 draws no bar
  gHost = nullptr;
}

TEST_F(ChartObjects, LineRisesWithTheValues) {
  Host host;
  host.rows = {{0}, {10}};
  gHost = &host;
  const Handle c = oNew(kKindColumn, chart_, 1, 0, nullptr);
  oAssign(c, kPropValueCallback, ToProp(&HostValue), 0);
  host.columns.push_back(c);
  oAssign(chart_, kPropGoTop, ToProp(&HostTop), 0);
  oAssign(chart_, kPropSkipper, ToProp(&HostSkip), 0);
  oAssign(chart_, kPropChartType, kChartLine, 0);
  auto dc = gdi::ImageDC::Create(200, 200);
  oAssign(chart_, kPropDC, reinterpret_cast<PropValue>(dc.get()), 0);
  oAssign(chart_, kPropRight, 200, 0);
  oAssign(chart_, kPropBottom, 200, 0);
  oAssign(chart_, kPropColumnCount, 1, 0);
  oAssign(chart_, kPropRowCount, 2, 0);
  ASSERT_EQ(bStabilize(chart_, 1), 1);
  const auto color = static_cast<gdi::COLORREF>(oAccess(c, kPropColumnColor, 0));
  // The mean row of the line's pixels in each half: the right half lies higher.
  auto meanY = [&](int x0, int x1) {
    long sum = 0, n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < 200; ++y)
        if (dc->GetPixel(x, y) == color) sum += y, ++n;
    // With no pixel of that colour the answer is -1, which the assertions on both halves turn into
    // a failure.
    return n ? static_cast<double>(sum) / n : -1.0;
  };
  const double left = meanY(0, 100), right = meanY(100, 200);
  ASSERT_GT(left, 0);
  ASSERT_GT(right, 0);
  // Rows count downwards, so the higher half has the smaller mean. The margin of 40 out of 200
  // rows rules out a flat or barely rising line.
  EXPECT_LT(right + 40, left);
  gHost = nullptr;
}

}  // namespace
