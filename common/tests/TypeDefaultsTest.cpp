// What a new object of each type holds: the defaults the types are documented with, checked on
// objects the registry's factories make.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "base/Time.h"
#include "common/types/QendrovaTorch.h"
#include "common/types/SnmpProfile.h"

using type_testing::make;
using type_testing::valueText;

namespace {

struct DefaultCase {
  char const* type;
  char const* field;
  char const* value;  // as valueText shows it
};

TEST(TypeDefaults, Table) {
  // The types must be registered before make() looks one up by name. Each test does this itself,
  // so it also passes when run alone.
  registerObjectTypes();
  // Numbers are written as unsigned decimals, so an id of 4294967295 is 0xFFFFFFFF, meaning no
  // object. The status list 65538,262146,131073 is 0x00010002, 0x00040002, 0x00020001. The
  // functionError default is a text of two quote characters, not an empty one, while an empty text
  // or list shows as nothing.
  vector<DefaultCase> const cases = {
      {"Device", "user", "admin"},
      {"Device", "secureMode", "true"},
      {"Device", "probeEnabled", "true"},
      {"Device", "macLookup", "1"},
      {"Service", "history", "true"},
      {"Service", "status", "0"},
      {"Probe", "icmpSize", "56"},
      {"Probe", "icmpTtl", "64"},
      {"Probe", "icmpRetryCount", "3"},
      {"Probe", "icmpRetryInterval", "1000"},
      {"Probe", "randomProbability", "50"},
      {"Probe", "functionAvailable", "1"},
      {"Probe", "functionValue", "2 + 2"},
      {"Probe", "functionError", "\"\""},
      {"Probe", "logicProbeIDs", "4294967295"},
      {"Notification", "textTemplate",
       "Service [Probe.Name] on [Device.Name] is now [Service.Status] ([Service.ProblemDescription])"},
      {"Notification", "mailSubject", "Service [Probe.Name] on [Device.Name] is now [Service.Status]"},
      {"Notification", "syslogPort", "514"},
      {"Notification", "activity",
       "4294967295,4294967295,4294967295,4294967295,4294967295,4294967295,4294967295"},
      {"Notification", "statusList", "65538,262146,131073"},
      {"Network Map", "defaultZoom", "100"},
      {"Network Map", "imageScale", "100"},
      {"Network Map", "layoutDensity", "40"},
      {"Network Map", "layoutQuality", "20"},
      {"Network Map", "probeEnabled", "true"},
      {"Network Map", "reportScanning", "true"},
      {"Network Map Element", "itemImageScale", "100"},
      {"Network Map Element", "linkWidth", "1"},
      {"Panel Element", "splitShare", "50000"},
      {"Data Source", "type", "2"},
      {"Data Source", "enabled", "true"},
      {"Data Source", "functionInterval", "30"},
      {"Chart Line", "lineStyle", "1"},
      {"Chart Line", "lineOpacity", "30"},
      {"Chart Line", "fillOpacity", "30"},
      {"Qendrova Route", "scope", "30"},
      {"Qendrova Route", "targetScope", "10"},
      {"Qendrova Simple Queue", "priority", "8"},
      {"Snmp Profile", "version", "0"},
      {"Snmp Profile", "community", "quiver"},
      {"Snmp Profile", "port", "161"},
      {"Snmp Profile", "v3Security", "0"},
      {"Snmp Profile", "tryCount", "3"},
      {"Snmp Profile", "tryTimeout", "3000"},
      {"Server Configuration", "probeInterval", "30"},
      {"Server Configuration", "syslogPort", "514"},
      {"Server Configuration", "snmpTrapPort", "162"},
      {"Server Configuration", "mapUpColor", "1167387"},
      {"Server Configuration", "mapNetworkShape", "3"},
      {"Server Configuration", "mapDepStyle", "1"},
      {"Server Configuration", "chartValueKeepTime1day", "315360000"},
      {"Server Configuration", "chartLineColors", "16711680,255,65280,49344,12632064,12583104"},
      {"Server Configuration", "undoQueueSize", "20"},
      {"Server Configuration", "resolveMACAddressManufacturer", "true"},
      {"Server Configuration", "contentsPaneBehavior", "1"},
      {"Server Configuration", "timeZoneHistory", ""},
  };
  for (DefaultCase const& c : cases) {
    ref_ptr<BaseObject> o = make(c.type);
    // A null object ends the test here, because valueText would go through it to reach the
    // descriptor.
    ASSERT_TRUE(o);
    EXPECT_EQ(valueText(o.get(), c.field), c.value) << c.type << "." << c.field;
  }
}

TEST(TypeDefaults, NewServiceIsStampedWithItsCreation) {
  registerObjectTypes();
  // The clock is read on both sides of the construction, so the check holds even when the second
  // changes in between. A stamp left at zero would fail the lower bound.
  uint32_t before = getTimeSec();
  ref_ptr<BaseObject> s = make("Service");
  uint32_t after = getTimeSec();
  uint32_t stamp = uint32_t(std::strtoul(valueText(s.get(), "timeSinceChanged").c_str(), nullptr, 10));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

// The map's "use" flags are all off and its own colours black; the element's object ids none.
TEST(TypeDefaults, MapsAndElementsByFieldKind) {
  registerObjectTypes();
  ref_ptr<BaseObject> map = make("Network Map");
  ObjectInterface* t = map->getIface();
  unsigned useFlags = 0, colours = 0;
  // A type's properties begin with those of its base, so starting at the base's count visits just
  // the fields the map adds itself.
  for (unsigned k = t->base->properties.size(); k < t->properties.size(); ++k) {
    ObjectProperty* p = t->properties[k].get();
    if (p->name.substr(0, 3) == "use") {
      ++useFlags;
      EXPECT_EQ(valueText(map.get(), p->name.c_str()), "false") << p->name.c_str();
    }
    if (p->typeCode == vt::color) {
      ++colours;
      EXPECT_EQ(valueText(map.get(), p->name.c_str()), "0") << p->name.c_str();
    }
  }
  // Without these counts the test would pass when the loop matched nothing, for example after a
  // change of the "use" prefix or of the colour type code.
  EXPECT_GT(useFlags, 10u);
  EXPECT_GT(colours, 10u);
  for (char const* name : {"Network Map Element", "Panel Element", "Chart Line"}) {
    ref_ptr<BaseObject> element = make(name);
    // This walk covers the inherited fields too, so the object's own id is checked along with its
    // references to other objects.
    for (ObjectProperty* p : element->getIface()->properties) {
      if (p->typeCode == vt::id) {
        EXPECT_EQ(valueText(element.get(), p->name.c_str()), "4294967295") << name << "." << p->name.c_str();
      }
    }
  }
}

TEST(TypeDefaults, RouterRowsAnswerEnabledFromDisabled) {
  registerObjectTypes();
  ref_ptr<BaseObject> lease = make("Qendrova Dhcp Lease");
  EXPECT_TRUE(lease->isEnabled());
  ob::message msg;
  // The message key comes from the field's codec, so the test needs no number for it. Setting
  // "disabled" to true must turn isEnabled() to false: the row stores the opposite of what it
  // answers.
  msg.set<ob::Bool>(lease->getIface()->find("disabled")->codec->fieldId(), true);
  lease->readFields(msg, field::maskRead);
  EXPECT_FALSE(lease->isEnabled());
}

TEST(TypeDefaults, FactoriesMakeTheHandWrittenClasses) {
  registerObjectTypes();
  struct {
    char const* type;
    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold a different dynamic_cast for each row.
    bool (*is)(BaseObject*);
  } const cases[] = {
      {"Server Configuration", [](BaseObject* o) { return dynamic_cast<Config*>(o) != nullptr; }},
      {"Snmp Profile", [](BaseObject* o) { return dynamic_cast<SnmpProfile*>(o) != nullptr; }},
      {"Qendrova Torch", [](BaseObject* o) { return dynamic_cast<QendrovaTorch*>(o) != nullptr; }},
  };
  for (auto const& c : cases) {
    ref_ptr<BaseObject> o = make(c.type);
    EXPECT_TRUE(c.is(o.get())) << c.type;
    EXPECT_EQ(o->getIface()->typeName, c.type);
    // The descriptor's prototype has to be of the hand-written class as well; checking only what
    // the factory makes would miss a prototype of the generated base.
    EXPECT_TRUE(c.is(o->getIface()->prototype.get())) << c.type;
  }
}

}  // namespace
