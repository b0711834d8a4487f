// Interning caches: Cache<Key, Value> returns the live value made earlier for an equal key, or
// makes and remembers a new one. The cache holds no reference: a cached value counts only its
// users, and when the last one lets go the value tells its cache, which forgets and destroys it.
// Event-loop thread only.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "base/RefCounted.h"
#include "runtime/IntrusiveTree.h"

class CacheBase;

// One cached value: {cache, key record (owned), value (not counted), tree link}.
struct CacheEntry : intrusive_tree_link<> {
  CacheBase* cache;
  void* key;
  IBase* value;
};

class CacheBase : public RefCounted {
 public:
  // Expiry in seconds; every cache of the program uses 0: an unused value is destroyed at once.
  explicit CacheBase(uint32_t expirySeconds = 0) : expiry_(expirySeconds) {}

  // Frees the entry's key record and deletes its value when there is one.
  virtual void destroyValue(CacheEntry* entry) = 0;
  // Stores the cache (or null) in the value.
  virtual void attachValue(CacheEntry* entry, CacheBase* cache) = 0;
  virtual bool lessKey(CacheEntry const* a, CacheEntry const* b) const = 0;
  // Whether anyone holds the entry's value (its count is above 0).
  virtual bool valueInUse(CacheEntry const* entry) const = 0;

  // Links a new entry {key, value} in key order and attaches the value to this cache.
  CacheEntry* insert(void* key, IBase* value);
  // The value's count rose from 0: nothing changes.
  void onValueUsed(IBase* value);
  // The value's count fell to 0: the entry goes and the value is deleted.
  void onValueUnused(IBase* value);

  uint32_t size() const { return entries_.size(); }

 protected:
  // Derived caches call this from their own destructor (while their overrides still exist):
  // values still in use are detached and live on until their last release; values nobody took
  // and key records go.
  void detachAll();
  CacheEntry* lowerBound(CacheEntry const& probe) const;
  CacheEntry* entryAt(tree_node_base* n) const {
    return n == entries_.end() ? nullptr : static_cast<CacheEntry*>(static_cast<intrusive_tree_link<>*>(n));
  }
  ~CacheBase() override;

  uint32_t expiry_;
  intrusive_tree entries_;

 private:
  CacheEntry* find(IBase* value) const;
};

// The counting of a cached value class: `class Filter : public CachedValue<IFilter>`. The
// release that reaches 0 hands the value to its cache, or deletes it when it belongs to none.
template <class I>
class CachedValue : public I {
 public:
  void addRef() override {
    if (count_++ == 0 && cache_)
      cache_->onValueUsed(this);
  }
  void release() override {
    if (--count_ == 0) {
      if (cache_)
        cache_->onValueUnused(this);
      else
        delete this;
    }
  }
  int32_t refCount() const { return count_; }
  CacheBase* cache() const { return cache_; }
  void setCache(CacheBase* cache) { cache_ = cache; }

 protected:
  ~CachedValue() override = default;

 private:
  int32_t count_ = 0;
  CacheBase* cache_ = nullptr;
};

// Key: a record with operator< (field by field); Value: a CachedValue class.
template <class Key, class Value>
class Cache : public CacheBase {
 public:
  Cache() = default;
  ~Cache() override { detachAll(); }

  // The live value of an equal key, or the one `make(key)` returns (a new value, count 0), now
  // cached. The caller takes its reference.
  template <class Make>
  Value* get(Key const& key, Make&& make) {
    CacheEntry probe{};
    probe.key = const_cast<Key*>(&key);
    CacheEntry* hit = lowerBound(probe);
    if (hit && !lessKey(&probe, hit))
      return static_cast<Value*>(hit->value);
    Value* value = make(key);
    insert(new Key(key), value);
    return value;
  }

  void destroyValue(CacheEntry* entry) override {
    delete static_cast<Key*>(entry->key);
    entry->key = nullptr;
    if (entry->value)
      delete static_cast<Value*>(entry->value);
  }
  void attachValue(CacheEntry* entry, CacheBase* cache) override {
    static_cast<Value*>(entry->value)->setCache(cache);
  }
  bool lessKey(CacheEntry const* a, CacheEntry const* b) const override {
    return *static_cast<Key const*>(a->key) < *static_cast<Key const*>(b->key);
  }
  bool valueInUse(CacheEntry const* entry) const override {
    return static_cast<Value const*>(entry->value)->refCount() > 0;
  }
};
