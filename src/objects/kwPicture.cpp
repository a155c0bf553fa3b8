/*
 * Prints a picture in a report box, taken from data embedded in the report, from a named file, or
 * from an expression that gives a file name or the image bytes. ImportCfg loads embedded and named
 * pictures; InitExpressions compiles an expression and LoadImage evaluates it, once then and again
 * for each Print that draws. All of them fill OIMAGE, whose width and height the sizing methods
 * use to keep the box in proportion.
 */
#include "objects/kwPicture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/LanguageLibrary.h"
#include "core/Paths.h"
#include "core/Pixels.h"
#include "core/ReportFile.h"
#include "core/Tokenizer.h"
#include "objects/RunErrors.h"
#include "platform/gdi/DC.h"

namespace kw {

namespace {

bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// A 10-byte decimal field read straight from the file, never descrambled.
int64_t RawNumber(ReportFile& file) {
  const std::string s = file.ReadRaw(10);
  if (s.size() < 10) RaiseReadError(file, "embedded picture cut short");
  char* end = nullptr;
  // Leading blanks are skipped and reading stops at the first character that is no digit; a field
  // without a number gives 0.
  const long long v = std::strtoll(s.c_str(), &end, 10);
  return v;
}

// The file name without its folder, in its own case (folders may be written with either
// separator).
std::string BareName(const std::string& name) {
  const std::string folder = FolderOf(name);
  const size_t b = name.find_first_not_of(" \t");
  const size_t e = name.find_last_not_of(" \t");
  if (b == std::string::npos) return {};
  const std::string trimmed = name.substr(b, e - b + 1);
  // Only the length of the folder is used, so its case does not matter. The minimum keeps substr
  // from throwing when the folder is longer than the trimmed name.
  return trimmed.substr(std::min(folder.size(), trimmed.size()));
}

}  // namespace

kwPicture::kwPicture(gui::Point origin, gui::Dimension dimension) : kwRectangle(origin, dimension) {
  InitPixels();
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 0;
}

bool kwPicture::ReadChunkedImage(ReportFile& file) {
  // Three numbers come first: the count of chunks, the full chunk size and the total. Each chunk
  // then has its own length in front.
  const int64_t count = RawNumber(file);
  const int64_t chunk = RawNumber(file);
  RawNumber(file);  // the total size, not needed
  if (count <= 0) return true;
  std::string joined;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t k = RawNumber(file);
    if (k < 0 || static_cast<uint64_t>(k) > file.Remaining())
      RaiseReadError(file, "embedded picture chunk beyond the file");
    joined += file.ReadRaw(static_cast<size_t>(k));
    // A short chunk is followed by one zero byte more than its shortfall.
    if (k < chunk) {
      // With a chunk size of 1000, a chunk of 400 bytes gets 601 zeros and so takes up 1001 bytes.
      const int64_t pad = chunk - k + 1;
      // Tested before appending, so an oversized pad is never allocated; the inner minimum keeps
      // the unsigned subtraction from wrapping below zero.
      if (pad >
          static_cast<int64_t>(kMaxEmbeddedBytes - std::min(joined.size(), kMaxEmbeddedBytes)))
        RaiseReadError(file, "embedded picture too large");
      joined.append(static_cast<size_t>(pad), '\0');
    }
    if (joined.size() > kMaxEmbeddedBytes) RaiseReadError(file, "embedded picture too large");
  }
  // The image follows a 729-byte wrapper.
  if (joined.size() > 729) OIMAGE->LoadFromDynaString(joined.substr(729));
  return true;
}

bool kwPicture::ImportCfg(const ObjectReadArgs& args, int32_t) {
  kwRectangle::ImportCfg(args, 4123);
  CfgRecord rec = ReadRecord(args.file, 5, true);
  const int v = static_cast<int16_t>(rec.version & 0xFFFF);
  CfgFields f = rec.Fields();
  CSOURCE = f.Text();
  LRETAINASPECTRATIO = f.Whole() == 4;
  LEMBEDPICTURE = f.Flag();
  // Fields are taken in record order, and the last two exist only from versions 1 and 2 on; for
  // older records the members keep their values.
  if (v >= 1) LEXPRESSION = f.Flag();
  if (v >= 2) LEXPISFILE = f.Flag();
  // LoadImage looks at LEXPISFILE only together with LEXPRESSION, so the first must imply the
  // second.
  if (LEXPISFILE) LEXPRESSION = true;

  bool result = true;
  if (LEMBEDPICTURE) {
    // The version decides the layout: 4 has the bare image, 2 and below put a length before it,
    // and the others use chunks.
    if (v == 4) {
      result = OIMAGE->LoadFromOpenFile(args.file);
    } else if (v <= 2) {
      const size_t n = ReadLength(args.file, 10);
      const uint64_t after = args.file.Position() + n;
      result = OIMAGE->LoadFromOpenFile(args.file);
      // Whatever the loader consumed, the records go on after the stated length.
      std::istream& in = args.file.Stream();
      in.clear();
      in.seekg(static_cast<std::streamoff>(after));
    } else {
      ReadChunkedImage(args.file);
    }
  } else if (!LEXPRESSION) {
    const std::string name = BareName(CSOURCE);
    // The data folder wins, then the name as written, then the report's folder. The last is not
    // tested here: if the file is missing, the image stays empty and Print reports it.
    if (!args.dataPath.empty() && FileExists(args.dataPath + name))
      CSOURCE = args.dataPath + name;
    else if (!FileExists(CSOURCE))
      CSOURCE = args.rptPath + name;
    OIMAGE->LoadFromFile(CSOURCE);
  }
  AutoSize();
  return result;
}

bool kwPicture::InitExpressions(ExpressionCompiler& compiler, int32_t) {
  kwRectangle::InitExpressions(compiler, 4137);
  if (LEXPRESSION && !CSOURCE.empty()) {
    BSOURCEEXP = compiler.ExpBlk(CSOURCE);
    if (BSOURCEEXP.IsNil())
      ShowErrorDialog(NewErrorObject(kPictureSourceErrorText, CSOURCE), true);
    else
      LoadImage();
  }
  return true;
}

bool kwPicture::LoadImage() {
  if (CSOURCE.empty()) return true;
  if (LEXPRESSION && LEXPISFILE) {
    const rt::Value name = ExecuteCodeBlock(BSOURCEEXP);
    const std::string file = name.IsString() ? name.AsString() : std::string();
    // An expression that gives no text, or only spaces, leaves the image empty without a message;
    // any other name that fails to load is reported.
    if (!OIMAGE->LoadFromFile(file) && file.find_first_not_of(' ') != std::string::npos)
      ReportPictureFileError(this, file);
  } else if (LEXPRESSION) {
    OIMAGE->LoadFromCodeBlock(BSOURCEEXP);
  } else {
    OIMAGE->LoadFromFile(CSOURCE);
  }
  return true;
}

bool kwPicture::SetPictureFile(gui::Window* owner, const std::string& file) {
  // Loaded into a local image first, so a bad file leaves the current picture, source and flags
  // untouched.
  kwImage loaded;
  if (!loaded.LoadFromFile(file)) {
    ErrorMsg(owner, kwLangString(kPictureFileCaptionText),
             kwLangString(kPictureFileErrorText) + file);
    return false;
  }
  OIMAGE = loaded.Clone();
  CSOURCE = file;
  LEXPRESSION = LEXPISFILE = false;
  AutoSize();
  return true;
}

void kwPicture::_SetARHeight() {
  const int32_t iw = OIMAGE->Width(), ih = OIMAGE->Height();
  // A 400 by 300 image in a box 200 wide gives a height of 150. Working in double keeps the
  // product from overflowing.
  if (iw >= 1) kwRectangle::SetAbsHeight(WinInt(static_cast<double>(ih) * AbsWidth() / iw));
}

void kwPicture::_SetARWidth() {
  const int32_t iw = OIMAGE->Width(), ih = OIMAGE->Height();
  if (ih >= 1) kwRectangle::SetAbsWidth(WinInt(static_cast<double>(iw) * AbsHeight() / ih));
}

bool kwPicture::AutoSize() {
  const int32_t iw = OIMAGE->Width(), ih = OIMAGE->Height();
  if (iw < 1 || ih < 1) return true;
  const int ppiX = ScreenHPixelsPerInch(), ppiY = ScreenVPixelsPerInch();
  if (ppiX <= 0 || ppiY <= 0) return true;
  // Image size in twips, 1440 to the inch. The two resolutions may differ, so the ratio is taken
  // from real lengths: 192 by 96 pixels at 96 per inch are 2880 by 1440, and a box 1000 wide
  // becomes 500 high.
  const double wT = iw * 1440.0 / ppiX, hT = ih * 1440.0 / ppiY;
  if (wT > 0 && hT > 0 && LRETAINASPECTRATIO)
    kwRectangle::SetAbsHeight(Bounded(WinInt(hT * AbsWidth() / wT), kMaxCoordinate));
  return true;
}

void kwPicture::SetBoundingBox(const gui::BoundingBox& box) {
  // The old size shows which side changed more, and that side leads: from 200 by 100 to 260 by 110
  // the width moved by 60 and the height by 10, so the height is recomputed. On equal changes the
  // height leads.
  const int32_t w = AbsWidth(), h = AbsHeight();
  kwRectangle::SetBoundingBox(box);
  if (!KeepsAspect()) return;
  if (std::abs(AbsWidth() - w) > std::abs(AbsHeight() - h))
    _SetARHeight();
  else
    _SetARWidth();
}

void kwPicture::SetEndPoint(gui::Point p) {
  // Taken before the move, for the same choice of leading side as in SetBoundingBox.
  const int32_t w = AbsWidth(), h = AbsHeight();
  kwRectangle::SetEndPoint(p);
  if (!KeepsAspect()) return;
  if (std::abs(AbsWidth() - w) > std::abs(AbsHeight() - h))
    _SetARHeight();
  else
    _SetARWidth();
}

int32_t kwPicture::Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                         bool reprint, GDIObjectCache* cache, const rt::Value& text) {
  if (reprint) return 0;
  if (!print) return AbsTop();
  if (LEXPRESSION)
    LoadImage();
  else if (!LEMBEDPICTURE && !CSOURCE.empty() && !OIMAGE->IsValid())
    ReportPictureFileError(this, CSOURCE);
  const int32_t L = LEFTTHICKNESS, T = TOPTHICKNESS, R = RIGHTTHICKNESS, B = BOTTOMTHICKNESS;
  // The picture starts half a border inside the box, but at least 1: a thickness of 6 gives 3,
  // none gives 1.
  const int32_t ix = x + WinLeft() + std::max(1, L >> 1);
  const int32_t iy = y + WinTop() + std::max(1, T >> 1);
  int32_t w = AbsWidth(), h = AbsHeight();
  const int32_t iw = OIMAGE->Width(), ih = OIMAGE->Height();
  if (LEXPRESSION && LRETAINASPECTRATIO && OIMAGE->IsValid() && iw > 0 && ih > 0) {
    // An image smaller than the box on both sides keeps its own size; otherwise it is fitted into
    // the box. For a 400 by 200 box and a 300 by 300 image, the ratio 2 exceeds 1, so the width
    // becomes 200 and the height stays 200.
    if (iw < w && ih < h) {
      w = iw;
      h = ih;
    } else if (h > 0) {
      const double box = static_cast<double>(w) / h, image = static_cast<double>(iw) / ih;
      if (box > image)
        w = WinInt(h * image);
      else
        h = WinInt(w / image);
    }
  }
  w = w - (L >> 1) - (R >> 1);
  h = h - (T >> 1) - (B >> 1);
  // The rectangle goes first, so that the picture lies on top of it.
  kwRectangle::Print(device, x, y, print, bottom, reprint, cache, text);
  if (gdi::DC* dc = device.DeviceContext()) {
    dc->SelectClipRgn(gdi::HRGN{});
    // From source corner 0, 0 the whole image is stretched to w by h; without an image Draw only
    // answers false.
    OIMAGE->Draw(*dc, ix, iy, w, h, 0, 0, true);
  }
  return AbsTop();
}

bool kwPicture::Destroy() {
  OIMAGE->Destroy();
  return kwRectangle::Destroy();
}

}  // namespace kw
