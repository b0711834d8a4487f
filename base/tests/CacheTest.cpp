// Interning caches: equal keys share a live value, the last release forgets it, and a cache that
// dies with values in use leaves them usable.
#include <gtest/gtest.h>

#include <string>

#include "base/CacheBase.h"
#include "base/RefPtr.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

struct Key {
  uintptr_t source;
  uint32_t offset;
  bool operator<(Key const& o) const { return source != o.source ? source < o.source : offset < o.offset; }
};

int liveValues = 0;

class Value final : public CachedValue<IBase> {
 public:
  explicit Value(Key const& k) : key(k) { ++liveValues; }
  ~Value() override { --liveValues; }
  Key key;
};

using ValueCache = Cache<Key, Value>;

Value* get(ValueCache& c, uintptr_t s, uint32_t o) {
  return c.get(Key{s, o}, [](Key const& k) { return new Value(k); });
}

TEST(Cache, EqualKeysShareTheLiveValue) {
  ref_ptr<ValueCache> cache(new ValueCache);
  ref_ptr<Value> a(get(*cache, 1, 8));
  ref_ptr<Value> b(get(*cache, 1, 8));
  ref_ptr<Value> c(get(*cache, 1, 9));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(cache->size(), 2u);
  EXPECT_EQ(liveValues, 2);

  Value* old = a.get();
  a = nullptr;
  b = nullptr;  // the last user: the value and its entry go
  EXPECT_EQ(cache->size(), 1u);
  EXPECT_EQ(liveValues, 1);
  ref_ptr<Value> again(get(*cache, 1, 8));
  EXPECT_EQ(liveValues, 2);
  EXPECT_EQ(again->key.offset, 8u);
  (void)old;
}

TEST(Cache, DyingCacheLeavesValuesInUse) {
  stdout_capture::begin();
  ref_ptr<Value> survivor;
  {
    ref_ptr<ValueCache> cache(new ValueCache);
    survivor = get(*cache, 3, 4);
    ref_ptr<Value> gone(get(*cache, 5, 6));
  }
  std::string out = stdout_capture::end();
  EXPECT_NE(out.find("CacheBase: destructing cache that is not empty 1 "), std::string::npos) << out;
  EXPECT_EQ(survivor->cache(), nullptr);
  EXPECT_EQ(liveValues, 1);
  survivor = nullptr;
  EXPECT_EQ(liveValues, 0);
}

TEST(Cache, ADyingCacheDeletesTheValuesNobodyTook) {
  stdout_capture::begin();
  {
    ref_ptr<ValueCache> cache(new ValueCache);
    get(*cache, 7, 8);  // made, never referenced: only the cache knows it
    ref_ptr<Value> gone(get(*cache, 5, 6));
  }
  stdout_capture::end();
  EXPECT_EQ(liveValues, 0);
}

}  // namespace
