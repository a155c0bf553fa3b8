// The ellipse object: an ellipse inscribed in the box with a fill and a drop shadow, outlined
// with the left border's pen.
#pragma once

#include "objects/kwRectangle.h"

namespace kw {

class kwEllipse : public kwRectangle {
  RT_DECLARE_CLASS()

 public:
  using kwRectangle::kwRectangle;

  // The rectangle record, activity code 4119.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  // The rectangle's, activity code 4133.
  bool InitExpressions(ExpressionCompiler& compiler, int32_t nState) override;
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  int32_t ObjType() const override { return kObjEllipse; }
};

}  // namespace kw
