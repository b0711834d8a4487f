// A mirror whose server numbers its objects so that their ids crowd the id index's slots: a
// first read, lookups of every id and of ids nobody holds, and the removal of every object each
// stay within a bounded number of slot visits per object, and find answers what the tree holds.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/mirror/Mirror.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/MirrorRecords.h"
#include "common/types/Device.h"
#include "message/tests/TransportFakes.h"

namespace {

constexpr uint32_t objects = 4096;

// The index of `objects` objects has 2^13 slots; a slot is the low 13 bits of the id with the
// bits above, times a constant, mixed in. Ids whose low bits cancel that mix share one slot.
std::vector<uint32_t> oneHomeSlot() {
  std::vector<uint32_t> ids;
  for (uint32_t high = 1; high <= objects; ++high)
    ids.push_back(((high * 0x9E3779B1u) & 0x1FFF) | high << 13);
  return ids;
}

// A run of ids from 1 fills a stretch of neighbouring slots; scattered ids then land in it.
std::vector<uint32_t> runThenScattered() {
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; id <= objects / 2; ++id)
    ids.push_back(id);
  std::mt19937 random(7);
  while (ids.size() < objects)
    ids.push_back(random() | 0x40000000u);
  return ids;
}

ob::bytes record(uint32_t id) {
  ob::message m;
  m.set<ob::U32>(ob::STD_ID, id);
  return m.flatten();
}

TEST(MirrorCrowdedIds, ReadsLookupsAndRemovalsVisitABoundedNumberOfSlotsPerObject) {
  registerObjectTypes();
  testing_transport::LoopContext loop;
  testing_transport::CoutCapture quiet;
  struct Pattern {
    char const* name;
    std::vector<uint32_t> ids;
  };
  Pattern const patterns[] = {{"one home slot", oneHomeSlot()},
                              {"a run, then scattered ids", runThenScattered()}};
  // A linear index visits a few dozen slots per object at most; the crowded probe runs took
  // about objects * objects / 2.
  constexpr uint64_t bound = 100 * objects;
  for (Pattern const& p : patterns) {
    SCOPED_TRACE(p.name);
    ref_ptr<Mirror<Device>> m = new Mirror<Device>;
    m->start(vector<uint32_t>{103, 15}, false);
    std::vector<ob::bytes> page;
    for (uint32_t id : p.ids)
      page.push_back(record(id));

    uint64_t before = idSlotVisits;
    m->onGetall(mirror_records::objects(page));
    EXPECT_LT(idSlotVisits - before, bound) << "first read";
    ASSERT_EQ(m->count(), objects);

    before = idSlotVisits;
    for (uint32_t id : p.ids) {
      BaseObject* o = m->find(id);
      ASSERT_NE(o, nullptr) << id;
      ASSERT_EQ(o->getId(), id);
    }
    EXPECT_LT(idSlotVisits - before, bound) << "held ids";

    // Ids nobody holds, crowding the same slots.
    before = idSlotVisits;
    for (uint32_t id : p.ids)
      ASSERT_EQ(m->find(id ^ 0x80000000u), nullptr) << id;
    EXPECT_LT(idSlotVisits - before, bound) << "ids nobody holds";

    // Every object removed by the server, in the order it came.
    std::vector<ob::bytes> deaths;
    for (uint32_t id : p.ids)
      deaths.push_back(mirror_records::dead(id));
    before = idSlotVisits;
    m->onNotify(mirror_records::objects(deaths, true));
    EXPECT_LT(idSlotVisits - before, bound) << "removals";
    EXPECT_EQ(m->count(), 0u);
    EXPECT_EQ(m->next(nullptr), nullptr);
    for (uint32_t id : p.ids)
      ASSERT_EQ(m->find(id), nullptr) << id;
  }
}

}  // namespace
