// The untyped part of the interning caches: entries in key order, found by value when a value's
// use count moves.
#include "base/CacheBase.h"

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"
#include "runtime/Ostream.h"

namespace {
struct EntryLess {
  CacheBase const* cache;
  bool operator()(tree_node_base const* a, tree_node_base const* b) const {
    return cache->lessKey(static_cast<CacheEntry const*>(static_cast<intrusive_tree_link<> const*>(a)),
                          static_cast<CacheEntry const*>(static_cast<intrusive_tree_link<> const*>(b)));
  }
};
}  // namespace

CacheEntry* CacheBase::insert(void* key, IBase* value) {
  CacheEntry* e = new CacheEntry;
  e->cache = this;
  e->key = key;
  e->value = value;
  entries_.insert_equal(EntryLess{this}, e);
  attachValue(e, this);
  return e;
}

CacheEntry* CacheBase::lowerBound(CacheEntry const& probe) const {
  return entryAt(entries_.lower_bound(static_cast<tree_node_base const*>(&probe), EntryLess{this}));
}

CacheEntry* CacheBase::find(IBase* value) const {
  for (tree_node_base* n = entries_.begin(); n != entries_.end(); n = tree_ops::next(n))
    if (entryAt(n)->value == value)
      return entryAt(n);
  return nullptr;
}

void CacheBase::onValueUsed(IBase*) {}

void CacheBase::onValueUnused(IBase* value) {
  CacheEntry* e = find(value);
  if (!e)
    return;
  entries_.erase_node(e);
  destroyValue(e);
  delete e;
}

void CacheBase::detachAll() {
  if (entries_.empty())
    return;
  cout << "CacheBase: destructing cache that is not empty " << entries_.size() << " " << endl;
  while (!entries_.empty()) {
    CacheEntry* e = entryAt(entries_.begin());
    entries_.erase_node(e);
    // A value made by get() whose caller never took it has no user to release it.
    if (valueInUse(e)) {
      attachValue(e, nullptr);
      e->value = nullptr;
    }
    destroyValue(e);
    delete e;
  }
}

CacheBase::~CacheBase() {
  // A derived cache has detached its entries already; anything left cannot be reached through
  // the overrides any more, so only the links are dropped.
  entries_.clear();
}
