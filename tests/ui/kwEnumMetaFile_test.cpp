// The record callback for hosts: a marker comment erases the temporary file it names (once, and
// only one the library registered), bitmap strips are stacked one below the other, and every
// record is still played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/MetafileDC.h"
#include "ui/kwEnumMetaFile.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<gdi::EnhMetaFile> Page(std::uint32_t markerId) {
  gdi::MetafileDC dc;
  const std::uint32_t marker[2] = {kw::kTempFileMarker, markerId};
  dc.GdiComment(sizeof marker, marker);
  const gdi::Dib strip(4, 2, 0xFF000000u);
  dc.DrawDib(strip, 5, 500, 40, 10, 0, 0, 4, 2);
  dc.DrawDib(strip, 5, 900, 40, 20, 0, 0, 4, 2);
  return dc.Close();
}

TEST(kwEnumMetaFileTest, ErasesMarkedFilesOnceAndStacksStrips) {
  const fs::path file = fs::temp_directory_path() / ("kw_marked_" + std::to_string(getpid()));
  std::ofstream(file) << "temp";
  const std::uint32_t id = kw::RegisterMarkedTempFile(file.string());
  ASSERT_NE(id, 0u);
  auto page = Page(id);
  ASSERT_NE(page, nullptr);
  auto image = gdi::ImageDC::Create(100, 200);
  const std::int32_t start = kw::MarkedStripTotal();
  int records = 0;
  ASSERT_TRUE(gdi::EnumEnhMetaFile(
      image.get(), *page, [&](gdi::DC* dc, gdi::HandleTable& t, const gdi::MetaRecord& r, int n) {
        ++records;
        return kw::kwEnumMetaFile(dc, t, r, n, 0) == 1;
      }));
  EXPECT_EQ(records, static_cast<int>(page->recordCount()));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(kw::MarkedStripTotal() - start, 30);
  // The strips now stand one below the other from the running total, not where they were drawn.
  if (start >= 0 && start + 30 < 200) {
    EXPECT_EQ(image->GetPixel(20, start + 5), gdi::RGB(0, 0, 0));
    EXPECT_EQ(image->GetPixel(20, start + 25), gdi::RGB(0, 0, 0));
  }

  // A second pass, and a number never handed out, erase nothing.
  std::ofstream(file) << "again";
  for (std::uint32_t marker : {id, id + 1000u}) {
    auto again = Page(marker);
    gdi::EnumEnhMetaFile(nullptr, *again,
                         [](gdi::DC* dc, gdi::HandleTable& t, const gdi::MetaRecord& r, int n) {
                           return kw::kwEnumMetaFile(dc, t, r, n, 0) == 1;
                         });
  }
  EXPECT_TRUE(fs::exists(file));
  fs::remove(file);
}

// Each enumeration stacks its strips from the top: a page played twice looks the same twice.
TEST(kwEnumMetaFileTest, EveryEnumerationStacksFromTheTop) {
  auto page = Page(0);
  ASSERT_NE(page, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    auto image = gdi::ImageDC::Create(100, 200);
    ASSERT_TRUE(gdi::EnumEnhMetaFile(
        image.get(), *page, [](gdi::DC* dc, gdi::HandleTable& t, const gdi::MetaRecord& r, int n) {
          return kw::kwEnumMetaFile(dc, t, r, n, 0) == 1;
        }));
    EXPECT_EQ(kw::MarkedStripTotal(), 30);
    EXPECT_EQ(image->GetPixel(20, 5), gdi::RGB(0, 0, 0));
    EXPECT_EQ(image->GetPixel(20, 25), gdi::RGB(0, 0, 0));
    EXPECT_NE(image->GetPixel(20, 35), gdi::RGB(0, 0, 0));
  }
}

}  // namespace
