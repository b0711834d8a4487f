// The table of the client's own classes of server types: some types have a class of the client
// derived from the registered one (marks, pictures, behaviour of the rows). A session mirrors
// each list once, with the class of whoever asked first; so that this never depends on who asks
// first, every list of such a type is mirrored with its client class, and a request for a base
// class gets that mirror. Filled at start-up with the other registrations, before any session
// connects; read on the GUI thread.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/mirror/Mirror.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectInterface.h"

// Makes a new, unstarted mirror of the client class (count 0).
using ClientMirrorMaker = AMirror* (*)();

// Enters the maker for the type id; a second registration of the id replaces the first.
void registerClientMirrorMaker(uint32_t typeId, ClientMirrorMaker make);
// Takes the type id out of the table (tests that enter a class leave the table as they found it).
void forgetClientMirrorMaker(uint32_t typeId);
// The maker registered for the type id, or null.
ClientMirrorMaker clientMirrorMaker(uint32_t typeId);
// How many types have a client class.
unsigned clientClassCount();

// Enters T, derived from its type's registered class, as the client class of that type.
template <class T>
void registerClientClass() {
  ref_ptr<BaseObject> probe = new T;
  if (ObjectInterface* iface = probe->getIface())
    registerClientMirrorMaker(iface->typeId, []() -> AMirror* { return new Mirror<T>; });
}
