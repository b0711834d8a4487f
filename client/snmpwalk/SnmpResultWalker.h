// SnmpResultWalker: a walk whose bindings are gathered into a flat list, a tree laid out along
// the MIB and the list of MIB tables passed, in batches so that the tables showing them redraw
// once per batch. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/snmpwalk/SnmpWalkResult.h"
#include "client/snmpwalk/SnmpWalker.h"
#include "common/mirror/LocalEnum.h"
#include "runtime/Vector.h"

class SnmpResultWalker : public SnmpWalker {
 public:
  static constexpr uint32_t batchSize = 20;

  explicit SnmpResultWalker(Session* session);

  LocalEnum<SnmpWalkResult>* listRows() const { return list_.get(); }
  LocalEnum<SnmpWalkResult>* treeRows() const { return tree_.get(); }
  LocalEnum<SnmpTableInfo>* tables() const { return tables_.get(); }
  // The tree rows by their parent ids.
  ref_ptr<IEnum> treeEnum();
  // Empties the three lists and the tree path (the start of a walk).
  void clearResults();

  // One binding into the list, the tree and the tables.
  void addResult(ob::message const& binding);

 protected:
  ~SnmpResultWalker() override;

  void onResult(ob::message const& binding) override;
  void onFinished() override;
  // Processes the bindings held back.
  void flush();

 private:
  void addTableInfo(MibNode* node);
  MibNode* findNode(uint32_t id) const;
  // The root of the MIB numbered part: a node without parent.
  MibNode* findRoot(uint32_t part) const;
  MibNode* findChild(MibNode* parent, uint32_t part) const;

  vector<ob::message> pending_;
  ref_ptr<LocalEnum<SnmpWalkResult>> list_ = new LocalEnum<SnmpWalkResult>;
  ref_ptr<LocalEnum<SnmpWalkResult>> tree_ = new LocalEnum<SnmpWalkResult>;
  vector<ref_ptr<SnmpWalkResult>> path_;
  ref_ptr<LocalEnum<SnmpTableInfo>> tables_ = new LocalEnum<SnmpTableInfo>;
};
