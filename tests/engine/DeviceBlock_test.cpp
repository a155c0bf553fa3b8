/*
 * These tests pin down how a stored device block is read: the tolerant parsing of its size and
 * margin texts, then whole blocks that are empty, full, short, damaged or cut off. Blocks are
 * built byte by byte by the fixture and passed through a string stream to ReadDeviceBlock. Each
 * test checks what was decoded, and most also check where the stream stands afterwards, because
 * the next record is read from there.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "DeviceFixture.h"
#include "engine/DeviceBlock.h"

namespace kw {
namespace {

using test::BlockBytes;
using test::RawDevMode;
using test::RawDevNames;

// Stored right-aligned in ten characters each, in the order left, top, right, bottom.
const std::string kMargins[4] = {"0.5", "1", "0.25", "2"};
// Stands for whatever follows the block; the reader must leave it unread.
const std::string kNextRecord = "NEXT";

TEST(DeviceBlockFields, SizeAndMarginTexts) {
  struct SizeCase {
    const char* text;
    std::optional<uint32_t> expected;
  };
  // Sizes are five characters wide. Digits count up to the first other character, so "12x45" gives
  // 12, and text without a number gives 0. Only a value below zero yields no size; "-0" is still
  // 0.
  const SizeCase kSizes[] = {{"  156", 156u}, {"00042", 42u},   {"     ", 0u},
                             {"abcde", 0u},   {"12x45", 12u},   {"  -12", std::nullopt},
                             {"   -0", 0u},   {"99999", 99999u}};
  for (const SizeCase& c : kSizes) EXPECT_EQ(ReadSizeField(c.text), c.expected) << c.text;

  struct MarginCase {
    const char* text;
    double expected;
  };
  // Comma and point both work as decimal separator, and parsing stops at the first character that
  // no longer fits: "1.5.7" gives 1.5.
  const MarginCase kMarginTexts[] = {{"      0,75", 0.75}, {"      0.75", 0.75}, {"1", 1},
                                     {"   -0,5   ", -0.5}, {"      junk", 0},    {"", 0},
                                     {" 1.5.7    ", 1.5},  {"2,25cm", 2.25},     {"  .5", 0.5}};
  for (const MarginCase& c : kMarginTexts)
    EXPECT_DOUBLE_EQ(ReadMarginField(c.text), c.expected) << c.text;
}

// A settings size of 0 ends the block at once: two characters of "01" and five of size, with
// neither a names size nor margins after them.
TEST(DeviceBlockRead, EmptyBlockIsSevenBytes) {
  std::istringstream in("01    0" + kNextRecord);
  DeviceBlockRead r = ReadDeviceBlock(in);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.block.HasPrinter());
  EXPECT_FALSE(r.block.HasMargins());
  EXPECT_EQ(in.tellg(), 7);
}

TEST(DeviceBlockRead, FullBlockDropsDriverBytesAndReadsMargins) {
  RawDevMode raw;
  // The settings block grows to 196 bytes, 156 public and 40 private, and its size field counts
  // them all.
  raw.dmDriverExtra = 40;
  raw.privateBytes = 40;
  raw.orientation = 2;
  raw.copies = 3;
  const std::string margins[4] = {"0,5", "1", "0.25", "2"};
  const std::string bytes =
      BlockBytes(raw.Bytes(), RawDevNames("HPDRV", "Office Laser", "LPT1:"), margins);
  std::istringstream in(bytes + kNextRecord);
  DeviceBlockRead r = ReadDeviceBlock(in);
  ASSERT_TRUE(r.ok) << r.failure;
  // The private bytes are dropped from the result but still consumed: 2 + 5 + 196 + 5 + 34 + 40 =
  // 282 bytes.
  EXPECT_EQ(in.tellg(), std::streamoff(bytes.size()));
  EXPECT_EQ(r.block.devMode->deviceName, "Office Laser");
  EXPECT_EQ(r.block.devMode->orientation, 2);
  EXPECT_EQ(r.block.devMode->copies, 3);
  EXPECT_EQ(r.block.devMode->formName, "A4");
  EXPECT_EQ(r.block.devNames->device, "Office Laser");
  EXPECT_EQ(r.block.devNames->driver, "HPDRV");
  EXPECT_EQ(r.block.devNames->output, "LPT1:");
  EXPECT_DOUBLE_EQ(*r.block.left, 0.5);
  EXPECT_DOUBLE_EQ(*r.block.top, 1);
  EXPECT_DOUBLE_EQ(*r.block.right, 0.25);
  EXPECT_DOUBLE_EQ(*r.block.bottom, 2);
  // The device block we write reads back the same.
  const std::vector<uint8_t> again = r.block.Serialize();
  std::istringstream in2(std::string(again.begin(), again.end()));
  DeviceBlockRead r2 = ReadDeviceBlock(in2);
  ASSERT_TRUE(r2.ok);
  EXPECT_EQ(*r2.block.devMode, *r.block.devMode);
  EXPECT_EQ(*r2.block.devNames, *r.block.devNames);
}

TEST(DeviceBlockRead, ShortSettingsBlocksAreZeroPadded) {
  struct Case {
    const char* what;
    size_t cut;
    uint16_t dmSize;
    bool formKept;
    bool copiesKept;
  };
  // A member survives only if it lies wholly inside both the stored bytes and dmSize. The form
  // name fills bytes 70 to 101, so a cut at 80 loses it although "A4" itself is still there;
  // copies sits at 54 and 55, so dmSize 60 keeps it.
  const Case kCases[] = {
      {"cut inside the form name", 80, 156, false, true},
      {"cut before the copies", 54, 156, false, false},
      {"dmSize smaller than the bytes", 0, 60, false, true},
      {"dmSize larger than the bytes", 120, 400, true, true},
  };
  for (const Case& c : kCases) {
    RawDevMode raw;
    raw.cutTo = c.cut;
    raw.dmSize = c.dmSize;
    raw.copies = 4;
    const std::string bytes =
        BlockBytes(raw.Bytes(), RawDevNames("d", "Office Laser", "p"), kMargins);
    std::istringstream in(bytes);
    DeviceBlockRead r = ReadDeviceBlock(in);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.failure;
    // Nothing follows the block here, so reading even one byte too far would make tellg return -1.
    EXPECT_EQ(in.tellg(), std::streamoff(bytes.size())) << c.what;
    const gdi::DevMode& dm = *r.block.devMode;
    EXPECT_EQ(dm.formName.empty(), !c.formKept) << c.what;
    // The field flag must go along with the lost member, or the zero would pass for a stored
    // value.
    EXPECT_EQ(dm.Has(gdi::DM_FORMNAME), c.formKept) << c.what;
    EXPECT_EQ(dm.copies, c.copiesKept ? 4 : 0) << c.what;
    EXPECT_EQ(dm.Has(gdi::DM_COPIES), c.copiesKept) << c.what;
  }
}

TEST(DeviceBlockRead, DamagedBlocksFailButLeaveTheStreamBehindThem) {
  RawDevMode raw;
  const std::vector<uint8_t> dm = raw.Bytes();
  std::vector<uint8_t> badOffsets = RawDevNames("drv", "Office Laser", "port");
  test::Put16(badOffsets, 2, 500);  // device name offset outside the block
  std::vector<uint8_t> noNul = RawDevNames("drv", "dev", "port");
  noNul.resize(noNul.size() - 2);  // port text loses its NUL and the closing one
  std::vector<uint8_t> insideHeader = RawDevNames("drv", "dev", "port");
  // The driver offset 3 points into the eight header bytes, where no text can start.
  test::Put16(insideHeader, 0, 3);
  RawDevMode tiny;
  // Thirty bytes end inside the device name, before dmSize at offset 36.
  tiny.cutTo = 30;
  RawDevMode badSize;
  badSize.dmSize = 20;

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case kCases[] = {
      {"names size 0 beside settings", BlockBytes(dm, {}, kMargins)},
      {"names offset out of range", BlockBytes(dm, badOffsets, kMargins)},
      {"names text without NUL", BlockBytes(dm, noNul, kMargins)},
      {"names offset inside the header", BlockBytes(dm, insideHeader, kMargins)},
      {"settings too short for their header",
       BlockBytes(tiny.Bytes(), RawDevNames("a", "b", "c"), kMargins)},
      {"settings declaring a size below the header",
       BlockBytes(badSize.Bytes(), RawDevNames("a", "b", "c"), kMargins)},
  };
  for (const Case& c : kCases) {
    std::istringstream in(c.bytes + kNextRecord);
    DeviceBlockRead r = ReadDeviceBlock(in);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.failure.empty()) << c.what;
    EXPECT_FALSE(r.block.HasPrinter()) << c.what;
    EXPECT_TRUE(r.block.HasMargins()) << c.what << ": margins are read whatever else fails";
    EXPECT_DOUBLE_EQ(r.block.left.value_or(-1), 0.5) << c.what;
    // Both sizes are readable in these blocks, so the reader can step over bad contents and still
    // reach the next record.
    EXPECT_EQ(in.tellg(), std::streamoff(c.bytes.size())) << c.what;
  }
}

TEST(DeviceBlockRead, TruncatedFilesFailAtEveryCut) {
  RawDevMode raw;
  const std::string full = BlockBytes(raw.Bytes(), RawDevNames("d", "Office Laser", "p"), kMargins);
  // The last cut only takes the final digit of the bottom margin, yet the complete settings and
  // names before it must be discarded too.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    if (cut == 7) continue;  // never a valid end: the size field says 156
    std::istringstream in(full.substr(0, cut));
    DeviceBlockRead r = ReadDeviceBlock(in);
    EXPECT_FALSE(r.ok) << "cut at " << cut;
    EXPECT_FALSE(r.block.HasPrinter()) << "cut at " << cut;
    EXPECT_FALSE(r.block.HasMargins()) << "cut at " << cut;
  }
}

TEST(DeviceBlockRead, NegativeSizeStopsReading) {
  std::istringstream in("01  -12" + kNextRecord);
  DeviceBlockRead r = ReadDeviceBlock(in);
  EXPECT_FALSE(r.ok);
  // A negative size gives no length to skip, so the stream stays right behind the size field.
  EXPECT_EQ(in.tellg(), 7);
}

}  // namespace
}  // namespace kw
