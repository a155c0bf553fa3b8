// The sample generator at sizes of the user's choosing: customer numbers that stay right when
// the product of the two sizes passes 32 bits, sums whose pictures hold the data's totals, and
// sizes it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "E2eFixture.h"
#include "platform/rdd/Db.h"

namespace kw::e2e {
namespace {

class SampleSizes : public E2eTest {
 protected:
  // Runs kwsamples with `args` (the folder last); answers its exit status.
  int Generate(const std::string& args) {
    const std::string command =
        std::string("'") + KW_SAMPLES + "' " + args + " >'" + Path("samples.out") + "' 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

TEST_F(SampleSizes, CustomerNumbersStayRightPastThirtyTwoBits) {
  // 50,000 x 50,000 passes 2^31 from order 42,950 on.
  ASSERT_EQ(Generate("--orders 50000 --customers 50000 '" + Path("s") + "'"), 0);
  ASSERT_TRUE(rdd::DbUseArea(true, "DBFNTX", Path("s/orders.dbf"), "SAMPLEORDERS", true, true));
  EXPECT_EQ(rdd::LastRec(), 50000u);
  int64_t previous = 0;
  for (uint32_t r = 1; r <= 50000; r += 997) {
    ASSERT_TRUE(rdd::DbGoto(r));
    const int64_t customer = rdd::FieldGet(1).AsLong();
    EXPECT_EQ(customer, r) << "order " << r;  // one order per customer
    EXPECT_GT(customer, previous);
    previous = customer;
  }
  ASSERT_TRUE(rdd::DbGoto(50000));
  EXPECT_EQ(rdd::FieldGet(1).AsLong(), 50000);
  rdd::DbCloseArea();
}

TEST_F(SampleSizes, TheCrossTabsSumsFitTheirPicturesAtALargeSize) {
  ASSERT_EQ(Generate("--orders 20000 --customers 1333 '" + Path("s") + "'"), 0);
  auto report = Open(Path("s/crosstab.rpt"));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "crosstab.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  const std::vector<std::string> lines = PdfPageLines(pdf, 1);
  ASSERT_GT(lines.size(), 14u);
  for (const std::string& line : lines) EXPECT_EQ(line.find('*'), std::string::npos) << line;
}

TEST_F(SampleSizes, SizesOutsideTheirRangeAreRefused) {
  const char* const kArgs[] = {"--orders 0 out",          "--orders x out",           "--orders",
                               "--customers 1000000 out", "--orders 5 --bogus 1 out", ""};
  for (const char* args : kArgs) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Generate(args), 2);
  }
}

}  // namespace
}  // namespace kw::e2e
