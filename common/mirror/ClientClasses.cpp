// The client class table (ClientClasses.h).
#include "common/mirror/ClientClasses.h"

#include "runtime/Map.h"

namespace {

map<uint32_t, ClientMirrorMaker>& clientMakers() {
  // Built on first use and never deleted, so registrations run from other files' static
  // initialisers find it ready and static destructors can still reach it.
  static auto* makers = new map<uint32_t, ClientMirrorMaker>;
  return *makers;
}

}  // namespace

void registerClientMirrorMaker(uint32_t typeId, ClientMirrorMaker make) {
  clientMakers()[typeId] = make;
}

void forgetClientMirrorMaker(uint32_t typeId) {
  clientMakers().erase(typeId);
}

ClientMirrorMaker clientMirrorMaker(uint32_t typeId) {
  // The lookup adds no entry for an unknown id, unlike operator[].
  ClientMirrorMaker const* found = clientMakers().get(typeId);
  return found ? *found : nullptr;
}

unsigned clientClassCount() {
  return clientMakers().size();
}
