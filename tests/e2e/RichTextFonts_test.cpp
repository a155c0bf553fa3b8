// Rich text in its fonts: a document whose font table names a face without a family keyword
// (which the reader keeps no entry for) is drawn in the field's own face, not in whatever font the
// object before it left behind; its bold and italic runs keep their own styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class RichTextFonts : public E2eTest {};

// The width of the first word `text` on page 1, in points; -1 when there is none.
double WordWidth(const std::vector<PdfWord>& words, const std::string& text, double top) {
  for (const PdfWord& w : words)
    if (w.text == text && w.y >= top) return w.right - w.x;
  return -1;
}

TEST_F(RichTextFonts, AFaceTheTableDoesNotKeepIsTheFieldsFace) {
  WriteTable(
      "notes.dbf", {{"ITEM", 'C', 10, 0}, {"NOTE", 'C', 200, 0}},
      {{rt::Value("Lamp"), rt::Value("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain words "
                                     "{\\b strong} {\\i slanted}\\par}")}});
  SectionSpec s = TableSection("notes.dbf", "Notes");
  FieldOptions rich;
  rich.richText = true;
  FontSpec bold = BoldFont(18);
  FontSpec italic;
  italic.italic = true;
  // The title in a large bold font comes first; below it the rich text, and the same words in
  // plain fields of the field's face at 10 points to measure against.
  s.bands = {MakeBand(kDetail, 200,
                      {FieldObject("Notes.ITEM", "", {0, 0, 300, 30}, bold),
                       FieldObject("Notes.NOTE", "", {0, 40, 500, 24}, {}, rich),
                       FieldObject("'plain words'", "", {0, 80, 300, 20}),
                       FieldObject("'strong'", "", {0, 110, 300, 20}, BoldFont()),
                       FieldObject("'slanted'", "", {0, 140, 300, 20}, italic)})};
  auto report = Open(WriteReport("rtf.rpt", MakeReport({s}, false)));
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();
  const std::string pdf = ExportPdf(*report, "rtf.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  const std::vector<std::string> expected = {"Lamp", "plain words strong slanted", "plain words",
                                             "strong", "slanted"};
  EXPECT_EQ(PdfPageLines(pdf, 1), expected);
  const std::vector<PdfWord> words = PdfWords(pdf);
  const std::vector<PdfLine> lines = PdfLines(pdf);
  const PdfLine* richLine = FindLine(lines, "plain words strong");
  ASSERT_NE(richLine, nullptr);
  // Each word as wide in the rich text as in its plain field below it: the same face, size and
  // style.
  const double richTop = richLine->y - 1, plainTop = richLine->y + 10;
  for (const char* word : {"plain", "words", "strong", "slanted"}) {
    const double inRich = WordWidth(words, word, richTop);
    const double inPlain = WordWidth(words, word, plainTop);
    ASSERT_GT(inRich, 0) << word;
    EXPECT_NEAR(inRich, inPlain, 0.05) << word;
  }
}

}  // namespace
}  // namespace kw::e2e
