// The type variables of the template lists ("Probe.Type" and both "Interface.Type") after the
// client's registrations: they show the names of the client's own type tables, also in sets built
// after the context of the registration ended, and a number no table names shows as the number.
#include <gtest/gtest.h>

#include <string>

#include "base/BaseContext.h"
#include "client/views/Registrations.h"
#include "common/object/TypeRegistry.h"
#include "common/template/BuildTemplateVariables.h"
#include "common/template/ExpandTemplate.h"
#include "common/types/QendrovaInterface.h"

namespace {

// The variables of one set built in the current context, for each case's object.
void expectTypeNames() {
  ref_ptr<TemplateVariableSet> set = buildTemplateVariables(TemplateSources(), nullptr, string("operator"));
  ASSERT_TRUE(set);

  auto probe = [](uint32_t type) {
    ref_ptr<Probe> p = new Probe;
    p->typeID = type;
    return ref_ptr<BaseObject>(p.get());
  };
  auto snmpInterface = [](uint32_t type) {
    ref_ptr<SnmpInterface> i = new SnmpInterface;
    i->type = type;
    return ref_ptr<BaseObject>(i.get());
  };
  auto routerInterface = [](uint32_t type) {
    ref_ptr<QendrovaInterface> i = new QendrovaInterface;
    i->type = type;
    return ref_ptr<BaseObject>(i.get());
  };
  struct Case {
    char const* what;
    unsigned list;
    ref_ptr<BaseObject> object;
    char const* expanded;
  } const cases[] = {
      {"probe type 1", TemplateVariableSet::probe, probe(1), "type ICMP"},
      {"probe type 8", TemplateVariableSet::probe, probe(8), "type Function"},
      {"probe type in the service list", TemplateVariableSet::serviceWithDeviceAndProbe, probe(5),
       "type SNMP"},
      {"unknown probe type", TemplateVariableSet::probe, probe(42), "type 42"},
      {"SNMP interface of type 6", TemplateVariableSet::snmpInterface, snmpInterface(6),
       "type ethernet-csmacd"},
      {"SNMP interface of type 24", TemplateVariableSet::snmpInterface, snmpInterface(24),
       "type software loopback"},
      {"unknown SNMP interface type", TemplateVariableSet::snmpInterface, snmpInterface(33), "type 33"},
      {"router interface of type 1", TemplateVariableSet::routerInterface, routerInterface(1),
       "type ethernet"},
      {"router interface of type 35", TemplateVariableSet::routerInterface, routerInterface(35),
       "type wireless"},
      {"unknown router interface type", TemplateVariableSet::routerInterface, routerInterface(3), "type 3"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    char const* text =
        c.list == TemplateVariableSet::probe || c.list == TemplateVariableSet::serviceWithDeviceAndProbe
            ? "type [Probe.Type]"
            : "type [Interface.Type]";
    string out = expandTemplate(set->at(c.list), string(text), c.object.get());
    EXPECT_STREQ(out.c_str(), c.expanded);
  }
}

TEST(TemplateTypeNamesTest, TypeVariablesShowTheNamesOfTheClientsTypeTables) {
  registerObjectTypes();
  // The program registers once; the registration outlives the context it was made in, as it
  // outlives every test's context here, and each set is built in a context of its own.
  {
    BaseContext first;
    registerClientViews();
    SCOPED_TRACE("the context of the registration");
    expectTypeNames();
  }
  for (char const* round : {"a later context", "another one"}) {
    SCOPED_TRACE(round);
    BaseContext later;
    expectTypeNames();
  }
}

}  // namespace
