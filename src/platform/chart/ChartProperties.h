// Object kinds and property numbers of the chart library. Chart-kind properties have the form
// 0x02KKPPPP (KK 01 chart, 02 column, 03 X axis, 04 Y axis); general ones 0x000KPPPP.
#pragma once

#include <cstdint>

namespace chart {

// Object kinds for oNew.
inline constexpr int32_t kKindError = 0x20000;
inline constexpr int32_t kKindRoot = 0x30000;
inline constexpr int32_t kKindDefinition = 0x40000;
inline constexpr int32_t kKindFont = 0x50000;
inline constexpr int32_t kKindChart = 0x2010000;
inline constexpr int32_t kKindColumn = 0x2020000;
inline constexpr int32_t kKindAxisX = 0x2030000;
inline constexpr int32_t kKindAxisY = 0x2040000;
inline constexpr int32_t kKindLegend = 0x2050000;

// oCopy mode that makes a chart from a definition object.
inline constexpr int32_t kCopyChartFromDefinition = 11;

// Any object.
inline constexpr int32_t kPropErrorCallback = 0x10301;
inline constexpr int32_t kPropOwner = 0x10401;
inline constexpr int32_t kPropOwnerAddress = 0x10403;
inline constexpr int32_t kPropKind = 0x10001;  // read only

// Error objects.
inline constexpr int32_t kPropErrorSource = 0x20001;
inline constexpr int32_t kPropErrorText = 0x20006;

// Definition objects.
inline constexpr int32_t kPropDefNumber1 = 0x40010;
inline constexpr int32_t kPropDefNumber2 = 0x40020;
inline constexpr int32_t kPropDefStrings = 0x40060;  // text, index 0 upwards

// Font objects.
inline constexpr int32_t kPropFontFace = 0x50001;    // text
inline constexpr int32_t kPropFontHeight = 0x50002;  // pixels
inline constexpr int32_t kPropFontBold = 0x50003;    // 0 or 1
inline constexpr int32_t kPropFontColor = 0x50004;   // 0x00BBGGRR

// Chart.
inline constexpr int32_t kPropRotateSkipper = 0x2010004;
inline constexpr int32_t kPropChartType = 0x201000a;  // kChartBar ... kChartPie
inline constexpr int32_t kPropSkipper = 0x2010064;
inline constexpr int32_t kPropGoTop = 0x201006e;
inline constexpr int32_t kPropGoBottom = 0x2010078;
inline constexpr int32_t kPropDataCleared = 0x20100c8;
inline constexpr int32_t kPropTitle = 0x20100f0;  // text
inline constexpr int32_t kPropColumnCount = 0x2010140;
inline constexpr int32_t kPropRowCount = 0x201014a;
inline constexpr int32_t kPropLegend = 0x2010190;
inline constexpr int32_t kPropLegendVisible = 0x201019a;
inline constexpr int32_t kPropLegendPlace = 0x20101a4;   // kLegendRight ... kLegendBottom
inline constexpr int32_t kPropRightColumns = 0x20101ae;  // bit k: column k + 1 on the right axis
inline constexpr int32_t kPropSeriesColor = 0x20101b8;   // index k: colour of column k + 1
inline constexpr int32_t kPropAxisX = 0x20101f4;
inline constexpr int32_t kPropAxisYLeft = 0x20101fe;
inline constexpr int32_t kPropAxisYRight = 0x2010208;
inline constexpr int32_t kPropDC = 0x20102c6;  // gdi::DC*; index 1: not the printer's
inline constexpr int32_t kPropLeft = 0x2010320;
inline constexpr int32_t kPropTop = 0x201032a;
inline constexpr int32_t kPropRight = 0x2010334;
inline constexpr int32_t kPropBottom = 0x201033e;
inline constexpr int32_t kPropMargin1 = 0x2010348;
inline constexpr int32_t kPropMargin2 = 0x2010352;
inline constexpr int32_t kPropMargin3 = 0x201035c;
inline constexpr int32_t kPropMargin4 = 0x2010366;
inline constexpr int32_t kPropColumn = 0x2010514;  // index n: column n + 1 (read)
inline constexpr int32_t kPropTitleFont = 0x20105e6;
inline constexpr int32_t kPropBackground = 0x2010640;  // 0: white

// Column.
inline constexpr int32_t kPropValueCallback = 0x2020014;
inline constexpr int32_t kPropColumnColor = 0x2020028;
inline constexpr int32_t kPropColumnOnRight = 0x2020032;  // 1: plotted against the right axis
inline constexpr int32_t kPropColumnTitle = 0x2020190;    // text
inline constexpr int32_t kPropColumnTitleFont = 0x20201a4;
inline constexpr int32_t kPropDepth = 0x2020259;

// X axis.
inline constexpr int32_t kPropLabelCallback = 0x203000a;
inline constexpr int32_t kPropXHeaderFont = 0x20300d2;
inline constexpr int32_t kPropXTitleFont = 0x2030136;
inline constexpr int32_t kPropXLabelFont = 0x2030190;
inline constexpr int32_t kPropXAxisTitle = 0x2030258;  // text

// Y axis.
inline constexpr int32_t kPropFormatCallback = 0x204006e;
inline constexpr int32_t kPropMin = 0x2040136;        // address of a double
inline constexpr int32_t kPropMax = 0x2040140;        // address of a double
inline constexpr int32_t kPropStepMajor = 0x204019a;  // address of a double
inline constexpr int32_t kPropStepMinor = 0x20401b8;  // address of a double
inline constexpr int32_t kPropStepMajorColor = 0x20401ae;
inline constexpr int32_t kPropStepMinorColor = 0x20401cc;
inline constexpr int32_t kPropYHeaderFont = 0x20401fe;
inline constexpr int32_t kPropAxisTitle = 0x2040258;  // text
inline constexpr int32_t kPropYTitleFont = 0x2040262;
inline constexpr int32_t kPropYLabelFont = 0x20402bc;

// Chart kinds: bars side by side, lines, bars stacked, areas, a pie of the first series.
inline constexpr int32_t kChartBar = 0;
inline constexpr int32_t kChartLine = 1;
inline constexpr int32_t kChartStacked = 2;
inline constexpr int32_t kChartArea = 3;
inline constexpr int32_t kChartPie = 4;

// Places of the legend.
inline constexpr int32_t kLegendRight = 0;
inline constexpr int32_t kLegendLeft = 1;
inline constexpr int32_t kLegendTop = 2;
inline constexpr int32_t kLegendBottom = 3;

}  // namespace chart
