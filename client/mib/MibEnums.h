// The enumerations the MIB views show: the node mirror as a tree by parentID with the node
// images, and the OID chooser's nodes (those with a dense name, under their dense parent, named
// with their OID path).
#pragma once

#include "common/object/EnumCombinators.h"

class Session;

// The nodes by parentID, each with its node image.
class MibNodeTreeEnum final : public EnumProxy {
 public:
  explicit MibNodeTreeEnum(IEnum* nodes) : EnumProxy(nodes) {}
  uint32_t getParentId(BaseObject* entry) override;
  uintptr_t getIcon(BaseObject* entry) override;
  using EnumProxy::getIcon;
};

// The chooser's nodes: entryName is mibChooserName, the parent the denseParentID. `nodes` is the
// whole node mirror (the names walk it), `shown` its subset with dense names.
class OidChooserEnum final : public EnumProxy {
 public:
  OidChooserEnum(IEnum* nodes, IEnum* shown) : EnumProxy(shown), nodes_(nodes) {}
  string entryName(BaseObject* entry) override;
  uint32_t getParentId(BaseObject* entry) override;
  uintptr_t getIcon(BaseObject* entry) override;
  using EnumProxy::getIcon;

 private:
  ref_ptr<IEnum> nodes_;
};

// The chooser enumeration of the session's "Mib Node" mirror (count 0), or null without one.
IEnum* createOidChooserEnum(Session* session);
