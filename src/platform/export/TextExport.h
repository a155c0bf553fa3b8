// The plain-text export type: the texts of each page in reading order (top to bottom, then left
// to right within a line), one line of text per line of the page, pages separated by form
// feeds, written in UTF-8. Pictures and drawing are left out. The file appears only when the
// document is complete.
#pragma once

#include <string>
#include <vector>

#include "platform/export/ExportObject.h"

namespace xp {

class TextExport final : public ExportObject, private ExportReceiver {
 public:
  TextExport() = default;
  ~TextExport() override;

  std::string Pattern() const override { return "*.txt"; }
  std::string PatternName() const override { return "Text (*.txt)"; }

  bool StartDoc(const ExportDocument& doc) override;
  void StartPage() override;
  ExportReceiver& Receiver() override { return *this; }
  bool EndPage() override;
  void EndDoc() override;
  void AbortDoc() override;
  std::string LastError() const override { return error_; }

  // The text of the pages ended so far (what EndDoc writes).
  const std::string& Text() const { return text_; }

 private:
  // One text record: where it starts, how wide and high it is in the page's units.
  struct Piece {
    int32_t top, left, width, height;
    std::string text;
  };

  bool RunsHostCode() const override { return false; }
  bool ReadsDrawing() const override { return false; }
  bool TakesTextComments() const override { return false; }
  bool TakesEveryMove() const override { return false; }
  bool ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) override;

  bool started_ = false, inPage_ = false;
  int pages_ = 0;
  std::vector<Piece> pieces_;
  std::string text_;
  std::string error_;
};

}  // namespace xp
