// The replay of page records into an export receiver: which call each record gives, with what
// arguments, which answers stop the page, text conversion, and errors raised by the receiver.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "engine/ExportReplay.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/MetafileDC.h"

namespace kw {
namespace {

// A receiver that logs its calls as text and answers `answer` to the used ones.
class LogReceiver : public xp::ExportReceiver {
 public:
  // One entry per call in the order received, the name followed by its arguments, so a test can
  // compare the whole sequence at once.
  std::vector<std::string> calls;
  // Read by the text, shape and polygon calls alone; StretchDIB has an answer of its own.
  bool answer = true;
  // Makes ExtTextOut raise before it logs, so a failed text call leaves no entry in `calls`.
  bool failInText = false;

  void MoveTo(int32_t x, int32_t y) override { Log("MoveTo", {x, y}); }
  void LineTo(int32_t x, int32_t y) override { Log("LineTo", {x, y}); }
  void SetPen(gdi::HGDIOBJ h) override { Log("SetPen", {int64_t(h.value)}); }
  void SetBrush(gdi::HGDIOBJ h) override { Log("SetBrush", {int64_t(h.value)}); }
  // The handle is left out of the entry, so expectations need not know which value the replay gave
  // the font.
  void SetFont(gdi::HGDIOBJ) override { Log("SetFont", {}); }
  void SetTextColor(uint32_t c) override { Log("SetTextColor", {c}); }
  void SetAlignment(uint32_t a) override { Log("SetAlignment", {a}); }
  void TextStart(int32_t l, int32_t t, int32_t w, int32_t h) override {
    Log("TextStart", {l, t, w, h});
  }
  bool TextEnd(gdi::DC&) override {
    Log("TextEnd", {});
    return answer;
  }
  // The order is top before left, the reverse of MoveTo, and the log keeps that order.
  bool ExtTextOut(gdi::DC&, int32_t top, int32_t left, const std::string& text) override {
    if (failInText) rt::RaiseFatal(rt::MakeError(rt::EG_UNSUPPORTED, "ExtTextOut", "no font"));
    Log("ExtTextOut " + text, {top, left});
    return answer;
  }
  bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool rounded) override {
    Log("Rectangle", {l, t, r, b, rounded});
    return answer;
  }
  bool Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override {
    Log("Ellipse", {l, t, r, b});
    return answer;
  }
  // Logs the point count alone; the point data is not looked at.
  bool Polygon(uint32_t n, const uint8_t*) override {
    Log("Polygon", {n});
    return answer;
  }
  bool StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t, const uint8_t*,
                  uint32_t) override {
    Log("StretchDIB", {x, y, w, h});
    // A fixed false, whatever `answer` says, so the bitmap tests show that the replay goes on even
    // when this call refuses.
    return false;
  }

 private:
  // 64-bit arguments hold both negative coordinates and full unsigned colours without change:
  // 0x800000FF is logged as 2147483903, not as a negative number. A bool is logged as 0 or 1.
  void Log(const std::string& name, std::vector<int64_t> args) {
    std::string s = name;
    for (int64_t a : args) {
      s += ' ';
      s += std::to_string(a);
    }
    calls.push_back(s);
  }
};

// A record of `type` with the given 32-bit parameters after iType and nSize.
std::vector<uint8_t> Record(uint32_t type, std::vector<uint32_t> params) {
  // Two header words come before the parameters, so {10, 20} makes 16 bytes: type at 0, size 16 at
  // 4, the parameters at 8 and 12.
  std::vector<uint8_t> b((2 + params.size()) * 4);
  const uint32_t size = static_cast<uint32_t>(b.size());
  std::memcpy(b.data(), &type, 4);
  std::memcpy(b.data() + 4, &size, 4);
  for (size_t i = 0; i < params.size(); ++i) std::memcpy(b.data() + 8 + 4 * i, &params[i], 4);
  return b;
}

// Puts the byte count of the data before the words, as a comment record has it: {0xFFFE, 2} gives
// a count of 8 in a record of 20 bytes.
std::vector<uint8_t> Comment(std::vector<uint32_t> words) {
  std::vector<uint32_t> p = {static_cast<uint32_t>(words.size() * 4)};
  p.insert(p.end(), words.begin(), words.end());
  return Record(gdi::EMR_GDICOMMENT, p);
}

// What a single callback call needs. `dc` is made from `printer`, so `printer` must stay declared
// before it.
struct Replay {
  std::unique_ptr<gdi::DC> printer = gdi::CreateInfoDC(96, 1000, 1000);
  std::unique_ptr<gdi::DC> dc = gdi::CreateCompatibleDC(*printer);
  // Four slots, matching the count of 4 that Step passes on; the emptySlot case picks index 3, the
  // highest below that count.
  gdi::HandleTable table{4};
  LogReceiver receiver;

  // Calls the callback directly, without ReplayPage, so a case sees the answer for exactly one
  // record: 1 goes on with the page, 0 stops it.
  int Step(const std::vector<uint8_t>& bytes) {
    return kwMFExportCallback(dc.get(), table, gdi::MetaRecord(bytes.data(), bytes.size()), 4,
                              receiver);
  }
};

struct CallCase {
  const char* name;
  std::vector<uint8_t> record;
  bool receiverAnswer;
  int step;  // what the callback answers
  std::vector<std::string> calls;
};

class ReplayCallTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(ReplayCallTest, EachRecordGivesItsCall) {
  const CallCase& c = GetParam();
  Replay r;
  r.receiver.answer = c.receiverAnswer;
  EXPECT_EQ(r.Step(c.record), c.step);
  EXPECT_EQ(r.receiver.calls, c.calls);
}

// The polygon cases differ in their count: 2 is backed by two points of two words each, while 1000
// is backed by one point, so that record stops the page before the receiver sees it. The start
// comment carries alignment, left, top, width and height after its mark; cut short after the
// alignment, it gives no call and the page goes on. The high bit in a selected handle marks a
// stock object instead of a table slot.
const CallCase kCalls[] = {
    {"moveTo", Record(gdi::EMR_MOVETOEX, {10, 20}), true, 1, {"MoveTo 10 20"}},
    {"lineTo", Record(gdi::EMR_LINETO, {110, 20}), true, 1, {"LineTo 110 20"}},
    {"polyline16", Record(gdi::EMR_POLYLINE16, {0, 0, 9, 9, 1, 0}), true, 1, {}},
    {"textColor",
     Record(gdi::EMR_SETTEXTCOLOR, {0x800000FF}),
     true,
     1,
     {"SetTextColor 2147483903"}},
    {"stockBrush",
     Record(gdi::EMR_SELECTOBJECT, {0x80000000u | gdi::NULL_BRUSH}),
     true,
     1,
     {"SetBrush " + std::to_string(gdi::GetStockObject(gdi::NULL_BRUSH).value)}},
    {"emptySlot", Record(gdi::EMR_SELECTOBJECT, {3}), true, 1, {}},
    {"textStartIgnoresAnswers",
     Comment({0xFFFE, 2, 5, 6, 70, 80}),
     false,
     1,
     {"SetAlignment 2", "TextStart 5 6 70 80"}},
    {"textEndStops", Comment({0xFFFF, 0, 0, 0, 0, 0}), false, 0, {"TextEnd"}},
    {"textEndGoesOn", Comment({0xFFFF, 0, 0, 0, 0, 0}), true, 1, {"TextEnd"}},
    {"otherComment", Comment({0x1234, 1, 2, 3, 4, 5}), true, 1, {}},
    {"shortStartComment", Comment({0xFFFE, 2}), true, 1, {}},
    {"rectangleIsNeverRounded",
     Record(gdi::EMR_RECTANGLE, {1, 2, 30, 40}),
     true,
     1,
     {"Rectangle 1 2 30 40 0"}},
    {"rectangleStops",
     Record(gdi::EMR_RECTANGLE, {1, 2, 30, 40}),
     false,
     0,
     {"Rectangle 1 2 30 40 0"}},
    {"ellipse", Record(gdi::EMR_ELLIPSE, {0, 0, 8, 9}), true, 1, {"Ellipse 0 0 8 9"}},
    {"polygon", Record(gdi::EMR_POLYGON, {0, 0, 9, 9, 2, 1, 1, 5, 5}), true, 1, {"Polygon 2"}},
    {"polygonCountBeyondRecord", Record(gdi::EMR_POLYGON, {0, 0, 9, 9, 1000, 1, 1}), true, 0, {}},
};
// Test names come from the `name` fields, so these must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayCallTest, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportReplay, TextRecordGivesTopThenLeftOfItsBounds) {
  // EMR_EXTTEXTOUTA: bounds (11, 22, 99, 44), then the text record at offset 36.
  std::vector<uint32_t> p(19, 0);
  // Parameters start at byte 8, so these four fill bytes 8 to 23. The reference point, p[7] and
  // p[8], stays at zero, which proves that the logged 22 and 11 come from the bounds.
  p[0] = 11, p[1] = 22, p[2] = 99, p[3] = 44;
  p[9] = 2;    // nChars at 44
  p[10] = 84;  // offString at 48
  std::vector<uint8_t> rec = Record(gdi::EMR_EXTTEXTOUTA, p);
  // The 19 parameters and the header take 84 bytes, so the string lands exactly at offString. The
  // two zeros pad the record to a multiple of four; nChars is 2, so they are not part of the text.
  rec.insert(rec.end(), {'O', 'K', 0, 0});
  const uint32_t size = static_cast<uint32_t>(rec.size());
  // Record() wrote 84 as the size; with the string added it must say 88.
  std::memcpy(rec.data() + 4, &size, 4);
  Replay r;
  EXPECT_EQ(r.Step(rec), 1);
  EXPECT_EQ(r.receiver.calls, (std::vector<std::string>{"ExtTextOut OK 22 11"}));
}

// Width and height are the plain differences of the bounds, 25 - 5 = 20 and 36 - 6 = 30, and the
// receiver's false does not stop the page.
TEST(ExportReplay, BitmapAnswersAreNotRead) {
  std::vector<uint32_t> p(18, 0);
  p[0] = 5, p[1] = 6, p[2] = 25, p[3] = 36;  // bounds
  Replay r;
  EXPECT_EQ(r.Step(Record(gdi::EMR_STRETCHDIBITS, p)), 1);
  EXPECT_EQ(r.receiver.calls, (std::vector<std::string>{"StretchDIB 5 6 20 30"}));
}

// Right minus left, or bottom minus top, must fit 32 signed bits. INT32_MAX - INT32_MIN does not,
// nor does -10 - INT32_MAX, while (INT32_MAX - 10) + 10 is just INT32_MAX and still gives a call.
// A skipped bitmap does not stop the page.
TEST(ExportReplay, BitmapWhoseBoxOverflowsIsSkipped) {
  struct Case {
    const char* name;
    int32_t left, top, right, bottom;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"wideOverflow", INT32_MIN, 0, INT32_MAX, 10, {}},
      {"tallOverflow", 0, INT32_MAX, 10, -10, {}},
      {"edgesAtTheLimits", -10, 0, INT32_MAX - 10, 10, {"StretchDIB -10 0 2147483647 10"}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> p(18, 0);
    p[0] = static_cast<uint32_t>(c.left), p[1] = static_cast<uint32_t>(c.top);
    p[2] = static_cast<uint32_t>(c.right), p[3] = static_cast<uint32_t>(c.bottom);
    Replay r;
    EXPECT_EQ(r.Step(Record(gdi::EMR_STRETCHDIBITS, p)), 1) << c.name;
    EXPECT_EQ(r.receiver.calls, c.calls) << c.name;
  }
}

TEST(ExportReplay, ReceiverErrorGoesToThePreviousHandlerAndStopsThePage) {
  test::SpyHandler spy;
  gdi::MetafileDC page;
  // The text is recorded ahead of the move, so a MoveTo entry in the log would mean that the
  // replay went on after the error.
  page.ExtTextOut(10, 10, 0, nullptr, "Hi", 2, nullptr);
  page.MoveToEx(1, 1);
  auto mf = page.Close();
  ASSERT_TRUE(mf);
  Replay r;
  r.receiver.failInText = true;
  EXPECT_FALSE(ReplayPage(*mf, *r.printer, r.receiver));
  EXPECT_EQ(spy.got.size(), 1u);
  EXPECT_EQ(rt::ErrorBlock(), spy.block);
  EXPECT_TRUE(r.receiver.calls.empty()) << "nothing after the failing record";
  // The same page and receiver are used again, so a stop or handler left over from the failed
  // replay would show here.
  r.receiver.failInText = false;
  EXPECT_TRUE(ReplayPage(*mf, *r.printer, r.receiver)) << "the next page replays as usual";
}

// A receiver whose handler code installs its own error block at a move and leaves it there.
class BlockLeavingReceiver : public LogReceiver {
 public:
  // Swallows an error by answering an empty value. If it were still in force at the failing text,
  // `leftGot` would count it and the spy would get nothing.
  rt::BlockRef left = rt::MakeBlock([this](rt::Args) {
    ++leftGot;
    return rt::Value();
  });
  int leftGot = 0;
  void MoveTo(int32_t x, int32_t y) override {
    LogReceiver::MoveTo(x, y);
    // Installed after the move is logged and never put back, so restoring the page's handler is
    // left to the replay.
    rt::SetErrorBlock(left);
  }
};

TEST(ExportReplay, BlockLeftInstalledByTheReceiverCatchesNoLaterError) {
  test::SpyHandler spy;
  gdi::MetafileDC page;
  // The move comes first to install the receiver's block, then the text fails, and the line behind
  // it must not be reached.
  page.MoveToEx(1, 1);
  page.ExtTextOut(10, 10, 0, nullptr, "Hi", 2, nullptr);
  page.LineTo(5, 5);
  auto mf = page.Close();
  ASSERT_TRUE(mf);
  Replay r;
  BlockLeavingReceiver receiver;
  receiver.failInText = true;
  EXPECT_FALSE(ReplayPage(*mf, *r.printer, receiver));
  EXPECT_EQ(receiver.leftGot, 0) << "the error would have been lost in the receiver's block";
  EXPECT_EQ(spy.got.size(), 1u);
  EXPECT_EQ(rt::ErrorBlock(), spy.block) << "the page's handler is in force again";
  EXPECT_EQ(receiver.calls, std::vector<std::string>{"MoveTo 1 1"});
}

TEST(ExportReplay, RecordedTextObjectReachesTheReceiverInOrder) {
  gdi::MetafileDC page;
  gdi::HFONT font = gdi::CreateFont(-12, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::ANSI_CHARSET, 0, 0,
                                    0, 0, "Liberation Sans");
  page.SelectObject(font);
  test::TextComment(page, gdi::kTextStartComment, 1, 10, 20, 200, 24);
  page.SetTextColor(0x0000FF);
  page.ExtTextOut(10, 20, 0, nullptr, "Total", 5, nullptr);
  test::TextComment(page, gdi::kTextEndComment, 1, 10, 20, 200, 24);
  auto mf = page.Close();
  // The font is deleted before the replay, so the SetFont call has to come from what the page
  // itself recorded.
  gdi::DeleteObject(font);
  Replay r;
  ASSERT_TRUE(ReplayPage(*mf, *r.printer, r.receiver));
  // Cuts the coordinates off the text entries, as they depend on font metrics. "ExtTextOut " is 11
  // characters long, so the search from 11 finds the space after the text; this works because
  // "Total" holds no space.
  std::vector<std::string> calls;
  for (const std::string& c : r.receiver.calls)
    if (c.rfind("ExtTextOut", 0) == 0)
      calls.push_back(c.substr(0, c.find(' ', 11)));
    else
      calls.push_back(c);
  EXPECT_EQ(calls, (std::vector<std::string>{"SetFont", "SetAlignment 1", "TextStart 10 20 200 24",
                                             "SetTextColor 255", "ExtTextOut Total", "TextEnd"}));
}

struct NarrowCase {
  const char* name;
  std::u16string wide;
  std::string narrow;
};

class NarrowTextTest : public ::testing::TestWithParam<NarrowCase> {};

// The first character decides for the whole string: a symbol character such as U+F041 switches to
// taking low bytes, 0x41 being "A".
TEST_P(NarrowTextTest, ConvertsByTheFirstCharacter) {
  EXPECT_EQ(NarrowText(GetParam().wide), GetParam().narrow);
}

// After an ordinary first letter, U+F041 has no ANSI counterpart and becomes "?". The euro literal
// is split in two because "\x805" would be read as one hex escape.
const NarrowCase kNarrow[] = {
    {"symbolFont", u"\uF041\uF042", "AB"},
    {"letterFirstIsAnsi", u"A\uF041", "A?"},
    {"accent", u"caf\u00E9", "caf\xE9"},
    {"euro", u"\u20AC5",
     "\x80"
     "5"},
    {"empty", u"", ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, NarrowTextTest, ::testing::ValuesIn(kNarrow),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
