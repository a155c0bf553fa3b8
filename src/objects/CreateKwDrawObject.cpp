/*
 * Creates report objects from their type code, asking a table of registered creators first and
 * falling back to the classes built in here. Both functions accept codes 1 to 14 only.
 */
#include "objects/CreateKwDrawObject.h"

#include <array>

#include "objects/kwEllipse.h"
#include "objects/kwEmbeddedSectionObj.h"
#include "objects/kwGraph.h"
#include "objects/kwLine.h"
#include "objects/kwPicture.h"
#include "objects/kwText.h"

namespace kw {

namespace {

// Fifteen slots let codes 1 to 14 index the table directly, with slot 0 unused.
std::array<DrawObjectCreator, 15>& Creators() {
  static std::array<DrawObjectCreator, 15> table;
  return table;
}

}  // namespace

bool RegisterDrawObjectCreator(int32_t nType, DrawObjectCreator creator) {
  if (nType < 1 || nType > 14) return false;
  Creators()[nType] = std::move(creator);
  return true;
}

DrawObjectRef CreateKwDrawObject(int32_t nType, gui::Point origin, gui::Dimension dimension,
                                 const std::string& cText, const rt::Value& oDataSource) {
  if (nType < 1 || nType > 14) return nullptr;
  // An empty slot tests false, so a registered creator takes precedence over the built-in class
  // for the same code. Only creators receive cText and oDataSource; the classes below get just the
  // box.
  if (const DrawObjectCreator& c = Creators()[nType])
    return c(origin, dimension, cText, oDataSource);
  switch (nType) {
    case kObjEllipse:
      return std::make_shared<kwEllipse>(origin, dimension);
    case kObjLine:
      return std::make_shared<kwLine>(origin, dimension);
    case kObjPicture:
      return std::make_shared<kwPicture>(origin, dimension);
    case kObjRectangle:
      return std::make_shared<kwRectangle>(origin, dimension);
    case kObjText:
      return std::make_shared<kwText>(origin, dimension);
    case kObjEmbeddedSection:
      return std::make_shared<kwEmbeddedSectionObj>(origin, dimension);
    case kObjGraph:
      return std::make_shared<kwGraph>(origin, dimension);
    default:
      return nullptr;
  }
}

}  // namespace kw
