// Reads any text as an expression the page count may leave unevaluated. Each call must end, and
// an expression must be judged the same as the block made of it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objects/PureExpression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool pure = kw::IsPureExpression(text);
  // A text with its own braces or bars can change how the block reads: only plain ones count.
  if (text.find_first_of("{}|") == std::string::npos &&
      kw::IsPureExpression("{ || " + text + " }") != pure)
    std::abort();
  return 0;
}
