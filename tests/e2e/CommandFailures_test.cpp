// The kwreport command on runs that fail: whatever was written on the way, the command says
// nothing of having written it, exits non-zero and leaves the engine's error on stderr. A run
// that stops before its pages leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RunCases.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class CommandFailures : public E2eTest {
 public:
  // orders.dbf with 30 items and a report whose detail band prints `expression`.
  void WriteList(const std::string& expression) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
    WriteTable("orders.dbf", {{"ITEM", 'C', 10, 0}}, rows);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.bands = {MakeBand(kPageHeader, 30, {TextObject("Items", {0, 0, 300, 20})}),
               MakeBand(kDetail, 20, {FieldObject(expression, "", {0, 0, 200, 18})})};
    WriteReport("run.rpt", MakeReport({s}, false));
  }
  // The grouped sample as run.rpt with its section header and data source damaged.
  void WriteDamaged() {
    ASSERT_TRUE(WriteSamples(dir_));
    std::ifstream in(Path("grouped.rpt"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at : {201, 202, 204, 209, 223, 233, 249}) {
      ASSERT_LT(at, bytes.size());
      bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    }
    std::ofstream(Path("run.rpt"), std::ios::binary) << bytes;
  }
};

TEST_F(CommandFailures, AFailedRunSaysNothingOfWritingIt) {
  struct Case {
    const char* name;
    std::function<void(CommandFailures&)> write;
    const char* args;
    const char* said;  // a part of stderr
    bool fileRemains;  // the pages printed around the error stay where they went
  };
  const Case kCases[] = {
      {"a damaged report", [](CommandFailures& t) { t.WriteDamaged(); },
       "export run.rpt --out run.pdf", "Section 1", true},
      {"a field that does not compile",
       [](CommandFailures& t) { t.WriteList("SubStr(Orders.ITEM"); },
       "export run.rpt --out run.pdf", "SubStr(Orders.ITEM", true},
      {"a field that fails from record 11 on",
       [](CommandFailures& t) {
         t.WriteList("IIF(RECNO() > 10, SubStr(Orders.ITEM, 'x'), Orders.ITEM)");
       },
       "export run.rpt --out run.pdf", "Argument error", true},
      {"a printed field that fails",
       [](CommandFailures& t) {
         t.WriteList("IIF(RECNO() > 10, SubStr(Orders.ITEM, 'x'), Orders.ITEM)");
       },
       "print run.rpt --out run.pdf", "Argument error", true},
      {"a page range beyond the end", [](CommandFailures& t) { t.WriteList("Orders.ITEM"); },
       "print run.rpt --out run.pdf --from 5 --to 6", "beyond the last page", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("run.pdf"));
    c.write(*this);
    const CommandOutcome o = RunCommand(dir_, c.args);
    EXPECT_NE(o.status, 0) << o.out << o.err;
    EXPECT_EQ(o.out.find("wrote"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("printed on"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    EXPECT_EQ(std::filesystem::exists(Path("run.pdf")), c.fileRemains);
  }
  // The same command on a sound report says what it wrote.
  WriteList("Orders.ITEM");
  const CommandOutcome sound = RunCommand(dir_, "export run.rpt --out run.pdf");
  EXPECT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(sound.out, "wrote " + Path("run.pdf") + " (1 page)\n");
}

}  // namespace
}  // namespace kw::e2e
