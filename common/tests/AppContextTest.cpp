// The application context: its state after construction, the registry it builds, the fallback
// SNMP profile, the traffic rates and the filter caches.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "base/CacheBase.h"
#include "common/app/AppContext.h"
#include "common/types/SnmpSettings.h"
#include "message/IoArea.h"

namespace {

// Checks the state that an application context sets up, serves and takes down again. Constructing
// one publishes it through the global appContext pointer and destroying it clears the pointer, so
// each test keeps its context in a scope of its own. The SNMP settings and traffic counters are
// shared by the whole process; tests that change them save the old values first and put them back
// at the end.
TEST(AppContext, ConstructionStateAndRegistry) {
  EXPECT_EQ(appContext, nullptr);
  {
    AppContext app;
    EXPECT_EQ(appContext, &app);
    for (unsigned k = 0; k < AppContext::counterCount; ++k) {
      EXPECT_EQ(app.previous(k), 0u);
      EXPECT_EQ(app.rate(k), 0u);
    }
    EXPECT_EQ(app.tempFileCounter, 0u);
    EXPECT_TRUE(app.dataDirectory.empty());
    EXPECT_EQ(AppContext::ioArea(), ob::ioArea());
    ObjectInterface* device = TypeRegistry::instance().findType(string("Device"));
    ASSERT_NE(device, nullptr);
    // The same number addresses devices in requests, as the second element of the path {103, 15}.
    EXPECT_EQ(device->typeId, 15u);
    EXPECT_EQ(TypeRegistry::instance().types().size(), 63u);
    // Filter caches come into being on first use, so a new context has none.
    for (unsigned k = 0; k < AppContext::filterKindCount; ++k)
      EXPECT_FALSE(app.hasFilterCache(AppContext::FilterKind(k)));
  }
  EXPECT_EQ(appContext, nullptr);
}

TEST(AppContext, FallbackProfileWritesOnlyItsCommunity) {
  AppContext app;
  SnmpProfile* p = app.defaultSnmpProfile();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getIface()->typeName, "Snmp Profile");
  ob::message request;
  p->writeParams(request);
  EXPECT_EQ(request.fieldCount(), 1u);
  EXPECT_EQ(request.get<ob::String>(5), snmpSettings().defaultCommunity);
}

TEST(AppContext, FallbackProfileTakesTheSettingOfItsTime) {
  SnmpSettings saved = snmpSettings();
  // Emptied before the context is built, so a community fixed in the code instead of read from the
  // settings would show up.
  snmpSettings().defaultCommunity = string();
  {
    AppContext app;
    EXPECT_EQ(app.defaultSnmpProfile()->community, "");
  }
  snmpSettings() = saved;
}

TEST(AppContext, RatesAreBitsPerSecondSinceTheLastUpdate) {
  AppContext app;
  uint64_t* counters = ob::trafficCounters();
  uint64_t saved[5];
  for (unsigned k = 0; k < 5; ++k)
    saved[k] = counters[k];
  // Times are in microseconds. The first update only sets the baseline, because the counters may
  // already hold traffic from earlier tests.
  uint64_t t0 = app.rateTime();
  // The totals count from whatever they were; rates from the previous block.
  app.updateRates(t0 + 2000000);
  counters[0] += 1000;  // bytes sent
  counters[4] += 250;   // TCP bytes received
  app.updateRates(t0 + 4000000);
  // Bytes times 8 bits times 1000, over the elapsed 2000 milliseconds: 1000 bytes give 4000 bits
  // per second.
  EXPECT_EQ(app.rate(AppContext::bytesSent), 1000u * 8000 / 2000);
  EXPECT_EQ(app.rate(AppContext::tcpBytesReceived), 250u * 8000 / 2000);
  EXPECT_EQ(app.rate(AppContext::bytesReceived), 0u);
  EXPECT_EQ(app.rate(AppContext::udpDatagramsReceived), 0u);
  EXPECT_EQ(app.previous(AppContext::bytesSent), counters[0]);
  EXPECT_EQ(app.rateTime(), t0 + 4000000);
  // Less than a millisecond later nothing changes.
  counters[0] += 1000;
  // Only 500 microseconds have passed, so the rate and its time stay as they were.
  app.updateRates(t0 + 4000500);
  EXPECT_EQ(app.rate(AppContext::bytesSent), 4000u);
  EXPECT_EQ(app.rateTime(), t0 + 4000000);
  for (unsigned k = 0; k < 5; ++k)
    counters[k] = saved[k];
}

// The cache orders keys with operator<, so two keys with the same n are one entry.
struct NameKey {
  int n;
  bool operator<(NameKey const& o) const { return n < o.n; }
};
class Interned : public CachedValue<IBase> {
 public:
  explicit Interned(int n) : n(n) {}
  void* getInterface(uint32_t) override { return nullptr; }
  int n;
};

TEST(AppContext, FilterCachesInternUntilTheContextGoes) {
  // Declared outside the block so that this reference is still held after the context and its
  // cache are destroyed.
  ref_ptr<Interned> kept;
  {
    AppContext app;
    auto& cache = app.filterCache<NameKey, Interned>(AppContext::filterRegex);
    EXPECT_TRUE(app.hasFilterCache(AppContext::filterRegex));
    EXPECT_FALSE(app.hasFilterCache(AppContext::filterNot));
    kept = cache.get(NameKey{3}, [](NameKey const& k) { return new Interned(k.n); });
    // This factory would make an object holding 4; getting the first pointer back shows that the
    // cached value was used.
    ref_ptr<Interned> again = cache.get(NameKey{3}, [](NameKey const& k) { return new Interned(k.n + 1); });
    EXPECT_EQ(kept.get(), again.get());
    auto& same = app.filterCache<NameKey, Interned>(AppContext::filterRegex);
    EXPECT_EQ(&same, &cache);
  }
  // A value still in use outlives the cache.
  EXPECT_EQ(kept->n, 3);
}

}  // namespace
