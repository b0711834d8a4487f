// The registry's two maps and their lookups. The descriptors are owned here for the whole run.
#include "common/object/TypeRegistry.h"

#include "base/Assert.h"

TypeRegistry& TypeRegistry::instance() {
  // Built on first use and never destroyed: descriptors are reached from objects that may be
  // released by other static destructors at exit.
  static TypeRegistry* registry = new TypeRegistry;
  return *registry;
}

void TypeRegistry::registerType(ObjectInterface* iface) {
  string const& type = iface->typeName;
  string const& xtype = iface->strippedTypeName;
  if (typeToIface.count(type))
    assertFailed("!base->typeToIface.count(type)", __PRETTY_FUNCTION__, "base/object", 155);
  typeToIface[type] = iface;
  if (strippedTypeToIface.count(xtype))
    assertFailed("!base->strippedTypeToIface.count(xtype)", __PRETTY_FUNCTION__, "base/object", 157);
  strippedTypeToIface[xtype] = iface;
  order_.push_back(iface);
}

ObjectInterface* TypeRegistry::findType(string const& name) const {
  auto it = typeToIface.find(name);
  return it == typeToIface.end() ? nullptr : it->value;
}

ObjectInterface* TypeRegistry::findStrippedType(string const& strippedName) const {
  auto it = strippedTypeToIface.find(strippedName);
  return it == strippedTypeToIface.end() ? nullptr : it->value;
}
