// TypeRegistry: every registered object type by name and by name without blanks, and the root
// descriptor. The descriptors are built once (registerObjectTypes) and live until exit.
#pragma once

#include "common/object/ObjectInterface.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class TypeRegistry {
 public:
  static TypeRegistry& instance();

  // Called by each named descriptor as it is built. A name or a stripped name registered twice
  // is a broken invariant: the program stops with the assertion's text.
  void registerType(ObjectInterface* iface);

  // Exact, case-sensitive lookups; null for an unknown name.
  ObjectInterface* findType(string const& name) const;
  ObjectInterface* findStrippedType(string const& strippedName) const;
  // The registered descriptors in registration order.
  vector<ObjectInterface*> const& types() const { return order_; }
  // The root descriptor (BaseObject's), in neither map; null before registration.
  ObjectInterface* root() const { return root_; }
  void setRoot(ObjectInterface* root) { root_ = root; }

  map<string, ObjectInterface*> typeToIface;
  map<string, ObjectInterface*> strippedTypeToIface;

 private:
  TypeRegistry() = default;
  vector<ObjectInterface*> order_;
  ObjectInterface* root_ = nullptr;
};

// Builds every descriptor of the field dictionary once; later calls do nothing.
void registerObjectTypes();
// The descriptor of a class: a temporary instance's getIface.
template <class T>
ObjectInterface* ifaceOf() {
  ref_ptr<T> t = new T;
  return t->getIface();
}
