// The counting enumeration: names with counts and grey entries as devices move between types,
// appear and go, as types appear and go, and as either list is reset; objects referring to no
// type; counting through an indirection (services for the type of their device); list members;
// the selection's filters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "base/Text.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "gui/enum/SortedEnum.h"

namespace {

std::string text(string const& s) {
  return std::string(s.data(), s.size());
}

// Two lists feed the enumeration under test: types_ supplies the entries and devices_ supplies the
// objects counted for them. Each test starts with the types 1, 2 and 3 and no devices.
class SortedEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    types_ = new LocalEnum<DeviceType>;
    devices_ = new LocalEnum<Device>;
    addType(1, "Router");
    addType(2, "Switch");
    addType(3, "Printer");
  }

  // The local reference ends with the method, so the returned pointer is good only while types_
  // holds the type. Removing the type or clearing the list ends that.
  DeviceType* addType(uint32_t id, char const* name) {
    ref_ptr<DeviceType> t = new DeviceType;
    t->setId(id);
    t->setName(name);
    EXPECT_TRUE(types_->add(t.get()));
    return t.get();
  }
  // The type is set before the device is added, so the addition already counts for the right
  // entry. As with addType, the list keeps the returned pointer alive.
  Device* addDevice(uint32_t id, uint32_t type) {
    ref_ptr<Device> d = new Device;
    d->setId(id);
    d->setName(formatString("dev%u", id));
    d->typeID = type;
    EXPECT_TRUE(devices_->add(d.get()));
    return d.get();
  }
  // The device must be in the list. Its old type is overwritten before the event goes out, so the
  // enumeration can lower the old entry's count only from what it remembered.
  void moveDevice(uint32_t id, uint32_t type) {
    Device* d = devices_->find(id);
    d->typeID = type;
    devices_->fire(enum_change::changed, d);
  }

  // "<name>" per displayed entry, with "(grey)" for grey ones, joined with "; ".
  static std::string names(SortedEnum* e) {
    std::string out;
    for (BaseObject* entry = e->next(nullptr); entry; entry = e->next(entry)) {
      if (!out.empty())
        out += "; ";
      // The count is part of the entry's own name, as in "Router -- 2"; an entry with no devices
      // shows the bare name and is told apart by its colour.
      out += text(e->entryName(entry));
      if (e->getTextColor(entry) == SortedEnum::unusedColor)
        out += " (grey)";
    }
    return out;
  }

  // Records the enumeration's events as "<kind> <entry id>" lines.
  ref_ptr<IBase> record(SortedEnum* e) {
    return e->subscribe([this](unsigned kind, BaseObject* entry) {
      // Indexed by the event kind, so the words must stay in the order of the kinds' values.
      static char const* const kinds[] = {"added", "changed", "removed", "reset"};
      events_ += std::string(events_.empty() ? "" : ", ") + kinds[kind];
      if (entry)
        events_ += " " + std::to_string(entry->getId());
    });
  }

  ref_ptr<LocalEnum<DeviceType>> types_;
  ref_ptr<LocalEnum<Device>> devices_;
  std::string events_;
};

MemberAccess typeField() {
  return memberAccess<&Device::typeID>();
}

TEST_F(SortedEnumTest, CountsFollowDevicesAndTypes) {
  addDevice(10, 1);
  addDevice(11, 1);
  addDevice(12, 2);
  // Type 99 is not in the list yet, so this device counts nowhere. It matters later, when a type
  // with that id is added.
  addDevice(13, 99);  // a type nobody lists
  ref_ptr<SortedEnum> e = createSortedEnum(devices_.get(), typeField(), types_.get(), false);
  ref_ptr<IBase> subscription = record(e.get());
  EXPECT_EQ(names(e.get()), "Router -- 2; Switch -- 1; Printer (grey)");
  // A device the enumeration knows always has a reference here, even if its type isn't listed; the
  // missing type shows as noId in the value and not as a missing reference.
  ASSERT_TRUE(e->referenceOf(13));
  EXPECT_EQ(*e->referenceOf(13), BaseObject::noId);

  struct Step {
    char const* what;
    std::function<void()> act;
    char const* events;
    char const* names;
  };
  // Each step starts from the state the one before it left. Device 13 has referred to type 99 from
  // the start, so Camera appears with a count of 1 at once. Removing type 3 leaves devices 12 and
  // 14 without an entry, so moving device 14 on to type 2 changes only entry 2.
  std::vector<Step> const steps = {
      {"a device moves to another type", [&] { moveDevice(12, 3); }, "changed 2, changed 3",
       "Router -- 2; Switch (grey); Printer -- 1"},
      {"a device changes without moving", [&] { moveDevice(10, 1); }, "",
       "Router -- 2; Switch (grey); Printer -- 1"},
      {"a device moves to no listed type", [&] { moveDevice(11, 42); }, "changed 1",
       "Router -- 1; Switch (grey); Printer -- 1"},
      {"a device comes", [&] { addDevice(14, 3); }, "changed 3", "Router -- 1; Switch (grey); Printer -- 2"},
      {"a device of no listed type comes", [&] { addDevice(15, 77); }, "",
       "Router -- 1; Switch (grey); Printer -- 2"},
      {"a device goes", [&] { devices_->remove(10); }, "changed 1",
       "Router (grey); Switch (grey); Printer -- 2"},
      {"a type its devices refer to comes", [&] { addType(99, "Camera"); }, "added 99",
       "Router (grey); Switch (grey); Printer -- 2; Camera -- 1"},
      {"a type goes", [&] { types_->remove(3); }, "removed 3", "Router (grey); Switch (grey); Camera -- 1"},
      {"a device of a gone type moves", [&] { moveDevice(14, 2); }, "changed 2",
       "Router (grey); Switch -- 1; Camera -- 1"},
      {"a type is renamed",
       [&] {
         // Setting the name is silent; the event after it is what makes the enumeration show the
         // new one.
         types_->find(2)->setName("Hub");
         types_->fire(enum_change::changed, types_->find(2));
       },
       "changed 2", "Router (grey); Hub -- 1; Camera -- 1"},
      {"the devices are reset", [&] { devices_->clear(); }, "reset",
       "Router (grey); Hub (grey); Camera (grey)"},
      {"devices come again",
       [&] {
         // The entries come from the types and outlived the device reset, so new devices give
         // changes of entries 1 and 99, not additions.
         addDevice(20, 1);
         addDevice(21, 99);
       },
       "changed 1, changed 99", "Router -- 1; Hub (grey); Camera -- 1"},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    events_.clear();
    step.act();
    EXPECT_EQ(events_, step.events);
    EXPECT_EQ(names(e.get()), step.names);
  }
}

TEST_F(SortedEnumTest, SourcesComeAndGo) {
  addDevice(10, 1);
  addDevice(11, 2);
  // The enumeration works without a source: the types are listed, all with a count of zero.
  ref_ptr<SortedEnum> e = createSortedEnum(nullptr, typeField(), types_.get(), false);
  ref_ptr<IBase> subscription = record(e.get());
  EXPECT_EQ(names(e.get()), "Router (grey); Switch (grey); Printer (grey)");
  // Without a source the entries still change for whoever shows them.
  addType(4, "Camera");
  EXPECT_EQ(events_, "added 4");
  events_.clear();
  // Giving a source counts all its devices under one reset, with no change event per entry.
  e->setSource(devices_.get());
  EXPECT_EQ(events_, "reset");
  EXPECT_EQ(names(e.get()), "Router -- 1; Switch -- 1; Printer (grey); Camera (grey)");
  e->setSource(nullptr);
  EXPECT_EQ(names(e.get()), "Router (grey); Switch (grey); Printer (grey); Camera (grey)");
  // The old source is no longer followed.
  events_.clear();
  // Were the old source still followed, this device would give "changed 3" and a count of 1 for
  // Printer.
  addDevice(12, 3);
  EXPECT_EQ(events_, "");
  EXPECT_EQ(e->countOf(3), 0u);
}

TEST_F(SortedEnumTest, ThroughAnIndirectionServicesCountForTheTypeOfTheirDevice) {
  addDevice(10, 1);
  addDevice(11, 2);
  ref_ptr<LocalEnum<Service>> services = new LocalEnum<Service>;
  auto addService = [&](uint32_t id, uint32_t device) {
    ref_ptr<Service> s = new Service;
    s->setId(id);
    s->deviceID = device;
    EXPECT_TRUE(services->add(s.get()));
  };
  addService(100, 10);
  addService(101, 10);
  addService(102, 11);
  addService(103, 55);  // a device nobody lists
  // The services are given after the indirection: counted before it, they would be read as
  // devices.
  ref_ptr<SortedEnum> e = createSortedEnum(nullptr, typeField(), types_.get(), false);
  // The indirection adds a step before the type is read: the service's deviceID is looked up in
  // devices_, and typeID is read from the device found. Service 100 leads to device 10 and so to
  // type 1.
  e->addIndirection(memberAccess<&Service::deviceID>(), devices_.get(), true);
  e->setSource(services.get());
  // Services 100 and 101 reach Router through device 10, and 102 reaches Switch through device 11.
  // Service 103 names device 55, which isn't listed, so it counts nowhere.
  EXPECT_EQ(names(e.get()), "Router -- 2; Switch -- 1; Printer (grey)");
  EXPECT_EQ(*e->referenceOf(103), BaseObject::noId);

  // The filter follows the same path as the counting, so it takes services and not devices.
  // Service 103 has no device to give a type and doesn't match.
  e->select(1);
  IObjectFilter* filter = e->getFilter();
  ASSERT_TRUE(filter);
  EXPECT_TRUE(filter->matches(services->find(100)));
  EXPECT_FALSE(filter->matches(services->find(102)));
  EXPECT_FALSE(filter->matches(services->find(103)));
  EXPECT_TRUE(e->getCountFilter()->matches(services->find(101)));

  // A service moved to another device moves its count.
  ref_ptr<IBase> subscription = record(e.get());
  // The subscription is taken just before this, so only the move is recorded. Service 101 goes
  // from device 10 to 11, which takes one from type 1 and gives one to type 2.
  Service* moved = services->find(101);
  moved->deviceID = 11;
  services->fire(enum_change::changed, moved);
  EXPECT_EQ(events_, "changed 1, changed 2");
  EXPECT_EQ(names(e.get()), "Router -- 1; Switch -- 2; Printer (grey)");
}

TEST_F(SortedEnumTest, ListMembersCountForTheFirstListedEntryTheyHold) {
  struct Case {
    std::vector<uint32_t> ids;
    uint32_t entry;
  };
  // The order of the entries decides, not the order within the member: {3, 1} counts for 1, which
  // stands before 3 among the types. Ids without a type are passed over, so {9, 3} counts for 3,
  // while {9} and an empty list count for none.
  Case const cases[] = {
      {{}, BaseObject::noId}, {{2}, 2}, {{3, 1}, 1}, {{9, 3}, 3}, {{9}, BaseObject::noId},
  };
  uint32_t id = 10;
  for (Case const& c : cases) {
    // The devices get the ids 10 to 14 in the order of the cases. Their lists are filled after the
    // add without an event, which is enough because the enumeration is created only afterwards.
    Device* d = addDevice(id++, 0);
    for (uint32_t v : c.ids)
      d->netMapIDs.push_back(v);
  }
  // The last argument is true here, where the member is a list of ids, and false in the tests
  // where it is a single id.
  ref_ptr<SortedEnum> e =
      createSortedEnum(devices_.get(), memberAccess<&Device::netMapIDs>(), types_.get(), true);
  id = 10;
  for (Case const& c : cases) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(e->referenceOf(id));
    // The id moves on only here, after the trace and the check above have used it.
    EXPECT_EQ(*e->referenceOf(id++), c.entry);
  }
  // Device 12 holds both 3 and 1 but adds to Router alone, so Printer's single count is device
  // 13's. A device is never counted twice.
  EXPECT_EQ(names(e.get()), "Router -- 1; Switch -- 1; Printer -- 1");
  e->select(3);
  EXPECT_TRUE(e->getFilter()->matches(devices_->find(13)));
  EXPECT_FALSE(e->getFilter()->matches(devices_->find(11)));
}

TEST_F(SortedEnumTest, TheSelectionsFiltersFollowSelect) {
  addDevice(10, 1);
  addDevice(11, 2);
  ref_ptr<SortedEnum> e = createSortedEnum(devices_.get(), typeField(), types_.get(), false);
  // Nothing is selected at first: the filter keeps objects of no type.
  ASSERT_TRUE(e->getFilter());
  EXPECT_FALSE(e->getFilter()->matches(devices_->find(10)));
  // The filter is asked for again after each selection, so the test doesn't rely on an earlier
  // pointer following the change.
  for (uint32_t type : {1u, 2u}) {
    e->select(type);
    EXPECT_EQ(e->getFilter()->matches(devices_->find(10)), type == 1);
    EXPECT_EQ(e->getFilter()->matches(devices_->find(11)), type == 2);
  }
}

}  // namespace
