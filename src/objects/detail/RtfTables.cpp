/*
 * Holds the two constant tables that drive the reader: keywords with their default number and kind
 * of action, and the properties that say which field a number goes to. A scanned keyword is looked
 * up by name, and for a Prop row its value is the 1-based number of a property row, which the
 * reader fetches next. Both tables are built together on first use and never change afterwards, so
 * the pointers and spans handed out stay valid until the program ends.
 */
#include "objects/detail/RtfTables.h"

#include <array>

namespace kw {
namespace {

using K = RtfKind;

// The sizes must match what Build fills in: 42 single keywords, 31 skipped destinations and the
// last 2 make 75.
struct Tables {
  std::array<RtfKeywordRow, 75> keywords;
  std::array<RtfPropertyRow, 31> properties;
};

Tables Build() {
  Tables t{};
  size_t k = 0;
  // Writes the next slot without a bounds check, so a new keyword needs a larger array size first.
  // The row keeps only a view of the name, which is sound for the string literals used here.
  auto key = [&](std::string_view w, int32_t def, bool useDef, K kind, int32_t value) {
    t.keywords[k++] = RtfKeywordRow{w, def, useDef, kind, value};
  };
  key("b", 1, false, K::Prop, 1);
  key("ul", 1, false, K::Prop, 23);
  key("ulnone", 0, true, K::Prop, 23);
  key("i", 1, false, K::Prop, 10);
  key("fs", 24, false, K::Prop, 9);
  key("cf", 1, false, K::Prop, 31);
  key("tab", 0, false, K::Char, 9);
  // Two rows that carry a backslash in front of a line-end code: a scanned keyword is letters or
  // one non-letter, so they never match and raw line ends stay out of the text.
  key("\\0x0a", 0, false, K::Char, 0);
  key("\\0x0d", 0, false, K::Char, 10);
  key("rquote", 0, false, K::Char, '\'');
  key("{", 0, false, K::Char, '{');
  key("}", 0, false, K::Char, '}');
  key("\\", 0, false, K::Char, '\\');
  key("pard", 0, false, K::Prop, 18);
  // Sends the same character 10 as \line, so both end a paragraph in the model.
  key("par", 0, false, K::Char, 10);
  key("li", 0, false, K::Prop, 13);
  key("ri", 0, false, K::Prop, 20);
  key("fi", 0, false, K::Prop, 4);
  // The four alignment keywords share row 11 and differ only in their forced number, so a number
  // written in the document cannot alter them.
  key("qc", 1, true, K::Prop, 11);
  key("ql", 0, true, K::Prop, 11);
  key("qr", 2, true, K::Prop, 11);
  key("qj", 4, true, K::Prop, 11);
  key("tx", 0, false, K::Prop, 30);
  key("f", 0, false, K::Prop, 5);
  key("froman", 16, true, K::Prop, 7);
  key("fswiss", 32, true, K::Prop, 7);
  key("fmodern", 48, true, K::Prop, 7);
  key("fscript", 64, true, K::Prop, 7);
  key("fdecor", 80, true, K::Prop, 7);
  key("fnil", 96, true, K::Prop, 7);
  key("fcharset", 0, false, K::Prop, 6);
  key("fprq", 0, false, K::Prop, 8);
  // The forced default is consulted for Prop rows only; a Spec row gets the number as read, so
  // \red200 hands on 200.
  key("red", 0, true, K::Spec, kRtfSpecRed);
  key("green", 0, true, K::Spec, kRtfSpecGreen);
  key("blue", 0, true, K::Spec, kRtfSpecBlue);
  key("deftab", 0, false, K::Spec, kRtfSpecDeftab);
  key("deff", 0, false, K::Spec, kRtfSpecDeff);
  key("colortbl", 0, false, K::Dest, kRtfDestColorTable);
  key("fonttbl", 0, false, K::Dest, kRtfDestFontTable);
  key("bin", 0, false, K::Spec, kRtfSpecBin);
  key("'", 0, false, K::Spec, kRtfSpecHex);
  key("*", 0, false, K::Spec, kRtfSpecSkipUnlisted);
  // The text inside these groups is not body text; the Dest row makes the reader drop everything
  // up to the closing brace.
  for (std::string_view skipped :
       {"author",  "buptim",   "comment",  "creatim", "doccomm",    "footer",   "footerf",
        "footerl", "footerr",  "footnote", "ftncn",   "ftnsep",     "ftnsepc",  "header",
        "headerf", "headerl",  "headerr",  "info",    "keywords",   "operator", "pict",
        "printim", "private1", "revtim",   "rxe",     "stylesheet", "subject",  "tc",
        "title",   "txe",      "xe"})
    key(skipped, 0, false, K::Dest, kRtfDestSkip);
  key("plain", 0, false, K::Prop, 19);
  key("line", 0, false, K::Char, 10);

  using A = RtfAction;
  using T = RtfTarget;
  // Position is meaning here: the Prop keywords above and the cases in RTF::ParseSpecialProperty
  // name rows by number. Rows without a keyword beside them keep the later ones in place; removing
  // one would, for example, send \cf to the wrong field.
  t.properties = {{
      {A::Byte, T::Character, kRtfChrBold},       // 1 b
      {A::Word, T::SpareA, 1},                    // 2
      {A::Byte, T::SpareB, 8},                    // 3
      {A::Special, T::Paragraph, kRtfParFirst},   // 4 fi
      {A::Word, T::Character, kRtfChrFont},       // 5 f
      {A::Word, T::FontEntry, kRtfFontCharSet},   // 6 fcharset
      {A::Word, T::FontEntry, kRtfFontFamily},    // 7 froman .. fnil
      {A::Word, T::FontEntry, kRtfFontPitch},     // 8 fprq
      {A::Word, T::Character, kRtfChrHeight},     // 9 fs
      {A::Byte, T::Character, kRtfChrItalic},     // 10 i
      {A::Byte, T::Paragraph, kRtfParAlign},      // 11 qc ql qr qj
      {A::Byte, T::SpareB, 9},                    // 12
      {A::Word, T::Paragraph, kRtfParLeft},       // 13 li
      {A::Byte, T::SpareA, 5},                    // 14
      {A::Word, T::SpareB, 7},                    // 15
      {A::Word, T::SpareA, 3},                    // 16
      {A::Word, T::SpareA, 4},                    // 17
      {A::Special, T::Paragraph, 0},              // 18 pard
      {A::Special, T::Character, 0},              // 19 plain
      {A::Word, T::Paragraph, kRtfParRight},      // 20 ri
      {A::Byte, T::SpareA, 2},                    // 21
      {A::Special, T::SpareA, 0},                 // 22
      {A::Byte, T::Character, kRtfChrUnderline},  // 23 ul ulnone
      {A::Word, T::SpareB, 3},                    // 24
      {A::Word, T::SpareB, 1},                    // 25
      {A::Word, T::SpareB, 5},                    // 26
      {A::Word, T::SpareB, 6},                    // 27
      {A::Word, T::SpareB, 2},                    // 28
      {A::Word, T::SpareB, 4},                    // 29
      {A::Word, T::TabStop, 0},                   // 30 tx
      {A::Word, T::Character, kRtfChrColor},      // 31 cf
  }};
  return t;
}

// A function-local static is built once, at the first call, even if several threads arrive
// together.
const Tables& TheTables() {
  static const Tables tables = Build();
  return tables;
}

}  // namespace

void BuildRtfTables() {
  (void)TheTables();
}

std::span<const RtfKeywordRow> RtfKeywordTable() {
  return TheTables().keywords;
}

std::span<const RtfPropertyRow> RtfPropertyTable() {
  return TheTables().properties;
}

// Compares exactly and with case, so \B does not find the row of \b. The first match wins, and
// null tells the reader that the keyword is unlisted.
const RtfKeywordRow* FindRtfKeyword(std::string_view keyword) {
  for (const RtfKeywordRow& row : TheTables().keywords)
    if (row.keyword == keyword) return &row;
  return nullptr;
}

const RtfPropertyRow* RtfProperty(int32_t row) {
  // Rows count from 1: row 31 is index 30, while 0 and 32 answer null, which the reader turns into
  // kRtfBadRow.
  if (row < 1 || row > 31) return nullptr;
  return &TheTables().properties[static_cast<size_t>(row - 1)];
}

}  // namespace kw
