// The installed factory of the all-objects enumeration.
#include "client/panel/AllObjects.h"

#include "common/object/IEnum.h"

namespace {

AllObjectsFactory allObjectsFactory = nullptr;

}  // namespace

AllObjectsFactory setAllObjectsFactory(AllObjectsFactory factory) {
  AllObjectsFactory before = allObjectsFactory;
  allObjectsFactory = factory;
  return before;
}

// An unset factory and one that answers null both end in the shared empty enumeration, so callers
// get an enumeration either way.
IEnum* createAllObjectsEnum(Session* session) {
  IEnum* made = allObjectsFactory ? allObjectsFactory(session) : nullptr;
  return made ? made : emptyEnum();
}
