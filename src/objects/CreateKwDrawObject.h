// The object factory: turns the type code a band record stores for each object into a new
// object of the right class, which then reads its own records.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "objects/kwRectangle.h"

namespace kw {

using DrawObjectRef = std::shared_ptr<kwRectangle>;

// A new object for type code nType with the initial box, or null for a code no class answers
// to. cText goes to the field classes that keep a fixed text, oDataSource to the cross-tab and
// tag fields.
DrawObjectRef CreateKwDrawObject(int32_t nType, gui::Point origin, gui::Dimension dimension,
                                 const std::string& cText = {}, const rt::Value& oDataSource = {});

// How the classes built elsewhere (fields, pictures, charts) join the factory: a creator for a
// code from 1 to 14. Registering a code again replaces its creator; an empty creator removes it.
using DrawObjectCreator =
    std::function<DrawObjectRef(gui::Point origin, gui::Dimension dimension,
                                const std::string& cText, const rt::Value& oDataSource)>;
bool RegisterDrawObjectCreator(int32_t nType, DrawObjectCreator creator);

}  // namespace kw
