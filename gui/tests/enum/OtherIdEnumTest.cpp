// The distinct-id enumeration: entries and counts through additions, renames, id changes (the
// count moves from the old id to the new one), removals and resets, with the events each gives;
// ascending order; one shared instance per (source, id field, name field) while it is held.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "gui/enum/OtherIdEnum.h"

namespace {

// The typeID member serves as the shared id that groups devices: several devices may carry the
// same value, while the device's own id stays distinct.
MemberAccess idField() {
  return memberAccess<&Device::typeID>();
}
MemberAccess nameField() {
  return memberAccess<&Device::customField1>();
}

// Each test gets its own empty device list as the source. The enumeration's events gather in
// events_ as one line of text, so that their kinds, ids and order are compared at once.
class OtherIdEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    devices_ = new LocalEnum<Device>;
  }

  // The id and name are filled in before the device enters the list, because listeners hear of it
  // from add and must find both fields set.
  void add(uint32_t id, uint32_t otherId, char const* name) {
    ref_ptr<Device> d = new Device;
    d->setId(id);
    d->typeID = otherId;
    d->customField1 = name;
    EXPECT_TRUE(devices_->add(d.get()));
  }
  // Expects id to be in the list, since the found pointer is used unchecked.
  void change(uint32_t id, uint32_t otherId, char const* name) {
    Device* d = devices_->find(id);
    d->typeID = otherId;
    d->customField1 = name;
    // Writing the fields tells nobody, so the event is fired by hand. By then the old typeID is
    // overwritten and the event carries only the device, so the enumeration has to remember for
    // itself which id the device was counted under.
    devices_->fire(enum_change::changed, d);
  }

  // "<id> <name> x<count>" per entry in walking order, joined with "; ".
  static std::string entries(OtherIdEnum* e) {
    std::string out;
    // A null argument starts the walk and a null result ends it.
    for (BaseObject* entry = e->next(nullptr); entry; entry = e->next(entry)) {
      if (!out.empty())
        out += "; ";
      string name = e->entryName(entry);
      out += std::to_string(entry->getId()) + " " + std::string(name.data(), name.size()) + " x" +
             std::to_string(static_cast<OtherIdEntry*>(entry)->count);
      // A lookup by id has to give the very entry object the walk gave, not just an equal one, so
      // every listing also checks the lookup.
      EXPECT_EQ(e->find(entry->getId()), entry);
    }
    return out;
  }

  // The caller must keep the returned subscription for as long as it wants events recorded. The
  // callback writes into the fixture.
  ref_ptr<IBase> record(OtherIdEnum* e) {
    return e->subscribe([this](unsigned kind, BaseObject* entry) {
      static char const* const kinds[] = {"added", "changed", "removed", "reset"};
      // The event kind is used directly as an index, so the table must keep the order added,
      // changed, removed, reset. A reset comes without an entry and is written without an id.
      events_ += std::string(events_.empty() ? "" : ", ") + kinds[kind];
      if (entry)
        events_ += " " + std::to_string(entry->getId());
    });
  }

  ref_ptr<LocalEnum<Device>> devices_;
  std::string events_;
};

TEST_F(OtherIdEnumTest, EntriesFollowTheSource) {
  add(1, 50, "fifty");
  add(2, 50, "other name");
  add(3, 7, "seven");
  // The three devices are already in the list here, so the first entries come from reading the
  // source and not from events.
  ref_ptr<OtherIdEnum> e = getOtherIdEnum(devices_.get(), idField(), nameField());
  ref_ptr<IBase> subscription = record(e.get());
  // The first name seen stays; ascending ids.
  EXPECT_EQ(entries(e.get()), "7 seven x1; 50 fifty x2");
  EXPECT_EQ(e->find(8), nullptr);
  // The entries form a flat list, so an entry reports no parent.
  EXPECT_EQ(e->getParentId(e->find(7)), BaseObject::noId);

  struct Step {
    char const* what;
    std::function<void()> act;
    char const* events;
    char const* entries;
  };
  // The steps build on each other and can't be reordered. Device 3 moves from 7 to 9 first, which
  // leaves device 5 as the only carrier of 7; when it then moves to 11, entry 7 drops to zero and
  // is removed, after 11 was added. A count that changes without a new name gives no event, as
  // when device 6 brings 9 from x1 to x2.
  std::vector<Step> const steps = {
      {"a new id comes", [&] { add(4, 9, "nine"); }, "added 9", "7 seven x1; 9 nine x1; 50 fifty x2"},
      {"a known id comes with another name", [&] { add(5, 7, "SEVEN"); }, "changed 7",
       "7 SEVEN x2; 9 nine x1; 50 fifty x2"},
      {"a known id comes with its name", [&] { add(6, 9, "nine"); }, "",
       "7 SEVEN x2; 9 nine x2; 50 fifty x2"},
      {"an entry is renamed", [&] { change(6, 9, "Nine"); }, "changed 9",
       "7 SEVEN x2; 9 Nine x2; 50 fifty x2"},
      {"an entry changes nothing it shows", [&] { change(6, 9, "Nine"); }, "",
       "7 SEVEN x2; 9 Nine x2; 50 fifty x2"},
      {"an id changes to a known one: the count moves", [&] { change(3, 9, "Nine"); }, "",
       "7 SEVEN x1; 9 Nine x3; 50 fifty x2"},
      {"an id changes to a new one, leaving its old id empty", [&] { change(5, 11, "eleven"); },
       "added 11, removed 7", "9 Nine x3; 11 eleven x1; 50 fifty x2"},
      {"one of two carriers goes", [&] { devices_->remove(1); }, "", "9 Nine x3; 11 eleven x1; 50 fifty x1"},
      {"the last carrier goes", [&] { devices_->remove(2); }, "removed 50", "9 Nine x3; 11 eleven x1"},
      {"a moved entry goes from the id it moved to", [&] { devices_->remove(3); }, "",
       "9 Nine x2; 11 eleven x1"},
      {"the source is reset",
       [&] {
         // Clearing the source gives a single reset and no removal per entry. The device added
         // afterwards is then reported as an ordinary addition.
         devices_->clear();
         add(8, 30, "thirty");
       },
       "reset, added 30", "30 thirty x1"},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    events_.clear();
    step.act();
    EXPECT_EQ(events_, step.events);
    EXPECT_EQ(entries(e.get()), step.entries);
  }
}

TEST_F(OtherIdEnumTest, OneInstancePerKeyWhileHeld) {
  add(1, 5, "five");
  ref_ptr<OtherIdEnum> first = getOtherIdEnum(devices_.get(), idField(), nameField());
  // The second request returns the same object, which first keeps alive; the temporary reference
  // is gone at the end of the line.
  EXPECT_EQ(getOtherIdEnum(devices_.get(), idField(), nameField()), first.get());
  ref_ptr<OtherIdEnum> byName =
      getOtherIdEnum(devices_.get(), idField(), memberAccess<&Device::customField2>());
  // The name field is part of the key: the same source and id field with customField2 give a
  // separate instance.
  EXPECT_NE(byName.get(), first.get());
  ref_ptr<LocalEnum<Device>> others = new LocalEnum<Device>;
  ref_ptr<OtherIdEnum> bySource = getOtherIdEnum(others.get(), idField(), nameField());
  EXPECT_NE(bySource.get(), first.get());
  EXPECT_EQ(bySource->entryCount(), 0u);
  // Let go by everybody, it goes; the next request builds one from the source as it is now.
  first = nullptr;
  // Device 2 comes after first is released. The byName instance is still held on the same source,
  // but under another key, so it doesn't stand in for the one requested next.
  add(2, 6, "six");
  ref_ptr<OtherIdEnum> again = getOtherIdEnum(devices_.get(), idField(), nameField());
  EXPECT_EQ(entries(again.get()), "5 five x1; 6 six x1");
}

}  // namespace
