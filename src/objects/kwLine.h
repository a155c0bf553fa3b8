// The line object: a straight line from the box's origin to its end point, drawn with the left
// border's pen. The box's signed extent gives the direction and is never normalised.
#pragma once

#include "objects/kwRectangle.h"

namespace kw {

class kwLine : public kwRectangle {
  RT_DECLARE_CLASS()

 public:
  using kwRectangle::kwRectangle;

  // The rectangle record, activity code 4122.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  // The rectangle's, activity code 4136.
  bool InitExpressions(ExpressionCompiler& compiler, int32_t nState) override;
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  // Keeps the box as read (its signs give the direction); TRUE.
  bool PrintInit() override { return true; }
  int32_t ObjType() const override { return kObjLine; }

  int32_t ARROWSTYLE = 0;  // kept for hosts; nothing reads it
};

}  // namespace kw
