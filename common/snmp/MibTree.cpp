// The walk down the MIB tree for OID texts.
#include "common/snmp/MibTree.h"

#include <cstring>

#include "base/RefPtr.h"
#include "base/Text.h"

namespace {

// Translates between OIDs and node names by going down the tree one part at a time. Each step
// looks among the children of the node reached so far, or among the roots when there is none yet.
// oidToText does this by number and falls back to digits; textToOid leaves the parsing to
// readOidText and passes it a MibWalk to resolve the components.
MibNode* asMibNode(BaseObject* entry) {
  return dynamic_cast<MibNode*>(entry);
}

// The name comes as pointer and length, with no terminating zero to rely on, so the sizes are
// compared before the bytes.
MibNode* findMibChildNamed(IEnum* mib, MibNode* parent, char const* name, unsigned length) {
  auto named = [&](MibNode* node) {
    return node && node->name().size() == length && std::memcmp(node->name().data(), name, length) == 0;
  };
  if (parent) {
    // A copy: looking nodes up may run code that changes the parent's list.
    vector<uint32_t> children(parent->childrenIDs);
    for (uint32_t id : children)
      if (MibNode* node = asMibNode(mib->find(id)); named(node))
        return node;
    return nullptr;
  }
  for (BaseObject* e = mib->next(nullptr); e; e = mib->next(e))
    if (MibNode* node = asMibNode(e); named(node) && node->parentID == 0xFFFFFFFF)
      return node;
  return nullptr;
}

}  // namespace

MibNode* findMibChild(IEnum* mib, MibNode* parent, uint32_t number) {
  if (!mib)
    return nullptr;
  if (parent) {
    vector<uint32_t> children(parent->childrenIDs);
    for (uint32_t id : children)
      if (MibNode* node = asMibNode(mib->find(id)); node && node->oid == number)
        return node;
    return nullptr;
  }
  for (BaseObject* e = mib->next(nullptr); e; e = mib->next(e))
    if (MibNode* node = asMibNode(e); node && node->parentID == 0xFFFFFFFF && node->oid == number)
      return node;
  return nullptr;
}

string oidToText(Oid const& oid, IEnum* mib) {
  string out;
  ref_ptr<MibNode> node;
  bool lost = !mib;
  for (unsigned i = 0; i < oid.parts.size(); ++i) {
    if (i)
      out.push_back('.');
    if (!lost) {
      MibNode* child = findMibChild(mib, node.get(), oid.parts[i]);
      if (child) {
        node = child;
        out.append(child->name());
        continue;
      }
      // From here on the parts show as digits: with nodes iso (1) and org (3) but no child 99, {1,
      // 3, 99, 7} gives iso.org.99.7.
      lost = true;
    }
    out.append(formatString("%u", oid.parts[i]));
  }
  return out;
}

namespace {

// The walk of a typed text down the MIB: from the roots, lost at the first number it lacks.
class MibWalk final : public OidNameWalk {
 public:
  explicit MibWalk(IEnum* mib) : mib_(mib) {}
  void number(uint32_t part) override {
    if (lost_)
      return;
    node_ = findMibChild(mib_, node_.get(), part);
    // A null node_ also stands for the start at the roots, so lost_ has to tell the two apart;
    // otherwise the next component would be looked up among the roots again.
    lost_ = !node_;
  }
  bool name(char const* text, unsigned length, uint32_t& part) override {
    if (lost_)
      return false;
    MibNode* child = findMibChildNamed(mib_, node_.get(), text, length);
    if (!child)
      return false;
    part = child->oid;
    node_ = child;
    return true;
  }

 private:
  IEnum* mib_;
  ref_ptr<MibNode> node_;
  bool lost_ = false;
};

}  // namespace

bool textToOid(string const& text, IEnum* mib, Oid& oid) {
  if (!mib)
    return readOidText(text.data(), text.size(), nullptr, oid);
  MibWalk walk(mib);
  return readOidText(text.data(), text.size(), &walk, oid);
}
