#include <stdexcept>
#include <string>

namespace rt {
// Temporary until the error system lands.
void RaiseArrayBoundError(size_t index1, size_t len) {
  throw std::out_of_range("array index " + std::to_string(index1) + " of " + std::to_string(len));
}
}  // namespace rt
