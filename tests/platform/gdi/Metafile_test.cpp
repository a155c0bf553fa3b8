// Page recording: records and their fields, playback giving the same pixels as direct drawing,
// enumeration, and damaged recordings.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "GdiTestUtil.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDC.h"

namespace gdi {
namespace {

using test::Image;

// A page with what report objects draw: boxes with borders and hatches, lines with styles,
// rotated and plain text with comments, a picture, clipping.
void DrawPage(DC& dc) {
  dc.SetBkMode(TRANSPARENT);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 128));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  dc.SelectObject(pen);
  dc.SelectObject(GetStockObject(WHITE_BRUSH));
  dc.Rectangle(10, 10, 120, 60);
  dc.SelectObject(hatch);
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(255, 255, 200));
  dc.RoundRect(130, 10, 230, 60, 22, 22);
  // XOR combines the brush with the pixels already there, so the ellipse comes out right only if
  // playback keeps both the drawing order and the drawing mode.
  dc.SetROP2(R2_XORPEN);
  dc.SelectObject(GetStockObject(NULL_PEN));
  dc.Ellipse(20, 20, 90, 50);
  dc.SetROP2(R2_COPYPEN);
  dc.SetBkMode(TRANSPARENT);
  HPEN dash = CreatePen(PS_DASH, 0, RGB(200, 0, 0));
  dc.SelectObject(dash);
  dc.MoveToEx(10, 70);
  dc.LineTo(230, 70);
  dc.LineTo(230, 120);
  // Polyline does not close a figure by itself, so the first point is repeated at the end.
  POINT poly[4] = {{10, 80}, {60, 80}, {35, 110}, {10, 80}};
  dc.Polyline(poly, 4);
  // The dashed pen is still selected, so a stock pen replaces it before both pens are deleted.
  dc.SelectObject(GetStockObject(BLACK_PEN));
  DeleteObject(dash);
  DeleteObject(pen);

  std::uint32_t start[6] = {0xFFFE, 1, 10, 130, 200, 30};
  // The size is in bytes: six words of four.
  dc.GdiComment(24, start);
  HFONT font = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 1, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                          CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
  HFONT old = dc.SelectObject(font);
  dc.SetTextColor(RGB(0, 0, 200));
  // With TA_UPDATECP the coordinates of the following text calls are ignored. Each text starts
  // where the MoveToEx before it points.
  dc.SetTextAlign(TA_BASELINE | TA_UPDATECP);
  dc.MoveToEx(12, 150);
  dc.ExtTextOut(0, 0, 0, nullptr, "Umsatz \x80 1.234", 14, nullptr);
  // The text "a b c" has two breaks, so the 12 units make each of them 6 wider. The setting stays
  // in force until it is reset below.
  dc.SetTextJustification(12, 2);
  dc.MoveToEx(12, 170);
  dc.ExtTextOut(0, 0, 0, nullptr, "a b c", 5, nullptr);
  dc.SetTextJustification(0, 0);
  std::uint32_t end[6] = {0xFFFF, 0, 0, 0, 0, 0};
  dc.GdiComment(24, end);
  // Angles are in tenths of a degree, so 900 is a quarter turn and the text runs upwards.
  HFONT rotated = CreateFont(-14, 0, 900, 900, FW_NORMAL, 1, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Times New Roman");
  dc.SelectObject(rotated);
  dc.MoveToEx(220, 190);
  dc.ExtTextOut(0, 0, 0, nullptr, "Seite 1", 7, nullptr);
  // The font found at the start comes back before the two created here are deleted.
  dc.SelectObject(old);
  DeleteObject(font);
  DeleteObject(rotated);

  Dib pic(4, 3);
  // Steps of 60 across and 100 down give twelve different pixels, so a picture that is flipped,
  // shifted or read with the wrong row length shows in the comparison.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) pic.pixels()[y * 4 + x] = 0xFF000000u | (x * 60) << 16 | (y * 100);
  // The picture below spans x from 140 to 180. The clip hides its first 10 columns and leaves the
  // rest.
  dc.IntersectClipRect(150, 130, 200, 200);
  dc.DrawDib(pic, 140, 130, 40, 30, 0, 0, 4, 3);
  // An empty region handle removes the clip. The second picture, at (10, 180), lies wholly outside
  // the old clip and would not appear otherwise.
  dc.SelectClipRgn(HRGN{});
  dc.DrawDib(pic, 10, 180, 8, 6, 0, 0, 4, 3);
  DeleteObject(hatch);
}

// Takes a plain function pointer, so lambdas may be passed only if they capture nothing. The
// caller owns the recording, which outlives the context that made it.
std::unique_ptr<EnhMetaFile> Record(void (*draw)(DC&)) {
  MetafileDC rec;
  draw(rec);
  return rec.Close();
}

TEST(Metafile, PlaybackGivesTheSamePixelsAsDirectDrawing) {
  auto direct = Image(240, 200);
  DrawPage(*direct);
  auto mf = Record(DrawPage);
  ASSERT_TRUE(mf);
  auto played = Image(240, 200);
  ASSERT_TRUE(PlayEnhMetaFile(*played, *mf));
  // Differences are counted and checked once, since a check for each of the 48000 pixels could
  // flood the log.
  int diff = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x) diff += direct->GetPixel(x, y) != played->GetPixel(x, y);
  EXPECT_EQ(diff, 0);
  // Two blank images would also be equal. This makes sure that the page really was drawn.
  EXPECT_GT(test::CountColor(*played, RGB(0, 0, 128)), 100);
  // Bounds cover what was drawn and nothing more than the page.
  RECT b = mf->header().rclBounds;
  EXPECT_EQ(b.left, 10);  // a 2-pixel pen grows right and down from the edge
  EXPECT_EQ(b.top, 10);
  EXPECT_LE(b.right, 240);
  EXPECT_LE(b.bottom, 200);
}

// A recording starts with the room the previous one needed; the bytes never depend on it: a
// page recorded after a small one, after a large one and after several of either is the same.
TEST(Metafile, ARecordingIsTheSameWhateverCameBefore) {
  const auto first = Record(DrawPage);
  ASSERT_TRUE(first);
  auto large = [](DC& dc) {
    // 20000 texts make this recording far larger than that of DrawPage, so the room carried over
    // differs greatly from what the next page needs.
    for (int i = 0; i < 20000; ++i)
      dc.ExtTextOut(i % 200, i % 180, 0, nullptr, "many words", 10, nullptr);
  };
  auto tiny = [](DC& dc) { dc.MoveToEx(1, 1); };
  // The unary plus turns each lambda into a function pointer, which gives the array one element
  // type. The order puts DrawPage after one small page, one large page, and two of each in a row.
  void (*const before[])(DC&) = {+tiny, +large, +large, +tiny, +tiny};
  for (auto draw : before) {
    ASSERT_TRUE(Record(draw));
    const auto again = Record(DrawPage);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytes(), first->bytes());
  }
}

TEST(Metafile, PlaybackKeepsTheTargetsClipAndState) {
  auto mf = Record(DrawPage);
  auto dc = Image(240, 200);
  // DrawPage draws as far as x = 230 and sets and removes a clip of its own. Neither may open up
  // the area outside this one.
  dc->IntersectClipRect(0, 0, 100, 100);
  dc->SetTextColor(RGB(9, 9, 9));
  PlayEnhMetaFile(*dc, *mf);
  EXPECT_EQ(test::InkBox(*dc).right <= 100, true);
  // The page sets its own text color and selects several pens. After playback the target must have
  // its earlier color and its stock pen again.
  EXPECT_EQ(dc->GetTextColor(), RGB(9, 9, 9));
  EXPECT_EQ(dc->GetCurrentObject(OBJ_PEN), GetStockObject(BLACK_PEN));
}

TEST(Metafile, PlaybackScalesOntoADestinationRectangle) {
  auto mf = Record([](DC& dc) {
    dc.SelectObject(GetStockObject(NULL_PEN));
    dc.SelectObject(GetStockObject(BLACK_BRUSH));
    dc.Rectangle(0, 0, 21, 11);  // fills (0,0)-(19,9), the bounds
  });
  ASSERT_EQ(mf->header().rclBounds, (RECT{0, 0, 19, 9}));
  auto dc = Image(100, 100);
  // Roughly twice the size of the recorded bounds and away from the origin, so that both the
  // scaling and the shift are tested.
  RECT dest{10, 10, 50, 30};
  PlayEnhMetaFile(*dc, *mf, &dest);
  RECT ink = test::InkBox(*dc);
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 10);
  EXPECT_NEAR(ink.right, 50, 1);  // the null-pen pixel is a device pixel
  EXPECT_NEAR(ink.bottom, 30, 1);
  auto same = Image(100, 100);
  RECT bounds = mf->header().rclBounds;
  // The bounds are 19 wide by their edges although they hold 20 pixels. A destination with the
  // same edges must give a scale of exactly 1, not 19 / 20.
  PlayEnhMetaFile(*same, *mf, &bounds);  // the bounds themselves: identity
  EXPECT_EQ(test::InkBox(*same), (RECT{0, 0, 20, 10}));
}

TEST(Metafile, RecordsCarryTheFieldsTheReplayReads) {
  auto mf = Record([](DC& dc) {
    HPEN pen = CreatePen(PS_DOT, 0, RGB(1, 2, 3));
    dc.SelectObject(pen);
    dc.MoveToEx(10, 20);
    dc.LineTo(110, 20);
    dc.SelectObject(GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    dc.SetTextColor(RGB(4, 5, 6));
    dc.Rectangle(1, 2, 3, 4);
    dc.RoundRect(5, 6, 7, 8, 22, 23);
    std::uint32_t c[6] = {0xFFFE, 2, 3, 4, 5, 6};
    dc.GdiComment(24, c);
    dc.SelectObject(GetStockObject(NULL_BRUSH));
    dc.TextOut(30, 40, "abc", 3);
    Dib d(2, 2, 0xFFFF0000u);
    dc.DrawDib(d, 50, 60, 20, 10, 0, 0, 2, 2);
  });
  ASSERT_TRUE(mf);
  std::vector<std::uint32_t> types;
  for (std::size_t i = 0; i < mf->recordCount(); ++i) types.push_back(mf->record(i).type());
  // Selecting the created pen writes a create record and then a select record, while stock objects
  // need only the select. TextOut is recorded as EXTTEXTOUTA. The indexes used below are positions
  // in this list.
  const std::vector<std::uint32_t> want = {
      EMR_HEADER,       EMR_CREATEPEN,    EMR_SELECTOBJECT, EMR_MOVETOEX,      EMR_LINETO,
      EMR_SELECTOBJECT, EMR_DELETEOBJECT, EMR_SETTEXTCOLOR, EMR_RECTANGLE,     EMR_ROUNDRECT,
      EMR_GDICOMMENT,   EMR_SELECTOBJECT, EMR_EXTTEXTOUTA,  EMR_STRETCHDIBITS, EMR_EOF};
  ASSERT_EQ(types, want);
  // Offsets count from the start of a record. Type and size take the first 8 bytes, so the fields
  // begin at 8.
  auto rec = [&](std::size_t i) { return mf->record(i); };
  EXPECT_EQ(rec(1).u32(8), 1u);  // object index
  EXPECT_EQ(rec(1).u32(12), PS_DOT);
  // The pen's width is stored as a point in bytes 16 to 23, which puts the color at 24.
  EXPECT_EQ(rec(1).u32(24), RGB(1, 2, 3));
  EXPECT_EQ(rec(2).u32(8), 1u);
  EXPECT_EQ(rec(3).i32(8), 10);
  EXPECT_EQ(rec(3).i32(12), 20);
  EXPECT_EQ(rec(4).i32(8), 110);
  // The high bit marks a stock object, which has no slot in the handle table.
  EXPECT_EQ(rec(5).u32(8), 0x80000000u | BLACK_PEN);
  EXPECT_EQ(rec(6).u32(8), 1u);
  EXPECT_EQ(rec(7).u32(8), RGB(4, 5, 6));
  EXPECT_EQ(rec(8).rect(8), (RECT{1, 2, 3, 4}));
  EXPECT_EQ(rec(9).rect(8), (RECT{5, 6, 7, 8}));
  EXPECT_EQ(rec(9).i32(24), 22);
  EXPECT_EQ(rec(9).i32(28), 23);
  // The data size comes first and the data follows at 12. It counts the 24 bytes of data alone,
  // without the record's own fields.
  EXPECT_EQ(rec(10).u32(8), 24u);
  EXPECT_EQ(rec(10).u32(12), 0xFFFEu);
  EXPECT_EQ(rec(10).u32(16), 2u);
  EXPECT_EQ(rec(11).u32(8), 0x80000000u | NULL_BRUSH);
  MetaRecord t = rec(12);
  EXPECT_EQ(t.u32(44), 3u);
  // The text is found through an offset stored in the record, so the range is checked before the
  // bytes are compared.
  ASSERT_TRUE(t.fits(t.u32(48), 3));
  EXPECT_EQ(std::memcmp(t.data() + t.u32(48), "abc", 3), 0);
  EXPECT_EQ(t.i32(8), 30);   // left of the bounds
  EXPECT_EQ(t.i32(12), 40);  // top: text aligned at its top
  MetaRecord s = rec(13);
  // The far edges are the destination plus its size: 50 + 20 and 60 + 10.
  EXPECT_EQ(s.rect(8), (RECT{50, 60, 70, 70}));
  EXPECT_EQ(s.i32(28), 60);  // yDest
  EXPECT_EQ(s.i32(76), 10);  // cyDest
  EXPECT_EQ(s.i32(40), 2);
  EXPECT_EQ(s.i32(44), 2);
  std::uint32_t offBmi = s.u32(48), cbBmi = s.u32(52), cbBits = s.u32(60);
  EXPECT_EQ(s.u32(56), offBmi + cbBmi);  // bits follow the header directly
  Dib back;
  ASSERT_TRUE(
      Dib::Decode(s.data() + offBmi, cbBmi, s.data() + offBmi + cbBmi, cbBits, &back, nullptr));
  // The color must survive the way into the record and back through Dib::Decode.
  EXPECT_EQ(back.pixel(1, 1), 0xFFFF0000u);
}

TEST(Metafile, EnumerationVisitsEveryRecordAndCanStop) {
  auto mf = Record(DrawPage);
  int count = 0;
  // No context is needed when the callback only looks at the records.
  EXPECT_TRUE(EnumEnhMetaFile(nullptr, *mf, [&](DC*, HandleTable&, const MetaRecord&, int) {
    ++count;
    return true;
  }));
  EXPECT_EQ(static_cast<std::size_t>(count), mf->recordCount());
  EXPECT_EQ(mf->header().nRecords, mf->recordCount());
  int seen = 0;
  // Returning false ends the enumeration and becomes its result. DrawPage writes comments, so this
  // one stops at the first of them, well before the end.
  EXPECT_FALSE(EnumEnhMetaFile(nullptr, *mf, [&](DC*, HandleTable&, const MetaRecord& r, int) {
    ++seen;
    return r.type() != EMR_GDICOMMENT;
  }));
  EXPECT_LT(seen, count);
}

TEST(Metafile, EnumerationWithPlayingMatchesPlayback) {
  auto mf = Record(DrawPage);
  auto a = Image(240, 200), b = Image(240, 200);
  PlayEnhMetaFile(*a, *mf);
  // Taken while no handle table is alive, so the count after the enumeration shows whether playing
  // the records left objects behind.
  std::size_t live = LiveObjectCount();
  int pens = 0;
  EnumEnhMetaFile(b.get(), *mf, [&](DC* dc, HandleTable& t, const MetaRecord& r, int n) {
    EXPECT_EQ(static_cast<std::size_t>(n), t.size());
    // Pens made by played records are there by index, attributes retrievable.
    if (r.type() == EMR_SELECTOBJECT && !(r.u32(8) & 0x80000000u) &&
        GetObjectType(t.get(r.u32(8))) == OBJ_PEN) {
      LOGPEN lp;
      EXPECT_TRUE(GetObject(t.get(r.u32(8)), &lp));
      ++pens;
    }
    // The callback plays each record itself, and the table it is given carries created objects
    // from one record to the next.
    return PlayEnhMetaFileRecord(*dc, t, r);
  });
  // DrawPage selects two pens of its own, one solid and one dashed. The null and black pens are
  // stock objects, which the test for the high bit leaves out.
  EXPECT_EQ(pens, 2);
  EXPECT_EQ(LiveObjectCount(), live);  // the table deleted what the records made
  int diff = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x) diff += a->GetPixel(x, y) != b->GetPixel(x, y);
  EXPECT_EQ(diff, 0);
}

TEST(Metafile, EmptyPageDrawsNothing) {
  MetafileDC rec;
  auto mf = rec.Close();
  ASSERT_TRUE(mf);
  // Since the bounds include their last pixel, a right edge of -1 with a left edge of 0 means that
  // there is nothing at all.
  EXPECT_EQ(mf->header().rclBounds, (RECT{0, 0, -1, -1}));
  // The header and the end record are present even on an empty page.
  EXPECT_EQ(mf->recordCount(), 2u);
  // The first Close has handed the recording over, so a second one has nothing to return.
  EXPECT_FALSE(rec.Close());
  auto dc = Image(20, 20);
  RECT dest{0, 0, 20, 20};
  // Empty bounds offer no size to scale from. Playing onto a destination must still succeed.
  EXPECT_TRUE(PlayEnhMetaFile(*dc, *mf, &dest));
  EXPECT_EQ(test::InkBox(*dc), RECT{});
}

std::vector<std::uint8_t> Bytes(void (*draw)(DC&)) {
  // The bytes are returned by value because the recording is a temporary that ends with this
  // statement.
  return Record(draw)->bytes();
}

// Copies four bytes in the machine's own order without checking the range, so off + 4 must not
// exceed the size.
void put32(std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) {
  std::memcpy(&b[off], &v, 4);
}

TEST(Metafile, DamagedRecordingsAreRefused) {
  std::vector<std::uint8_t> good = Bytes([](DC& dc) { dc.Rectangle(1, 1, 5, 5); });
  // The undamaged bytes must load, otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(EnhMetaFile::FromBytes(good));
  std::size_t second = 108;  // the first record after the header
  struct Case {
    const char* name;
    // Each function gets its own copy of the bytes, so one kind of damage does not carry over into
    // the next case.
    std::vector<std::uint8_t> (*make)(std::vector<std::uint8_t>, std::size_t);
  } cases[] = {
      {"empty", [](std::vector<std::uint8_t>, std::size_t) { return std::vector<std::uint8_t>{}; }},
      {"no signature",
       [](std::vector<std::uint8_t> b, std::size_t) {
         put32(b, 40, 0);
         return b;
       }},
      {"record size odd",
       [](std::vector<std::uint8_t> b, std::size_t o) {
         // Record sizes in this format are multiples of 4, which 13 is not.
         put32(b, o + 4, 13);
         return b;
       }},
      {"record size zero",
       [](std::vector<std::uint8_t> b, std::size_t o) {
         // A reader that trusted a size of zero would stay on this record forever.
         put32(b, o + 4, 0);
         return b;
       }},
      {"record past the end",
       [](std::vector<std::uint8_t> b, std::size_t o) {
         put32(b, o + 4, 1u << 30);
         return b;
       }},
      {"truncated",
       [](std::vector<std::uint8_t> b, std::size_t) {
         // Taking off 6 bytes cuts into the last record, so its stated size no longer fits.
         b.resize(b.size() > 6 ? b.size() - 6 : 0);
         return b;
       }},
      {"no end record",
       [](std::vector<std::uint8_t> b, std::size_t) {
         // The end record is 20 bytes long, so the cut falls on a record boundary. What is left is
         // whole and lacks only its end.
         b.resize(b.size() > 20 ? b.size() - 20 : 0);
         return b;
       }},
  };
  for (const Case& c : cases) {
    // A new string for each case, so a message left by an earlier one cannot satisfy the check.
    std::string err;
    EXPECT_FALSE(EnhMetaFile::FromBytes(c.make(good, second), &err)) << c.name;
    EXPECT_FALSE(err.empty()) << c.name;
  }
}

TEST(Metafile, RecordsTooShortForTheirFieldsAreSkipped) {
  auto dc = GetScreenDC();
  HandleTable t(4);
  // Some counts are chosen to overflow: 0x7FFFFFFF points of 8 bytes do not fit in 32 bits, so a
  // length check done in that width could pass by mistake.
  struct Case {
    std::uint32_t type;
    std::vector<std::uint32_t> words;  // after type and size
  } cases[] = {
      {EMR_RECTANGLE, {1, 2}},
      {EMR_POLYGON, {0, 0, 0, 0, 0x7FFFFFFF, 1, 2}},
      {EMR_EXTTEXTOUTA, std::vector<std::uint32_t>(17, 0xFFFFFFF0u)},
      {EMR_STRETCHDIBITS, std::vector<std::uint32_t>(18, 0x7FFFFFFFu)},
      {EMR_GDICOMMENT, {1000, 1}},
      {EMR_EXTSELECTCLIPRGN, {64, RGN_COPY, 32, 1, 9999, 16}},
      {EMR_CREATEPEN, {1}},
  };
  for (const Case& c : cases) {
    // The size field is true to the data, so only the fields are missing. The rectangle has 8 + 2
    // * 4 = 16 bytes, while its four edges would need 24.
    std::vector<std::uint32_t> w = {c.type, static_cast<std::uint32_t>(8 + 4 * c.words.size())};
    w.insert(w.end(), c.words.begin(), c.words.end());
    MetaRecord r(reinterpret_cast<const std::uint8_t*>(w.data()), w.size() * 4);
    EXPECT_FALSE(PlayEnhMetaFileRecord(*dc, t, r)) << c.type;
  }
  // A handle index beyond the table is ignored, not written.
  std::uint32_t pen[7] = {EMR_CREATEPEN, 28, 99, PS_SOLID, 1, 0, 0};
  EXPECT_TRUE(
      PlayEnhMetaFileRecord(*dc, t, MetaRecord(reinterpret_cast<const std::uint8_t*>(pen), 28)));
  EXPECT_FALSE(t.get(99));
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

TEST(MetafileObjects, EachObjectIsCreatedOnceAndSlotsAreReused) {
  MetafileDC rec;
  HPEN a = CreatePen(PS_SOLID, 1, RGB(1, 0, 0));
  rec.SelectObject(a);
  rec.SelectObject(GetStockObject(BLACK_PEN));
  // The second selection writes no new create record, because the pen still has its slot in the
  // recording.
  rec.SelectObject(a);
  rec.SelectObject(GetStockObject(BLACK_PEN));
  // The pen is no longer selected but is known to the recording, so deleting it writes a delete
  // record and frees slot 1 for the brush.
  DeleteObject(a);
  HBRUSH b = CreateSolidBrush(RGB(0, 1, 0));
  rec.SelectObject(b);
  HBRUSH unrecorded = CreateSolidBrush(RGB(0, 0, 1));
  DeleteObject(unrecorded);  // never selected here: no delete record
  auto mf = rec.Close();
  DeleteObject(b);  // after closing: nothing more is written
  int creates = 0, deletes = 0;
  std::vector<std::uint32_t> slots;
  for (std::size_t i = 0; i < mf->recordCount(); ++i) {
    MetaRecord r = mf->record(i);
    if (r.type() == EMR_CREATEPEN || r.type() == EMR_CREATEBRUSHINDIRECT) {
      ++creates;
      slots.push_back(r.u32(8));
    }
    if (r.type() == EMR_DELETEOBJECT) ++deletes;
  }
  EXPECT_EQ(creates, 2);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(slots, (std::vector<std::uint32_t>{1, 1}));  // the freed slot is taken again
  // Index 0 is reserved in this format, so one used slot already makes two handles.
  EXPECT_GE(mf->header().nHandles, 2);
}

TEST(MetafileText, WideTextRecordsPlayAsEightBitText) {
  // EXTTEXTOUTW with a symbol-font character and a euro sign, played into a recorder, comes out
  // as the cp1252 bytes an 8-bit record carries.
  struct Case {
    // Symbol characters lose their high byte, so 0xF041 becomes 0x41, an A. The euro sign 0x20AC
    // becomes 0x80, and 0x4E2D, which the code page lacks, becomes a question mark.
    std::vector<std::uint16_t> text;
    // One expected string is written in two parts because the A would otherwise be read as another
    // digit of the hex escape.
    std::string bytes;
  } cases[] = {{{0xF041, 0xF042}, "AB"},
               {{'a', 0x20AC, 0xF041},
                "a\x80"
                "A"},
               {{0x4E2D}, "?"}};
  for (const Case& c : cases) {
    // The fixed part of a text record is 76 bytes long, and the characters follow it directly.
    std::vector<std::uint8_t> rec(76, 0);
    // Indexes the vector anew on each call, so it still works after the appended text has made the
    // vector move its storage.
    auto put = [&](std::size_t o, std::uint32_t v) { std::memcpy(&rec[o], &v, 4); };
    put(0, EMR_EXTTEXTOUTW);
    // The count is in characters, not bytes.
    put(44, static_cast<std::uint32_t>(c.text.size()));
    put(48, 76);
    for (std::uint16_t u : c.text) {
      rec.push_back(static_cast<std::uint8_t>(u));
      rec.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    while (rec.size() % 4) rec.push_back(0);
    // The size is written last because text and padding decide it: three characters give 76 + 6 =
    // 82 bytes, padded to 84.
    put(4, static_cast<std::uint32_t>(rec.size()));
    // Playing into a recorder makes the converted text readable again as a record.
    MetafileDC target;
    HandleTable t(1);
    ASSERT_TRUE(PlayEnhMetaFileRecord(target, t, MetaRecord(rec.data(), rec.size())));
    auto mf = target.Close();
    bool found = false;
    for (std::size_t i = 0; i < mf->recordCount(); ++i) {
      MetaRecord r = mf->record(i);
      if (r.type() != EMR_EXTTEXTOUTA) continue;
      found = true;
      std::string got(reinterpret_cast<const char*>(r.data() + r.u32(48)), r.u32(44));
      EXPECT_EQ(got, c.bytes);
    }
    // Without this check a playback that wrote no text would pass, since the loop would compare
    // nothing.
    EXPECT_TRUE(found);
  }
}

TEST(MetafileText, TextBoundsStartAtTheCellTop) {
  MetafileDC rec;
  HFONT f = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  rec.SelectObject(f);
  TEXTMETRIC tm;
  rec.GetTextMetrics(&tm);
  rec.SetTextAlign(TA_BASELINE | TA_UPDATECP);
  rec.MoveToEx(40, 100);
  rec.ExtTextOut(0, 0, 0, nullptr, "Text", 4, nullptr);
  POINT cp = rec.GetCurrentPosition();
  auto mf = rec.Close();
  DeleteObject(f);
  for (std::size_t i = 0; i < mf->recordCount(); ++i) {
    MetaRecord r = mf->record(i);
    if (r.type() != EMR_EXTTEXTOUTA) continue;
    EXPECT_EQ(r.i32(8), 40);
    // The text stands on the baseline y = 100, so its cell begins one ascent higher: an ascent of
    // 18 would give 82.
    EXPECT_EQ(r.i32(12), 100 - tm.tmAscent);
    EXPECT_EQ(r.i32(36), 40);  // reference point: the current position
    EXPECT_EQ(r.i32(40), 100);
  }
  EXPECT_GT(cp.x, 40);
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

TEST(MetafilePreview, PlayingUnderAZoomMappingScalesEverything) {
  auto mf = Record([](DC& dc) {
    HFONT f = CreateFont(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    dc.SelectObject(f);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(20, 20, "MMMM", 4);
    dc.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    dc.Rectangle(20, 100, 220, 140);
  });
  auto full = Image(300, 200), half = Image(300, 200);
  PlayEnhMetaFile(*full, *mf);
  // The preview's zoom: the page at half size, moved by (10, 10).
  half->SetMapMode(MM_ANISOTROPIC);
  half->SetWindowExtEx(96, 96);
  half->SetViewportExtEx(48, 48);
  half->SetViewportOrgEx(10, 10);
  // With the recorded bounds as the destination, playback adds no scaling of its own, and the
  // change in size comes from the mapping alone.
  RECT bounds = mf->header().rclBounds;
  PlayEnhMetaFile(*half, *mf, &bounds);
  RECT a = test::InkBox(*full), b = test::InkBox(*half);
  EXPECT_NEAR(b.left, 10 + a.left / 2, 1);
  EXPECT_NEAR(b.top, 10 + a.top / 2, 1);
  EXPECT_NEAR(b.width(), a.width() / 2, 2);
  EXPECT_NEAR(b.height(), a.height() / 2, 2);
  // The recorded rectangle spans x from 20 to 220 with its top at y = 100. Half of that plus 10
  // puts the top edge at y = 60, running from x = 20 to 120, so the point (70, 60) lies on it.
  EXPECT_EQ(half->GetPixel(10 + 60, 10 + 50), test::kBlack);  // the rectangle's top edge
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

TEST(MetafileFiles, SavedPagesLoadBackAndDamagedFilesNameThemselves) {
  auto mf = Record(DrawPage);
  std::string path = testing::TempDir() + "gdi_page.emf";
  ASSERT_TRUE(mf->Save(path));
  std::string err;
  auto back = EnhMetaFile::Load(path, &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(back->bytes(), mf->bytes());
  // Opening for writing empties the saved page, so only the ten bytes below remain.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite("not a page", 1, 10, f);
  // Closing writes the buffered bytes out, so Load sees them.
  std::fclose(f);
  EXPECT_FALSE(EnhMetaFile::Load(path, &err));
  EXPECT_NE(err.find(path), std::string::npos);
  std::remove(path.c_str());
  // The file is now gone, so this checks a missing file rather than a damaged one.
  EXPECT_FALSE(EnhMetaFile::Load(path, &err));
  EXPECT_FALSE(mf->Save("/nonexistent-dir/page.emf"));
}

}  // namespace
}  // namespace gdi
