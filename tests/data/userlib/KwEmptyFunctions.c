/* A function library that lists nothing: the engine frees it again. */
#include <stddef.h>

#define EXPORT __attribute__((visibility("default")))

static const char* const kList[] = {NULL};

EXPORT const char* const* kwFunctionList(void) {
  return kList;
}
