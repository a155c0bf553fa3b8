/*
 * Checks the byte blocks that store printer settings and printer names, and the paper tables that
 * turn such settings into a page size. SampleDevMode supplies one filled record for the
 * serializing, round-trip, damage and copying tests. The damage tests build a good block, cut it
 * or overwrite single words with PutU16, and then look at what Parse gives back: an error, or a
 * record in which lost members are zero. The paper tests look up sizes by code and by dimensions
 * and end with resolving a whole record.
 */
#include "platform/gdi/DevMode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/DevNames.h"
#include "platform/gdi/Paper.h"

namespace gdi {
namespace {

DevMode SampleDevMode() {
  DevMode dm;
  dm.deviceName = "Office Laser";
  // Each bit says that the matching member is set. Parse clears the bits of members it could not
  // read, and the damage tests compare against this set.
  dm.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
              DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX | DM_COLLATE | DM_FORMNAME | DM_PANNINGHEIGHT;
  dm.orientation = DMORIENT_LANDSCAPE;
  dm.paperSize = DMPAPER_USER;
  // Sizes are in tenths of a millimetre, so this is A4 given as a user size. The two sides differ,
  // so swapping them would show.
  dm.paperLength = 2970;
  dm.paperWidth = 2100;
  dm.copies = 3;
  dm.defaultSource = 4;
  dm.color = DMCOLOR_COLOR;
  dm.duplex = DMDUP_VERTICAL;
  dm.collate = DMCOLLATE_TRUE;
  dm.formName = "A4 \xE9t\xE9";  // cp1252 bytes pass through
  dm.panningHeight = 0x01020304;
  return dm;
}

// Writes a word low byte first. There is no bounds check, so the block must hold at least at + 2
// bytes.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

TEST(DevModeTest, SerializesTheLittleEndianPublicPart) {
  const std::vector<uint8_t> b = SampleDevMode().Serialize();
  ASSERT_EQ(b.size(), 156u);
  // Building the string from a bare pointer stops at the first NUL, so this also proves that the
  // name is ended inside the block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "Office Laser");
  // Words are put together from single bytes, so the check does not depend on the byte order of
  // the machine.
  EXPECT_EQ(b[36] | (b[37] << 8), 156);  // dmSize
  EXPECT_EQ(b[38] | (b[39] << 8), 0);    // dmDriverExtra
  EXPECT_EQ(b[44], 2);                   // dmOrientation
  EXPECT_EQ(b[46] | (b[47] << 8), 256);  // dmPaperSize
  EXPECT_EQ(b[48] | (b[49] << 8), 2970);
  EXPECT_EQ(b[54], 3);  // dmCopies
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[70])), "A4 \xE9t\xE9");
  // The panning height 0x01020304 fills the last four bytes, 152 to 155, low byte first: 4 at the
  // start and 1 at the end.
  EXPECT_EQ(b[152], 4);
  EXPECT_EQ(b[155], 1);
}

TEST(DevModeTest, RoundTripsEveryMember) {
  const DevMode dm = SampleDevMode();
  auto back = DevMode::Parse(dm.Serialize());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value(), dm);
}

// Names that fill their whole member: the device name is cut to keep its NUL, a 32-byte form
// name is kept whole (it may fill the member without a NUL).
TEST(DevModeTest, FullLengthNames) {
  DevMode dm;
  dm.deviceName = std::string(40, 'D');
  dm.formName = std::string(32, 'F');
  auto b = dm.Serialize();
  EXPECT_EQ(b[31], 0);
  auto back = DevMode::Parse(b);
  ASSERT_TRUE(back);
  // The device name has 32 bytes, so 40 letters are cut to 31 and the last byte stays free for the
  // NUL.
  EXPECT_EQ(back->deviceName, std::string(31, 'D'));
  EXPECT_EQ(back->formName, std::string(32, 'F'));
  // A stored device name without any NUL stops at its member.
  std::memset(b.data(), 'X', 32);
  back = DevMode::Parse(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->deviceName, std::string(32, 'X'));
}

struct DamagedCase {
  const char* what;
  size_t length;     // bytes handed to the parser (taken from a full block, zero-extended)
  int declaredSize;  // dmSize written into the block, -1 = leave 156
  bool ok;
  uint32_t fieldsKept;  // expected dmFields when ok
  int16_t copies;       // expected dmCopies when ok
  const char* formName;
};

TEST(DevModeTest, DamagedAndShortBlocks) {
  const DevMode dm = SampleDevMode();
  const uint32_t all = dm.fields;
  // A member is kept only if it lies wholly within both the bytes handed over and the declared
  // size. Copies takes bytes 54 and 55, so a length of 55 loses it. The form name takes 70 to 101,
  // so 100 bytes lose it while 120 or 124 keep it. Below 44 bytes, where the fields word ends,
  // there is no record at all.
  const DamagedCase kCases[] = {
      {"empty block", 0, -1, false, 0, 0, ""},
      {"shorter than the header", 43, -1, false, 0, 0, ""},
      {"declared size below the header", 156, 20, false, 0, 0, ""},
      {"declared size zero", 156, 0, false, 0, 0, ""},
      {"header only: members zeroed, bits cleared", 44, -1, true, 0, 0, ""},
      {"cut inside the form name", 100, -1, true, all & ~(DM_FORMNAME | DM_PANNINGHEIGHT), 3, ""},
      {"declared 124 (older layout)", 156, 124, true, all & ~DM_PANNINGHEIGHT, 3, "A4 \xE9t\xE9"},
      {"cut at the copies member", 55, -1, true,
       DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 0, ""},
      {"driver-private bytes dropped", 400, 156, true, all, 3, "A4 \xE9t\xE9"},
      {"declared size beyond the block", 120, 156, true, all & ~DM_PANNINGHEIGHT, 3,
       "A4 \xE9t\xE9"},
      {"declared size beyond the public part", 300, 220, true, all, 3, "A4 \xE9t\xE9"},
  };
  for (const DamagedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> full = dm.Serialize();
    // The block is never smaller than the full 156 bytes at this point, so the size word at 36 can
    // be patched even in cases that are cut to nothing afterwards.
    full.resize(std::max<size_t>(full.size(), c.length), 0xAB);  // private bytes: junk
    if (c.declaredSize >= 0) PutU16(full, 36, uint16_t(c.declaredSize));
    // Hand over exactly `length` bytes in a block of its own, so a read past it is caught
    // by the sanitizers.
    std::vector<uint8_t> block(full.begin(), full.begin() + c.length);
    auto r = DevMode::Parse(block);
    ASSERT_EQ(r.ok(), c.ok) << r.error();
    if (!c.ok) {
      // A refused block must say why; there is no record to compare, so the remaining checks are
      // skipped.
      EXPECT_FALSE(r.error().empty());
      continue;
    }
    EXPECT_EQ(r->fields, c.fieldsKept);
    EXPECT_EQ(r->copies, c.copies);
    EXPECT_EQ(r->formName, c.formName);
    // If either limit ends before byte 156, the last member is cut off and must read as zero, not
    // as whatever stood there.
    if (c.length < 156 || (c.declaredSize >= 0 && c.declaredSize < 156)) {
      EXPECT_EQ(r->panningHeight, 0u);
    }
  }
}

TEST(DevModeTest, CopyCriticalMembersKeepsFields) {
  DevMode to;
  to.deviceName = "Other";
  to.fields = DM_COPIES;
  to.defaultSource = 2;
  to.CopyCriticalMembers(SampleDevMode());
  // The bits stay the target's own, although members they do not name, such as the orientation,
  // were copied.
  EXPECT_EQ(to.fields, uint32_t(DM_COPIES));
  EXPECT_EQ(to.deviceName, "Other");
  EXPECT_EQ(to.defaultSource, 2);  // not a critical member
  EXPECT_EQ(to.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(to.paperSize, DMPAPER_USER);
  EXPECT_EQ(to.paperLength, 2970);
  EXPECT_EQ(to.paperWidth, 2100);
  EXPECT_EQ(to.copies, 3);
  EXPECT_EQ(to.color, DMCOLOR_COLOR);
  EXPECT_EQ(to.duplex, DMDUP_VERTICAL);
  EXPECT_EQ(to.formName, "A4 \xE9t\xE9");
}

TEST(DevNamesTest, LayoutOfABuiltBlock) {
  DevNames dn{"PSCRIPT5", "P", "LPT1:", 0};
  const std::vector<uint8_t> b = dn.Serialize();
  // The header takes 8 bytes, "P" 2, "PSCRIPT5" 9 and "LPT1:" 6, each text with its NUL; one
  // closing NUL makes 26. The device name comes first, so the offsets are 8, 10 and 19.
  ASSERT_EQ(b.size(), 26u);
  EXPECT_EQ(b[2] | (b[3] << 8), 8);   // device
  EXPECT_EQ(b[0] | (b[1] << 8), 10);  // driver
  EXPECT_EQ(b[4] | (b[5] << 8), 19);  // output
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8])), "P");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[10])), "PSCRIPT5");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[19])), "LPT1:");
  auto back = DevNames::Parse(b);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value(), dn);
}

TEST(DevNamesTest, DamagedBlocksAreRejected) {
  const std::vector<uint8_t> good = DevNames{"drv", "dev", "port", DN_DEFAULTPRN}.Serialize();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // Returns a copy of the good block with one header word replaced, so each case has a single
  // fault.
  auto with = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> b = good;
    PutU16(b, at, v);
    return b;
  };
  std::vector<uint8_t> unterminated = good;
  unterminated.resize(good.size() - 2);  // cuts the port's NUL and the closing NUL
  // The header ends at 8, so an offset of 4 points into it. An offset equal to the block's size is
  // the first one outside and must fail just like 500.
  const Case kCases[] = {
      {"intact", good, true},
      {"empty", {}, false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8), false},
      {"driver offset inside the header", with(0, 4), false},
      {"device offset past the end", with(2, 500), false},
      {"output offset at the end", with(4, uint16_t(good.size())), false},
      {"port not ended inside the block", unterminated, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto r = DevNames::Parse(c.bytes);
    EXPECT_EQ(r.ok(), c.ok) << r.error();
    if (r) {
      EXPECT_EQ(r->device, "dev");
      EXPECT_TRUE(r->isDefault());
    }
  }
}

TEST(PaperTest, InchTable) {
  struct Case {
    int code;
    bool width;
    bool metric;
    double expected;
  };
  // Metric answers are in millimetres, with Letter's 215.9 given as 216. Code -3 and the user code
  // 256 have no size of their own here and answer with Letter's.
  const Case kCases[] = {
      {9, true, false, 8.268},  {9, false, true, 297},  {1, true, true, 216},
      {25, false, false, 11},   {25, true, false, 8.5}, {35, false, false, 4.921},
      {68, true, false, 12.68}, {-3, true, false, 8.5}, {256, false, false, 11},
  };
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(PaperSizeInches(c.code, c.width, c.metric), c.expected) << "code " << c.code;
  }
}

TEST(PaperTest, StandardListLookups) {
  const PaperInfo* a4 = FindStandardPaper(9);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->name, "A4");
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->length, 2970);
  EXPECT_EQ(FindStandardPaper(48), nullptr);
  // By size: the first code of that size, within a millimetre.
  ASSERT_NE(FindStandardPaperBySize(2102, 2968), nullptr);
  // Both sides are 2 tenths of a millimetre off A4's 2100 by 2970, well within the tolerance.
  EXPECT_EQ(FindStandardPaperBySize(2102, 2968)->code, 9);
  EXPECT_EQ(FindStandardPaperBySize(2159, 2794)->code, 1);
  EXPECT_EQ(FindStandardPaperBySize(2970, 2100)->code, 77);  // A4 rotated, not A4
  EXPECT_EQ(FindStandardPaperBySize(1234, 4321), nullptr);
  for (const PaperInfo& p : StandardPapers()) {
    EXPECT_GT(p.width, 0) << p.code;
    EXPECT_GT(p.length, 0) << p.code;
  }
  bool hasAuto = false;
  for (const BinInfo& b : StandardBins()) hasAuto |= (b.code == DMBIN_AUTO);
  EXPECT_TRUE(hasAuto);
}

TEST(PaperTest, ResolvePageSize) {
  // A paper known only to the printer, 100 by 50 mm in tenths; the resolver gets this list beside
  // the standard one.
  const PaperInfo custom[] = {{300, "Label 100x50", 1000, 500}};
  struct Case {
    const char* what;
    int16_t code, orientation, width, length;
    PageSize expected;
  };
  // Landscape swaps the sides after the size has been found, so the label of 1000 by 500 becomes
  // 500 by 1000. A user size counts only if both sides are above zero: 0 by 2794 falls back to
  // Letter, 2159 by 2794, as does an unknown code.
  const Case kCases[] = {
      {"A4 portrait", 9, DMORIENT_PORTRAIT, 0, 0, {2100, 2970}},
      {"A4 landscape", 9, DMORIENT_LANDSCAPE, 0, 0, {2970, 2100}},
      {"user size upright", DMPAPER_USER, DMORIENT_PORTRAIT, 2159, 2794, {2159, 2794}},
      {"user size turned in landscape", DMPAPER_USER, DMORIENT_LANDSCAPE, 2159, 2794, {2794, 2159}},
      {"user size of zero", DMPAPER_USER, DMORIENT_PORTRAIT, 0, 2794, {2159, 2794}},
      {"negative user size", DMPAPER_USER, DMORIENT_PORTRAIT, -5, -5, {2159, 2794}},
      {"unknown code", 999, DMORIENT_PORTRAIT, 0, 0, {2159, 2794}},
      {"printer's own paper", 300, DMORIENT_LANDSCAPE, 0, 0, {500, 1000}},
  };
  for (const Case& c : kCases) {
    // A new record for each case; its fields bits are left at their default, so the result rests
    // on the four members set here.
    DevMode dm;
    dm.paperSize = c.code;
    dm.orientation = c.orientation;
    dm.paperWidth = c.width;
    dm.paperLength = c.length;
    EXPECT_EQ(ResolvePageSize(dm, custom), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace gdi
