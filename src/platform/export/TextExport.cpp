#include "platform/export/TextExport.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/DC.h"
#include "platform/runtime/PrivateFiles.h"
#include "platform/runtime/Text.h"

namespace xp {

TextExport::~TextExport() {
  AbortDoc();
}

bool TextExport::StartDoc(const ExportDocument&) {
  error_.clear();
  text_.clear();
  pages_ = 0;
  started_ = !FileName().empty();
  if (!started_) error_ = "no file name";
  return started_;
}

void TextExport::StartPage() {
  pieces_.clear();
  inPage_ = started_;
}

bool TextExport::ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) {
  if (!inPage_) return false;
  // The measuring context holds the text's font: its size tells where the text ends and how
  // far apart two lines are.
  gdi::SIZE size{0, 0};
  dc.GetTextExtentPoint32(text.data(), static_cast<int>(text.size()), &size);
  gdi::TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  pieces_.push_back(Piece{top, left, size.cx, std::max<int32_t>(tm.tmHeight, 1), text});
  return true;
}

bool TextExport::EndPage() {
  if (!inPage_) return false;
  inPage_ = false;
  std::stable_sort(pieces_.begin(), pieces_.end(),
                   [](const Piece& a, const Piece& b) { return a.top < b.top; });
  // A line gathers the pieces whose tops lie within half a line of its first piece's top.
  std::vector<std::vector<const Piece*>> lines;
  int32_t lineTop = 0, lineHeight = 0;
  for (const Piece& p : pieces_) {
    if (lines.empty() || p.top - lineTop >= (std::min(lineHeight, p.height) + 1) / 2) {
      lines.emplace_back();
      lineTop = p.top;
      lineHeight = p.height;
    }
    lines.back().push_back(&p);
  }
  std::string page;
  for (auto& line : lines) {
    std::stable_sort(line.begin(), line.end(),
                     [](const Piece* a, const Piece* b) { return a->left < b->left; });
    std::string out;
    int32_t right = 0;
    bool blankAfter = false;
    for (const Piece* p : line) {
      // The blanks around a piece are layout (a right-aligned number, a padded field): one
      // blank stands for them. Pieces that touch make one word; a gap between them is a blank.
      const size_t first = p->text.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      const size_t last = p->text.find_last_not_of(' ');
      const bool gap = p->left > right + std::max(1, p->height / 8);
      if (!out.empty() && (gap || blankAfter || first > 0)) out += ' ';
      out += p->text.substr(first, last - first + 1);
      blankAfter = last + 1 < p->text.size();
      right = std::max(right, p->left + p->width);
    }
    page += rt::ToUtf8(out) + "\n";
  }
  if (pages_++ > 0) text_ += '\f';
  text_ += page;
  pieces_.clear();
  return true;
}

void TextExport::EndDoc() {
  if (!started_) return;
  if (inPage_) EndPage();
  started_ = false;
  const std::string target = FileName();
  // Through a side file made exclusively beside the target and renamed over it: a link planted
  // at any name there is never followed, and exports to one path at once never share a file.
  if (const int error = rt::ReplaceFileContents(target, text_); error != 0)
    error_ = "cannot write " + target + ": " + std::strerror(error);
}

void TextExport::AbortDoc() {
  started_ = inPage_ = false;
  pieces_.clear();
}

}  // namespace xp
