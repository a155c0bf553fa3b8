// What a report does, run end to end through written report files and real DBF tables: labels
// across and down, a forced page break, a fixed band that skips when empty, a field that grows
// over pages, master and child tables through a relation, a bitmap picture and rich text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "E2eFixture.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// Each test writes its tables, describes a report, prints it to PDF and reads the words, lines or
// images back from that file, so the checks see what a reader of the page would see.
class Capabilities : public E2eTest {
 protected:
  // names.dbf with NAME and NOTE.
  void WriteNames(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::vector<rt::Value>> values;
    for (const auto& [name, note] : rows) values.push_back({rt::Value(name), rt::Value(note)});
    // NOTE is a memo, so the 10 is the width of its entry in the record and does not limit the
    // text; the growing-field test stores over 600 characters in it.
    WriteTable("names.dbf", {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}}, values);
  }

  // Finds the first word equal to the whole text, or nullptr. The pointer leads into the caller's
  // vector, which must stay alive and unchanged while it is used; a temporary vector would leave
  // it dangling.
  static const PdfWord* Word(const std::vector<PdfWord>& words, const std::string& text) {
    for (const PdfWord& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
};

TEST_F(Capabilities, LabelsAcrossAndDown) {
  // Five labels in two columns leave the last row half filled, so both a full and a partial row
  // are checked.
  WriteNames({{"L1", ""}, {"L2", ""}, {"L3", ""}, {"L4", ""}, {"L5", ""}});
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across ? "across" : "down");
    SectionSpec s = TableSection("names.dbf", "Names");
    s.fields = LabelSectionFields(2, 3.0, 1.0, 0.5, 0.0, across);
    // 96 design pixels are 72 points, the one-inch height of a label.
    s.bands = {MakeBand(kDetail, 96, {FieldObject("Names.NAME", "", {10, 10, 200, 20})})};
    auto report = Open(WriteReport("labels.rpt", MakeReport({s}, false)));
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    const std::string pdf = PrintPdf(*report, across ? "across.pdf" : "down.pdf");
    const std::vector<PdfWord> words = PdfWords(pdf);
    std::vector<const PdfWord*> l;
    for (const char* name : {"L1", "L2", "L3", "L4", "L5"}) {
      l.push_back(Word(words, name));
      ASSERT_NE(l.back(), nullptr) << name;
    }
    // A label is 3 inches wide with a half-inch gap: the second column starts 252 points on.
    if (across) {
      // Across, the labels run L1 L2, L3 L4, L5. The column step is 3.0 + 0.5 inches, 3.5 * 72 =
      // 252 points, and L5 stands two rows down, 2 * 72 = 144.
      EXPECT_NEAR(l[1]->x - l[0]->x, 252, 1.5);
      EXPECT_NEAR(l[1]->y, l[0]->y, 0.5);
      EXPECT_NEAR(l[2]->x, l[0]->x, 0.5);
      EXPECT_NEAR(l[2]->y - l[0]->y, 72, 1.5);
      EXPECT_NEAR(l[4]->y - l[0]->y, 144, 1.5);
    } else {
      // Down, all five fit in the first column, so x stays the same and each label is one inch
      // lower than the last.
      for (int i = 1; i < 5; ++i) {
        EXPECT_NEAR(l[i]->x, l[0]->x, 0.5) << i;
        EXPECT_NEAR(l[i]->y - l[0]->y, 72.0 * i, 1.5) << i;
      }
    }
    // Closed before the next pass writes labels.rpt again under the same name.
    report->Close();
  }
}

TEST_F(Capabilities, ForcedEjectStartsEachGroupOnAPage) {
  // Equal names stand together, since a group ends where the name changes: two A, one B and two C
  // make three groups.
  WriteNames({{"A", ""}, {"A", ""}, {"B", ""}, {"C", ""}, {"C", ""}});
  SectionSpec s = TableSection("names.dbf", "Names");
  s.groups = {{"Name", "Names.NAME"}};
  // The eject belongs to the group footer, so the page breaks after "end" and the next group's
  // header opens the new page.
  BandOptions eject;
  eject.forceEject = true;
  s.bands = {
      MakeBand(GroupHeader(1), 25, {FieldObject("'Group ' + Names.NAME", "", {0, 0, 200, 20})}),
      MakeBand(kDetail, 20, {FieldObject("'row ' + Names.NAME", "", {20, 0, 200, 18})}),
      MakeBand(GroupFooter(1), 25, {TextObject("end", {0, 0, 100, 20})}, eject)};
  auto report = Open(WriteReport("eject.rpt", MakeReport({s}, false)));
  const std::string pdf = PrintPdf(*report, "eject.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  // Exactly three: the eject of the last footer must not leave an empty fourth page.
  ASSERT_EQ(PdfPages(pdf), 3);
  const std::vector<std::string> a = {"Group A", "row A", "row A", "end"};
  const std::vector<std::string> b = {"Group B", "row B", "end"};
  EXPECT_EQ(PdfPageLines(pdf, 1), a);
  EXPECT_EQ(PdfPageLines(pdf, 2), b);
  EXPECT_EQ(PdfPageLines(pdf, 3).front(), "Group C");
}

// A fixed-size band takes its height on every record, unless it skips when its objects all
// print nothing.
TEST_F(Capabilities, AFixedBandThatSkipsWhenEmptyLeavesNoGap) {
  WriteNames({{"one", ""}, {"", ""}, {"three", ""}});
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skip" : "keep");
    SectionSpec s = TableSection("names.dbf", "Names");
    FieldOptions when;
    // The middle record has an empty name, so the band's only object prints nothing there.
    when.frame.printWhen = "!Empty(Names.NAME)";
    BandOptions options;
    options.skipIfEmpty = skip;
    BandSpec detail =
        MakeBand(kDetail, 30, {FieldObject("Names.NAME", "", {0, 0, 200, 18}, {}, when)}, options);
    detail.fixed = true;
    s.bands = {detail};
    auto report = Open(WriteReport("skip.rpt", MakeReport({s}, false)));
    const std::string pdf = PrintPdf(*report, skip ? "skip.pdf" : "keep.pdf");
    const std::vector<PdfWord> words = PdfWords(pdf);
    const PdfWord* one = Word(words, "one");
    const PdfWord* three = Word(words, "three");
    ASSERT_TRUE(one && three);
    // 30 design pixels are 22.5 points.
    EXPECT_NEAR(three->y - one->y, skip ? 22.5 : 45.0, 1.0);
    report->Close();
  }
}

TEST_F(Capabilities, AGrowingFieldGoesOnOverPages) {
  std::string note;
  for (int i = 1; i <= 150; ++i) note += "w" + std::to_string(i) + " ";
  WriteNames({{"long", note}, {"after", "short"}});
  SectionSpec s = TableSection("names.dbf", "Names");
  FieldOptions grow;
  grow.canGrow = true;
  // The note's box is narrow so that 150 words need many lines. The name has its own column far to
  // the right, clear of the growing text.
  s.bands = {MakeBand(kDetail, 20,
                      {FieldObject("Names.NOTE", "", {0, 0, 60, 18}, {}, grow),
                       FieldObject("Names.NAME", "", {300, 0, 100, 18})})};
  auto report = Open(WriteReport("grow.rpt", MakeReport({s}, false)));
  const std::string pdf = PrintPdf(*report, "grow.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  ASSERT_GE(PdfPages(pdf), 2);
  // Every word once, in order, over the pages; the next record after the last one.
  std::vector<std::string> seen;
  int lastPage = 0;
  for (const PdfLine& l : PdfLines(pdf)) {
    for (size_t at = 0; at < l.text.size();) {
      // The last word of a line has no blank after it: find then gives npos and min takes the
      // text's size. The step to end + 1 passes the size and ends the loop.
      const size_t end = std::min(l.text.find(' ', at), l.text.size());
      const std::string w = l.text.substr(at, end - at);
      // Only the note's words begin with 'w'; "long", "after" and "short" share these pages and
      // are left out here. The empty check comes first because two blanks in a row give an empty
      // word.
      if (!w.empty() && w[0] == 'w') {
        seen.push_back(w);
        lastPage = l.page;
      }
      at = end + 1;
    }
  }
  // Stops the test on a wrong count, because the loop below indexes all 150 places. Count and
  // order together rule out lost, repeated and swapped words.
  ASSERT_EQ(seen.size(), 150u);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(seen[i], "w" + std::to_string(i + 1));
  EXPECT_GE(lastPage, 2);
  const std::vector<PdfLine> lines = PdfLines(pdf);
  const PdfLine* after = FindLine(lines, "after");
  ASSERT_NE(after, nullptr);
  // The next record goes on directly below the note, on the page where its last word printed, not
  // on a page of its own.
  EXPECT_EQ(after->page, lastPage);
}

TEST_F(Capabilities, ChildRecordsFollowTheirMasterThroughTheRelation) {
  // The customers are stored as 2, 1, 3 so that the output shows the master's record order, Baker
  // first, and not the order of the keys.
  WriteTable("cust.dbf", {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}},
             {{rt::Value(int32_t{2}), rt::Value("Baker")},
              {rt::Value(int32_t{1}), rt::Value("Adams")},
              {rt::Value(int32_t{3}), rt::Value("Clark")}});
  // The items of customers 1 and 2 alternate, so a child reader that just took neighbouring
  // records would mix them up.
  WriteTable("items.dbf", {{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 10, 0}},
             {{rt::Value(int32_t{1}), rt::Value("a1")},
              {rt::Value(int32_t{2}), rt::Value("b1")},
              {rt::Value(int32_t{1}), rt::Value("a2")},
              {rt::Value(int32_t{2}), rt::Value("b2")},
              {rt::Value(int32_t{3}), rt::Value("c1")}});
  // Join type "0" prints every matching item of a customer, "1" only the first one, which drops b2
  // and a2.
  for (const char* join : {"0", "1"}) {
    SCOPED_TRACE(join);
    DataSourceSpec source;
    source.root.file = "cust.dbf";
    source.root.alias = "Cust";
    TableSpec items;
    items.file = "items.dbf";
    items.alias = "Items";
    items.relation = "Items.CUSTNO";
    items.parentKey = "Cust.CUSTNO";
    items.joinType = join;
    source.root.children = {items};
    SectionSpec s;
    s.fields = SectionFields();
    SetDataSource(s, source);
    // The name is trimmed because its field is ten characters wide and the blanks would otherwise
    // stand between name and item.
    s.bands = {MakeBand(kDetail, 20,
                        {FieldObject("Trim(Cust.NAME) + ' ' + Items.ITEM", "", {0, 0, 300, 18})})};
    auto report = Open(WriteReport("rel.rpt", MakeReport({s}, false)));
    const std::string pdf = PrintPdf(*report, std::string("rel") + join + ".pdf");
    EXPECT_EQ(ErrorTexts(), "");
    const std::vector<std::string> many = {"Baker b1", "Baker b2", "Adams a1", "Adams a2",
                                           "Clark c1"};
    const std::vector<std::string> one = {"Baker b1", "Adams a1", "Clark c1"};
    EXPECT_EQ(PdfPageLines(pdf, 1), join[0] == '0' ? many : one);
    report->Close();
  }
}

// A 24-bit bitmap: its pixels arrive in the PDF as an image of the bitmap's size.
TEST_F(Capabilities, ABitmapPicturePrints) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the report opens it. The colours stay within a byte: at most 39 * 6 = 234 and 19 * 12 = 228.
  std::ofstream(Path("logo.bmp"), std::ios::binary) << Bitmap24(40, 20, [](int x, int y) {
    return Rgb{x * 6, y * 12, 128};
  });
  WriteNames({{"x", ""}});
  SectionSpec s = TableSection("names.dbf", "Names");
  // The box is twice the bitmap's size, 80 by 40, so finding 40 by 20 below shows that the image
  // keeps its own pixels and is only scaled on the page.
  s.bands = {MakeBand(kPageHeader, 60, {PictureObject("logo.bmp", {0, 0, 80, 40})}),
             MakeBand(kDetail, 20, {FieldObject("Names.NAME", "", {0, 0, 100, 18})})};
  auto report = Open(WriteReport("pic.rpt", MakeReport({s}, false)));
  const std::string pdf = PrintPdf(*report, "pic.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  std::string list;
  // If the tool cannot be run the list stays empty, and the check below fails instead of passing
  // unnoticed.
  if (FILE* p = popen(("pdfimages -list '" + pdf + "' 2>/dev/null").c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) list += buf;
    pclose(p);
  }
  // The blanks belong to the search text, so 40 and 20 must be whole neighbouring columns, width
  // then height.
  EXPECT_NE(list.find("   40    20 "), std::string::npos) << list;
}

TEST_F(Capabilities, RichTextPrintsItsText) {
  // The bold group cuts the sentence into three runs, which must come out as one line with their
  // blanks kept.
  WriteNames(
      {{"r", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain {\\b strong} tail\\par}"}});
  SectionSpec s = TableSection("names.dbf", "Names");
  FieldOptions rich;
  rich.richText = true;
  s.bands = {MakeBand(kDetail, 30, {FieldObject("Names.NOTE", "", {0, 0, 400, 24}, {}, rich)})};
  auto report = Open(WriteReport("rtf.rpt", MakeReport({s}, false)));
  const std::string pdf = PrintPdf(*report, "rtf.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  // The page's whole list of lines is compared, so a control word or the font table's "Arial"
  // printed as text would fail the test.
  const std::vector<std::string> expected = {"plain strong tail"};
  EXPECT_EQ(PdfPageLines(pdf, 1), expected);
}

}  // namespace
}  // namespace kw::e2e
