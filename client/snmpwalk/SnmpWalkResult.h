// The rows a walk's results are shown in: a binding as a row of the flat list or of the tree laid
// out along the MIB, and a MIB table the walk passed through.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "common/object/gen/TypeClasses.h"
#include "common/snmp/Oid.h"
#include "message/Message.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class SnmpWalkResult final : public BaseObject {
 public:
  // The MIB node pictures: a leaf, a node no agent answers for, any other node.
  static constexpr uint32_t nodeImage = 2115;
  static constexpr uint32_t noAccessImage = 2116;
  static constexpr uint32_t leafImage = 2117;

  // None for a value row or a row without MIB node, else the node's picture.
  uintptr_t getIcon() const override;
  // The same picture as a menu bitmap (for the row menus), or none.
  uintptr_t getSecondIcon() const override;
  // The resource of that picture, 0 for none.
  uint32_t imageId() const;

  Oid oid;
  uint32_t valueType = 0;
  string treeText;
  uint32_t parentId = BaseObject::noId;
  bool valueRow = false;
  string valueText;
  // The value text read as a dotted IPv4 address (network byte order), 0 when it is not one.
  uint32_t valueAddress = 0;
  // Empty for inner tree rows.
  ob::message binding;
  ref_ptr<MibNode> node;
  vector<uint32_t> moduleIds;
};

class SnmpTableInfo final : public BaseObject {
 public:
  string description;
  uint32_t entryId = BaseObject::noId;
  vector<uint32_t> moduleIds;
};
