// Gathering a walk's bindings: the list row, the tree rows along the MIB from the components
// that differ from the last binding's path, and the tables met on the way.
#include "client/snmpwalk/SnmpResultWalker.h"

#include "client/snmpwalk/SnmpTableIndex.h"

#include "base/Text.h"
#include "common/convert/text/AddressText.h"
#include "common/mirror/AMirror.h"
#include "common/object/EnumCombinators.h"
#include "common/snmp/SnmpValue.h"

namespace {

// Turns a stream of SNMP bindings into rows of three local lists. onResult queues each binding,
// and flush, run on a full batch and at the end of the walk, hands them in arrival order to
// addResult. That adds a flat row and extends the tree from path_, the chain of MIB node rows the
// previous binding went through, so neighbouring bindings share their ancestors' rows.
uint32_t resultAddressOf(string const& text) {
  uint32_t address = 0;
  if (!parseIpv4Address(string_view(text.c_str(), text.size()), address))
    return 0;
  return address;
}

string resultDotted(vector<uint32_t> const& parts, size_t from) {
  string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (i > from)
      out += ".";
    out += formatString("%u", parts[i]);
  }
  return out;
}

void* resultParentMember(BaseObject* object) {
  return &static_cast<SnmpWalkResult*>(object)->parentId;
}

}  // namespace

SnmpResultWalker::SnmpResultWalker(Session* session) : SnmpWalker(session) {}

SnmpResultWalker::~SnmpResultWalker() = default;

ref_ptr<IEnum> SnmpResultWalker::treeEnum() {
  return createParentFieldEnum(tree_, &resultParentMember);
}

void SnmpResultWalker::clearResults() {
  pending_.clear();
  // path_ goes together with tree_: a path kept from the last walk would give new rows parent ids
  // that are no longer in the tree.
  path_.clear();
  list_->clear();
  tree_->clear();
  tables_->clear();
}

void SnmpResultWalker::onResult(ob::message const& binding) {
  pending_.push_back(binding);
  if (pending_.size() >= batchSize)
    flush();
}

void SnmpResultWalker::onFinished() {
  flush();
}

void SnmpResultWalker::flush() {
  vector<ob::message> batch;
  // The swap empties pending_ before the loop, so a binding queued meanwhile joins the next batch
  // and does not disturb this iteration.
  batch.swap(pending_);
  for (ob::message const& binding : batch)
    addResult(binding);
}

MibNode* SnmpResultWalker::findNode(uint32_t id) const {
  return mibMirror() ? dynamic_cast<MibNode*>(mibMirror()->find(id)) : nullptr;
}

// Scans the whole mirror, but addResult needs it just while path_ is empty, that is for the first
// component of an OID.
MibNode* SnmpResultWalker::findRoot(uint32_t part) const {
  IEnum* mib = mibMirror();
  for (BaseObject* o = mib ? mib->next(nullptr) : nullptr; o; o = mib->next(o)) {
    auto* node = dynamic_cast<MibNode*>(o);
    if (node && node->parentID == BaseObject::noId && node->oid == part)
      return node;
  }
  return nullptr;
}

MibNode* SnmpResultWalker::findChild(MibNode* parent, uint32_t part) const {
  for (uint32_t id : parent->childrenIDs) {
    MibNode* child = findNode(id);
    if (child && child->oid == part)
      return child;
  }
  return nullptr;
}

void SnmpResultWalker::addResult(ob::message const& binding) {
  ref_ptr<SnmpWalkResult> listRow = new SnmpWalkResult;
  vector<uint32_t> oid = binding.get<ob::U32Array>(SNMP_BINDING_OID, vector<uint32_t>());
  if (oid.size() > snmpMaxOidParts)
    oid.resize(snmpMaxOidParts);
  uint32_t type = binding.get<ob::U32>(SNMP_BINDING_TAG, SNMP_BINDING_DEFAULT_TAG);
  listRow->oid = Oid(oid);
  listRow->valueType = type;
  listRow->binding = binding;
  size_t at = 0;
  // path_[i] stands for oid[i], so the equal front part keeps its rows. With the MIB known down to
  // the column, 1.3.6.1.2.1.2.2.1.2.2 after 1.3.6.1.2.1.2.2.1.2.1 matches ten nodes and adds one
  // tree row, for its last part.
  while (at < oid.size() && at < path_.size() && path_[at]->node && path_[at]->node->oid == oid[at])
    ++at;
  // Without this cut path_.back() would be a node of the previous binding, not the parent of the
  // next row.
  path_.resize(at);
  for (size_t i = at; i < oid.size(); ++i) {
    ref_ptr<SnmpWalkResult> row = new SnmpWalkResult;
    row->parentId = path_.empty() ? BaseObject::noId : path_.back()->getId();
    row->oid = Oid(oid);
    row->valueType = type;
    MibNode* last = path_.empty() ? nullptr : path_.back()->node.get();
    MibNode* node = path_.empty() ? findRoot(oid[i]) : (last ? findChild(last, oid[i]) : nullptr);
    if (node) {
      path_.push_back(row);
      if (!node->indexes.empty() || node->augments != BaseObject::noId)
        addTableInfo(node);
      row->setName(node->name());
      row->treeText = node->name() + " - " + formatString("%u", node->oid);
      row->node = node;
      row->moduleIds = node->moduleIDs;
      size_t left = oid.size() - i - 1;
      // An inner row, unless what is left is a single 0, a scalar's instance, which is folded into
      // its node: in 1.3.6.1.2.1.1.3.0 the node 3 has left = 1 and oid[i + 1] = 0, so it becomes
      // the value row itself.
      if (left > 0 && !(left == 1 && oid[i + 1] == 0)) {
        [[maybe_unused]] bool added = tree_->add(row);
        continue;
      }
      row->valueText = formatSnmpValue(binding, mibMirror(), node);
    } else {
      row->setName(resultDotted(oid, i));
      row->treeText = row->name();
      if (last)
        row->moduleIds = last->moduleIDs;
      row->valueText = formatSnmpValue(binding, mibMirror(), last);
    }
    row->valueRow = true;
    row->setName(row->name() + "=" + row->valueText);
    row->binding = binding;
    row->valueAddress = resultAddressOf(row->valueText);
    [[maybe_unused]] bool added = tree_->add(row);
    break;
  }
  // Null when not even a root matched; the value is then formatted without a node and the list row
  // is still added.
  MibNode* deepest = path_.empty() ? nullptr : path_.back()->node.get();
  if (deepest)
    listRow->moduleIds = deepest->moduleIDs;
  listRow->valueText = formatSnmpValue(binding, mibMirror(), deepest);
  listRow->valueAddress = resultAddressOf(listRow->valueText);
  [[maybe_unused]] bool added = list_->add(listRow);
}

void SnmpResultWalker::addTableInfo(MibNode* node) {
  ref_ptr<SnmpTableInfo> info = new SnmpTableInfo;
  string name = node->name();
  // A final "Entry" goes; a name that is exactly "Entry" leaves an empty name.
  if (name.size() >= 5 && name.substr(name.size() - 5) == "Entry")
    name.resize(name.size() - 5);
  info->setName(name);
  // The table's description sits on the entry's parent, the table node.
  if (MibNode* parent = findNode(node->parentID))
    info->description = parent->description;
  info->entryId = node->getId();
  info->moduleIds = node->moduleIDs;
  [[maybe_unused]] bool added = tables_->add(info);
}
