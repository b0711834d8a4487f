// Editing several objects through one edit object: merged values, titles, the fields a store
// wrote whatever their value, and what an apply writes back (the user's explicit default
// included, the id never).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "client/object/ObjectMerge.h"
#include "common/object/ObjectInterface.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"

namespace objectmergetest {

using namespace objectmerge;

// One row serves both as input and as expected result: makeDevice() turns it into a Device, and
// the apply test compares the devices with such rows afterwards. `custom` stands for customField1.
struct DeviceValues {
  uint32_t id;
  char const* name;
  char const* custom;
  bool probe;
};

// Sets all four values explicitly, so a device in the array never shows a constructor default for
// them by accident. Fields outside the row keep their defaults and therefore agree between all
// devices made here.
ref_ptr<Device> makeDevice(DeviceValues const& v) {
  registerObjectTypes();  // the descriptors, once
  ref_ptr<Device> d = new Device;
  d->setId(v.id);
  d->setName(v.name);
  d->customField1 = v.custom;
  d->probeEnabled = v.probe;
  return d;
}

ref_ptr<ObjectArray> arrayOf(std::vector<DeviceValues> const& values) {
  ref_ptr<ObjectArray> array = new ObjectArray;
  for (DeviceValues const& v : values)
    array->append(makeDevice(v));
  return array;
}

// The index of a field of the device type.
uint32_t fieldIndex(char const* name) {
  // Needed here as well as in makeDevice(), since the apply test asks for indices before it has
  // made any device.
  registerObjectTypes();
  auto const& fields = Device().getIface()->properties;
  for (uint32_t i = 0; i < fields.size(); ++i) {
    if (fields[i]->name == name)
      return i;
  }
  // ADD_FAILURE is used because an ASSERT cannot leave a function that returns a value. The 0
  // returned afterwards is a valid index, but by then the test has already failed.
  ADD_FAILURE() << "no field " << name;
  return 0;
}

// The cast is unchecked. It holds because arrayOf() puts nothing but Device objects into these
// arrays.
Device* deviceAt(ObjectArray* array, uint32_t i) {
  return static_cast<Device*>(array->at(i));
}

TEST(ObjectMergeTest, MergedValuesAndTitles) {
  struct Case {
    std::vector<DeviceValues> objects;
    std::string name, custom;
    bool probe;
    // 0 for existing objects, even for the single device 1103, so the edit object does not carry a
    // real id. Only a new object passes its noId on.
    uint32_t editId;
    // Empty names are left out of the list but still counted: "a" and "" give "a - 2 Devices". A
    // single object named like its type gives "Device", not "Device - Device".
    std::string title;
  } const cases[] = {
      // Disagreeing names show the edit object's default, agreeing fields their value.
      {{{5, "a", "x", false}, {6, "b", "x", false}, {7, "c", "x", false}},
       "",
       "x",
       false,
       0,
       "a, b, c - 3 Devices"},
      {{{5, "a", "x", true}, {6, "", "y", false}}, "", "", true, 0, "a - 2 Devices"},
      {{{5, "", "x", true}, {6, "", "x", true}}, "", "x", true, 0, "2 Devices"},
      {{{1103, "gw", "rack 2", false}}, "gw", "rack 2", false, 0, "gw - Device"},
      {{{1103, "Device", "", true}}, "Device", "", true, 0, "Device"},
      {{{1103, "", "", true}}, "", "", true, 0, "Device"},
      // A new object keeps id -1, and with it the "New" title.
      {{{BaseObject::noId, "Device", "", true}}, "Device", "", true, BaseObject::noId, "New Device"},
  };
  for (Case const& c : cases) {
    ref_ptr<ObjectArray> objects = arrayOf(c.objects);
    ref_ptr<Device> edit = new Device;
    mergeObjects(edit, objects);
    EXPECT_EQ(std::string(edit->name().c_str()), c.name) << c.title;
    EXPECT_EQ(std::string(edit->customField1.c_str()), c.custom) << c.title;
    EXPECT_EQ(edit->probeEnabled, c.probe) << c.title;
    EXPECT_EQ(edit->getId(), c.editId) << c.title;
    EXPECT_EQ(std::string(makeTitle("Device", edit, objects).c_str()), c.title);
  }
}

// Each case goes through a whole edit: merge, find the fields the touched rows write, store them
// for real, then propagate to the objects. The order matters, because writtenFields() has to see
// the edit object as merged, before the user's values are in it.
TEST(ObjectMergeTest, ApplyWritesWhatChangedAndWhatTheUserSet) {
  auto const name = fieldIndex("sys-name");
  auto const custom = fieldIndex("customField1");
  auto const probe = fieldIndex("probeEnabled");
  struct Case {
    char const* what;
    std::vector<DeviceValues> objects;
    // The user's rows: which fields the form's touched rows store, and their values.
    std::vector<uint32_t> rows;
    // Used only if `rows` names the field. In the other cases the value stands in the row without
    // ever being stored.
    char const* newCustom;
    bool newProbe;
    std::vector<DeviceValues> expected;
  } const cases[] = {
      {"nothing touched leaves three names alone",
       {{5, "a", "", true}, {6, "b", "", true}, {7, "c", "", true}},
       {},
       "",
       true,
       {{5, "a", "", true}, {6, "b", "", true}, {7, "c", "", true}}},
      {"one changed field goes to both, with their own other values",
       {{5, "a", "", true}, {6, "b", "", false}},
       {custom},
       "rack 9",
       true,
       {{5, "a", "rack 9", true}, {6, "b", "rack 9", false}}},
      {"a disagreeing flag set to the default by the user reaches both",
       {{5, "a", "", true}, {6, "b", "", false}},
       {probe},
       "",
       true,
       {{5, "a", "", true}, {6, "b", "", true}}},
      {"a disagreeing comment emptied by the user reaches both",
       {{5, "a", "old", true}, {6, "b", "", true}},
       {custom},
       "",
       true,
       {{5, "a", "", true}, {6, "b", "", true}}},
      {"an untouched disagreeing flag stays as each object has it",
       {{5, "a", "x", true}, {6, "b", "x", false}},
       {custom},
       "y",
       true,
       {{5, "a", "y", true}, {6, "b", "y", false}}},
      {"one object: only a changed value is written, never the id",
       {{1103, "gw", "", true}},
       {name, custom},
       "z",
       true,
       {{1103, "gw", "z", true}}},
  };
  for (Case const& c : cases) {
    ref_ptr<ObjectArray> objects = arrayOf(c.objects);
    ref_ptr<Device> edit = new Device;
    mergeObjects(edit, objects);
    // The touched rows' store; the untouched rows store the shown values, which the edit
    // object holds already.
    auto storeTouched = [&] {
      // Runs twice per case, first inside writtenFields() and then for real, so it must have the
      // same effect both times. A `name` row matches neither branch: in the last case it stores
      // nothing and the merged "gw" stays.
      for (uint32_t row : c.rows) {
        if (row == custom)
          edit->customField1 = c.newCustom;
        if (row == probe)
          edit->probeEnabled = c.newProbe;
      }
    };
    // Taken before writtenFields() runs the store, to prove that the trial run leaves no trace in
    // the edit object.
    string shownCustom = edit->customField1;
    vector<bool> touched = writtenFields(edit, objects, storeTouched);
    EXPECT_EQ(edit->customField1, shownCustom) << c.what;
    storeTouched();
    // An unedited device that supplies the defaults to compare with. That comparison alone would
    // miss a flag the user set to its default: with true and false merged to true and true stored
    // again, edit and fresh are equal, and only `touched` tells that both objects must get it.
    ref_ptr<Device> fresh = new Device;
    propagateChanges(edit, fresh, objects, touched);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(objects->size(), c.expected.size());
    for (uint32_t i = 0; i < c.expected.size(); ++i) {
      Device* d = deviceAt(objects, i);
      DeviceValues const& e = c.expected[i];
      EXPECT_EQ(d->getId(), e.id) << c.what;
      EXPECT_EQ(std::string(d->name().c_str()), e.name) << c.what;
      EXPECT_EQ(std::string(d->customField1.c_str()), e.custom) << c.what;
      EXPECT_EQ(d->probeEnabled, e.probe) << c.what;
    }
  }
}

// The two devices disagree on name, customField1 and probeEnabled, and agree on customField2,
// which makeDevice() never sets. Only the first three can therefore be reported.
TEST(ObjectMergeTest, WrittenFieldsSeesOnlyWhatTheStoreWrote) {
  ref_ptr<ObjectArray> objects = arrayOf({{5, "a", "x", true}, {6, "b", "y", false}});
  ref_ptr<Device> edit = new Device;
  mergeObjects(edit, objects);
  // Set after the merge, so the last checks can tell a true restore from a reset to defaults,
  // which would lose this text.
  edit->customField2 = "kept";
  auto const custom = fieldIndex("customField1");
  auto const probe = fieldIndex("probeEnabled");
  auto const name = fieldIndex("sys-name");

  std::vector<uint32_t> found;
  // Turns the flags into field indices in ascending order, so an expected list must be in field
  // order, whatever the order of the writes.
  auto collect = [&](vector<bool> const& written) {
    found.clear();
    for (uint32_t i = 0; i < written.size(); ++i) {
      if (written[i])
        found.push_back(i);
    }
    return found;
  };
  EXPECT_EQ(collect(writtenFields(edit, objects, [] {})), std::vector<uint32_t>{});
  // Written with the value the edit object already holds (the default) still counts.
  EXPECT_EQ(collect(writtenFields(edit, objects, [&] { edit->customField1 = ""; })),
            std::vector<uint32_t>{custom});
  // The flag is written before the name, yet the name is expected first because collect() goes by
  // index. The flag is also written with the true it already holds.
  EXPECT_EQ(collect(writtenFields(edit, objects,
                                  [&] {
                                    edit->probeEnabled = true;
                                    edit->setName("n");
                                  })),
            (std::vector<uint32_t>{name, probe}));
  // A field the objects agree on is never reported.
  EXPECT_EQ(collect(writtenFields(edit, objects, [&] { edit->customField2 = "z"; })),
            std::vector<uint32_t>{});
  // The edit object comes back as it was.
  EXPECT_EQ(std::string(edit->customField2.c_str()), "kept");
  EXPECT_EQ(std::string(edit->customField1.c_str()), "");
  EXPECT_EQ(edit->getId(), 0u);
}

}  // namespace objectmergetest
