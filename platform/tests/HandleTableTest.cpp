// The handle table's memory of recent finds: a handle taken from the table is never found again,
// whether the finding thread, another one or a later table at the same address asks.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "platform/handle/HandleTable.h"

namespace {

struct Thing {
  int value;
};
using Table = platform::HandleTable<Thing, void*>;

TEST(HandleTable, TakenHandlesAreForgottenByEveryThread) {
  Table table(0x5000);
  void* a = table.add(std::make_shared<Thing>(Thing{1}));
  void* b = table.add(std::make_shared<Thing>(Thing{2}));
  ASSERT_EQ(table.find(a)->value, 1);
  ASSERT_EQ(table.find(a)->value, 1);  // now remembered
  ASSERT_EQ(table.find(b)->value, 2);
  std::thread([&] { EXPECT_EQ(table.find(a)->value, 1); }).join();

  std::shared_ptr<Thing> held = table.take(a);
  ASSERT_TRUE(held);
  // Still alive through `held`, but out of the table: no thread may find it.
  EXPECT_EQ(table.find(a), nullptr);
  std::thread([&] { EXPECT_EQ(table.find(a), nullptr); }).join();
  EXPECT_EQ(table.find(b)->value, 2);
  EXPECT_EQ(table.take(a), nullptr);

  // A taken object whose last holder lets go is freed, memory of it or not.
  std::weak_ptr<Thing> watch = held;
  held = nullptr;
  EXPECT_TRUE(watch.expired());
}

TEST(HandleTable, ALaterTableAtTheSameAddressFindsOnlyItsOwn) {
  std::optional<Table> slot;
  slot.emplace(0x6000);
  void* first = slot->add(std::make_shared<Thing>(Thing{7}));
  std::shared_ptr<Thing> kept = slot->find(first);  // remembered, and kept alive here
  ASSERT_TRUE(kept);
  slot.reset();
  slot.emplace(0x6000);  // the same handle values, the same address
  EXPECT_EQ(slot->find(first), nullptr);
  void* second = slot->add(std::make_shared<Thing>(Thing{8}));
  EXPECT_EQ(second, first);
  EXPECT_EQ(slot->find(second)->value, 8);
}

TEST(HandleTable, APlainFindCountsNoReferenceAndForgetsTakenHandles) {
  Table table(0x7000);
  auto thing = std::make_shared<Thing>(Thing{3});
  std::weak_ptr<Thing> watch = thing;
  void* a = table.add(std::move(thing));
  ASSERT_EQ(table.findPlain(a)->value, 3);
  ASSERT_EQ(table.findPlain(a)->value, 3);  // now remembered
  EXPECT_EQ(watch.use_count(), 1);          // the table's own reference only
  // Handles 16 slots apart share the thread's memory slot; each is still found as itself.
  void* others[17];
  for (int i = 0; i < 17; ++i)
    others[i] = table.add(std::make_shared<Thing>(Thing{10 + i}));
  for (int i = 0; i < 17; ++i)
    ASSERT_EQ(table.findPlain(others[i])->value, 10 + i);
  EXPECT_EQ(table.findPlain(a)->value, 3);

  std::shared_ptr<Thing> held = table.take(a);
  ASSERT_TRUE(held);
  EXPECT_EQ(table.findPlain(a), nullptr);
  std::thread([&] { EXPECT_EQ(table.findPlain(a), nullptr); }).join();
  EXPECT_EQ(table.findPlain(nullptr), nullptr);
}

}  // namespace
