// registerObjectTypes: turns the generated type tables into descriptors, in registration order.
// A base's descriptor is complete before any type derived from it is built, because a derived
// descriptor copies its base's field list when it is made.
#include <cstdlib>
#include <cstring>

#include "base/Assert.h"
#include "common/object/DefaultConvertors.h"
#include "common/object/TypeRegistry.h"
#include "common/object/TypeTables.h"

namespace {

void applyRules(ObjectInterface* iface, TypeSpec const& type) {
  TypeRules& r = iface->rules;
  if (std::strcmp(type.editable, "never") == 0) {
    r.editable = TypeRules::Editable::never;
  } else if (std::strncmp(type.editable, "unless:", 7) == 0) {
    r.editable = TypeRules::Editable::unlessField;
    r.editableField = iface->find(type.editable + 7);
    ZORV_ASSERT(r.editableField);
  }
  char const* enabled = type.enabled;
  if (!*enabled)
    return;
  if (*enabled == '!') {
    r.enabled = TypeRules::Enabled::notField;
    r.enabledField = iface->find(enabled + 1);
  } else if (char const* eq = std::strchr(enabled, '=')) {
    r.enabled = TypeRules::Enabled::fieldEquals;
    r.enabledField = iface->find(string(enabled, unsigned(eq - enabled)).c_str());
    r.enabledValue = uint32_t(std::strtoul(eq + 1, nullptr, 0));
  } else {
    r.enabled = TypeRules::Enabled::field;
    r.enabledField = iface->find(enabled);
  }
  ZORV_ASSERT(r.enabledField);
}

}  // namespace

void registerObjectTypes() {
  TypeRegistry& registry = TypeRegistry::instance();
  if (registry.root())
    return;
  for (unsigned i = 0; i < typeSpecCount; ++i) {
    TypeSpec const& type = typeSpecs[i];
    ObjectInterface* base = nullptr;
    if (std::strcmp(type.base, "-") != 0)
      base = *type.base ? registry.findType(type.base) : registry.root();
    // Descriptors live for the whole run; the registry's maps reach the named ones.
    ObjectInterface* iface = new ObjectInterface(type.factory, base, type.typeId, type.name);
    if (!type.descriptor)
      registry.setRoot(iface);
    else
      *type.descriptor = iface;
    // Room for the type's own fields at once: grown field by field, the lists of all types were
    // copied over and over at every start.
    iface->properties.reserve(iface->properties.size() + type.fieldCount);
    for (unsigned k = 0; k < type.fieldCount; ++k) {
      FieldSpec const& f = type.fields[k];
      IQenField* codec = f.codec == QenKind::none ? nullptr : newQenField(f.codec, f.fieldId);
      ObjectProperty* p = iface->add(f.name, f.access, codec, f.code, convertorForNote(f.convertor), f.flags);
      p->secret = f.secret;
      // The generated accessors pick data members (or the root's id and name), nothing else.
      p->plainMember = f.access != nullptr;
      p->convertorNote = f.convertor;
    }
    applyRules(iface, type);
  }
}
