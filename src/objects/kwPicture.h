// The picture object: an image inside its box, over the box's fill, shadow and borders. The
// image comes from a file looked up in the data and report folders, from image data embedded in
// the definition file, or from an expression evaluated per record that gives the image's bytes
// or a file name. The picture can keep the image's aspect ratio.
#pragma once

#include <memory>
#include <string>

#include "objects/kwImage.h"
#include "objects/kwRectangle.h"

namespace gui {
class Window;
}

namespace kw {

// Language texts of the picture's messages.
inline constexpr int kPictureSourceErrorText = 4027;
inline constexpr int kPictureFileCaptionText = 4058;
inline constexpr int kPictureFileErrorText = 4054;

class kwPicture : public kwRectangle {
  RT_DECLARE_CLASS()

 public:
  // The largest joined embedded image of the chunked layout; a larger one is a damaged file.
  static constexpr size_t kMaxEmbeddedBytes = size_t{64} << 20;

  // The rectangle's box without borders; refreshes the screen resolution.
  kwPicture(gui::Point origin = {}, gui::Dimension dimension = {});

  // The rectangle record (activity 4123), the picture record and, when embedded, the image data
  // that follows it; otherwise the file is looked up and loaded. FALSE when embedded data of the
  // direct layouts does not load (the band drops the object); damaged framing raises.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  // The rectangle's (activity 4137); an expression picture compiles its source (one that does
  // not compile is shown: language text 4027 + the text) and loads its first image. TRUE.
  bool InitExpressions(ExpressionCompiler& compiler, int32_t nState) override;
  // The box, then the image inside the border inset; an expression picture reloads first and,
  // keeping the aspect ratio, is fitted into the box without being enlarged.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  bool Destroy() override;
  int32_t ObjType() const override { return kObjPicture; }

  // Box assignments that keep the image's aspect ratio (file and embedded pictures only).
  void SetBoundingBox(const gui::BoundingBox& box) override;
  void SetEndPoint(gui::Point p) override;

  // Loads the file; on success it becomes the source and the box follows the image (AutoSize);
  // on failure a message box owned by owner. Answers whether the file loaded.
  bool SetPictureFile(gui::Window* owner, const std::string& file);
  // (Re)loads the image from its source; TRUE.
  bool LoadImage();
  // With the aspect flag: the height follows the width as the image's proportions at screen
  // resolution say. TRUE.
  bool AutoSize();
  // The height from the width, and the width from the height, by the image's proportions.
  void _SetARHeight();
  void _SetARWidth();

  const kwImage& Image() const { return *OIMAGE; }
  kwImage& Image() { return *OIMAGE; }
  int32_t ImageWidth() const { return OIMAGE->Width(); }
  int32_t ImageHeight() const { return OIMAGE->Height(); }

  std::string CSOURCE;
  rt::Value BSOURCEEXP;
  bool LEXPRESSION = false;
  bool LEXPISFILE = false;
  bool LEMBEDPICTURE = false;
  bool LRETAINASPECTRATIO = false;

 private:
  bool ReadChunkedImage(ReportFile& file);
  bool KeepsAspect() const { return LRETAINASPECTRATIO && !LEXPRESSION; }
  std::unique_ptr<kwImage> OIMAGE = std::make_unique<kwImage>();
};

}  // namespace kw
