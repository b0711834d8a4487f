// Finding objects by id in an enumeration: whatever order objects come and go in, with ids that
// crowd into the same slots, find answers what the id tree holds, and nothing after a clear.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"

namespace {

struct IdRun {
  char const* name;
  uint32_t objects;
  uint32_t step;  // ids are first + k * step
  uint32_t first;
};

TEST(MirrorIdIndex, FindAnswersTheHeldObjectsWhateverCameAndWent) {
  registerObjectTypes();
  IdRun const runs[] = {
      {"consecutive", 3000, 1, 0x1000},
      {"crowded slots", 600, 1u << 20, 7},  // equal low bits: long probe runs
      {"wide", 2000, 0x9E3779B1u, 1},
      {"ids at the ends", 40, 0x7FFFFFFF, 0},
  };
  for (IdRun const& run : runs) {
    ref_ptr<LocalEnum<Device>> list = new LocalEnum<Device>;
    std::map<uint32_t, Device*> held;
    std::mt19937 random(run.objects);
    vector<uint32_t> ids;
    for (uint32_t k = 0; k < run.objects; ++k) {
      uint32_t id = run.first + k * run.step;
      if (id == BaseObject::noId)
        continue;
      ids.push_back(id);
    }
    auto check = [&](char const* when) {
      ASSERT_EQ(list->count(), held.size()) << run.name << " " << when;
      for (uint32_t id : ids) {
        auto it = held.find(id);
        ASSERT_EQ(list->find(id), it == held.end() ? nullptr : it->second)
            << run.name << " " << when << " " << id;
      }
      EXPECT_EQ(list->find(BaseObject::noId - 1),
                held.count(BaseObject::noId - 1) ? held[BaseObject::noId - 1] : nullptr);
    };
    // In, out in a random order, in again, through several growths of the index.
    for (uint32_t round = 0; round < 3; ++round) {
      for (uint32_t i = 0; i < ids.size(); ++i) {
        uint32_t id = ids[(i * 7919 + round) % ids.size()];
        if (held.count(id))
          continue;
        ref_ptr<Device> d = new Device;
        d->setId(id);
        ASSERT_TRUE(list->add(d));
        held[id] = d.get();
      }
      check("after adding");
      for (uint32_t i = 0; i < ids.size(); ++i) {
        uint32_t id = ids[random() % ids.size()];
        if (random() % 3 == 0 || !held.count(id))
          continue;
        list->remove(id);
        held.erase(id);
      }
      check("after removing");
    }
    list->clear();
    held.clear();
    check("after clearing");
    // A second object under a held id is refused and changes nothing.
    ref_ptr<Device> a = new Device, b = new Device;
    a->setId(5);
    b->setId(5);
    ASSERT_TRUE(list->add(a));
    EXPECT_FALSE(list->add(b));
    EXPECT_EQ(list->find(5), a.get());
    list->remove(5);
    EXPECT_EQ(list->find(5), nullptr);
  }
}

}  // namespace
