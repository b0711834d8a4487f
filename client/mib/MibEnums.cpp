// The node tree and the OID chooser's enumeration.
#include "client/mib/MibEnums.h"

#include "client/mib/MibNames.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/draw/Icon.h"

namespace {

uintptr_t nodeIcon(BaseObject* entry) {
  Icon* icon = mibNodeImage(static_cast<MibNode*>(entry));
  return icon ? reinterpret_cast<uintptr_t>(icon->getHandle()) : 0;
}

}  // namespace

uint32_t MibNodeTreeEnum::getParentId(BaseObject* entry) {
  return static_cast<MibNode*>(entry)->parentID;
}

uintptr_t MibNodeTreeEnum::getIcon(BaseObject* entry) {
  return nodeIcon(entry);
}

string OidChooserEnum::entryName(BaseObject* entry) {
  return mibChooserName(nodes_, static_cast<MibNode*>(entry));
}

uint32_t OidChooserEnum::getParentId(BaseObject* entry) {
  // A dense parent that is not offered makes the node a top-level row rather than an orphan
  // that the table would look at again for every row it adds.
  uint32_t parent = static_cast<MibNode*>(entry)->denseParentID;
  return parent != BaseObject::noId && inner_->find(parent) ? parent : BaseObject::noId;
}

uintptr_t OidChooserEnum::getIcon(BaseObject* entry) {
  return nodeIcon(entry);
}

IEnum* createOidChooserEnum(Session* session) {
  AMirror* nodes = session ? session->getMirror<MibNode>() : nullptr;
  if (!nodes)
    return nullptr;
  IObjectFilter* named = filterRegexp(memberAccess<&MibNode::denseName>(), ".");
  return new OidChooserEnum(nodes, filterEnum(nodes, named));
}
