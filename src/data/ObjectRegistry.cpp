#include "data/ObjectRegistry.h"

#include "core/KwState.h"

namespace kw {

uint32_t RegisterObject(const rt::Value& object) {
  rt::Array& objs = RegisteredObjects();
  if (objs.IsNull()) objs = rt::Array::New();
  objs.Add(object);
  return static_cast<uint32_t>(objs.Len());
}

void UnRegisterObject(uint32_t id) {
  rt::Array& objs = RegisteredObjects();
  if (objs.IsNull() || id < 1 || id > objs.Len()) return;
  auto& items = objs.Items();
  items[id - 1] = rt::Value();
  // Only trailing gaps go: an id in the middle must stay unused while later entries live,
  // because their numbers are compiled into expression texts.
  while (!items.empty() && items.back().IsNil()) items.pop_back();
}

rt::Value RegisteredObject(int64_t id) {
  const rt::Array& objs = RegisteredObjects();
  if (objs.IsNull() || id < 1 || static_cast<uint64_t>(id) > objs.Len()) return {};
  return objs.Items()[static_cast<size_t>(id - 1)];
}

size_t RegisteredObjectCount() {
  const rt::Array& objs = RegisteredObjects();
  return objs.IsNull() ? 0 : objs.Len();
}

}  // namespace kw
