// Report files damaged in the section's header and data-source block: whichever bytes are
// changed, the command never passes the run off as a success, and the error or warning names
// what was lost. Undamaged, the same sample prints its 80 pages without a word on stderr.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RunCases.h"

namespace kw::e2e {
namespace {

class DamagedReports : public E2eTest {
 protected:
  // grouped.rpt of the samples with the bytes at `offsets` changed to `to` (0: each one's bits
  // flipped by 0x5A), written as `name`.
  void Damage(const std::string& name, const std::vector<size_t>& offsets, char to) {
    std::ifstream in(Path("grouped.rpt"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at : offsets) {
      ASSERT_LT(at, bytes.size());
      bytes[at] = to ? to : static_cast<char>(bytes[at] ^ 0x5A);
    }
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
};

TEST_F(DamagedReports, ADamagedSectionIsSaidAndTheRunFails) {
  ASSERT_TRUE(WriteSamples(dir_));
  const CommandOutcome sound = RunCommand(dir_, "export grouped.rpt --out sound.pdf");
  ASSERT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(sound.err, "");
  EXPECT_EQ(PdfPages(Path("sound.pdf")), 80);

  struct Case {
    const char* name;
    std::vector<size_t> offsets;
    char to;
    const char* said;  // a part of stderr
  };
  // The section record ends at 203, its data-source mark is at 204, the class name's length at
  // 205, the data source's first record follows.
  const Case kCases[] = {
      {"header and data source", {201, 202, 204, 209, 223, 233, 249}, 0, "Section 1"},
      {"data-source mark", {204}, 'X', "Section 1"},
      {"data-source mark blank", {204}, ' ', "Section 1"},
      {"class-name length", {209}, 'X', "data source"},
      {"record length", {233}, 'X', "Report Error"},
      {"table count", {249}, 'X', "Report Error"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Damage("damaged.rpt", c.offsets, c.to);
    std::filesystem::remove(Path("damaged.pdf"));
    const CommandOutcome o = RunCommand(dir_, "export damaged.rpt --out damaged.pdf");
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace kw::e2e
