// ObjectInterface: the run-time description of one object type: how to make an instance, its
// base, type id and name, and its fields in order (the base's first). Encoding, decoding, masks
// and dumps are done here once for every type, field by field.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectProperty.h"
#include "message/Message.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Per-type answers of isEditable and isEnabled/setEnabled that differ from the root's, as data.
struct TypeRules {
  enum class Editable : uint8_t { always, never, unlessField };
  enum class Enabled : uint8_t { always, field, notField, fieldEquals };
  Editable editable = Editable::always;
  Enabled enabled = Enabled::always;
  // The bool field that blocks editing, or that enables; the u32 field compared for fieldEquals.
  ObjectProperty* editableField = nullptr;
  ObjectProperty* enabledField = nullptr;
  uint32_t enabledValue = 0;
};

class ObjectInterface {
 public:
  using Factory = BaseObject* (*)();

  // Builds the descriptor: the prototype from the factory, the base's fields (shared records)
  // and, when it has a name, its registration under the name and the name without blanks. A
  // null factory makes a run-time descriptor: no prototype, no base fields, not registered.
  ObjectInterface(Factory factory, ObjectInterface* base, uint32_t typeId, char const* typeName);
  ~ObjectInterface();
  ObjectInterface(ObjectInterface const&) = delete;
  ObjectInterface& operator=(ObjectInterface const&) = delete;

  // Appends a field. A null codec becomes a NullQenField; a null convertor the code's default.
  // An unknown code is a broken invariant.
  ObjectProperty* add(char const* name, MemberAccess access, IQenField* codec, uint32_t typeCode,
                      IConvertor* convertor, uint32_t flags);
  // For run-time descriptors: drops the prototype and renames; not registered.
  void setTypeName(string const& name);

  // Every field whose flags share a bit with the mask, in order, into or out of the message.
  // Fields absent from the message keep their values; a field held in the wrong value kind keeps
  // its value and is logged once.
  void writeFields(BaseObject const* object, ob::message& msg, uint32_t mask) const;
  void readFields(BaseObject* object, ob::message const& msg, uint32_t mask) const;
  // "<type>:" and one indented line "<field>=<text>" per field whose text differs from the
  // prototype's; indented by the dump depth. No line end after the last.
  void dump(BaseObject const* object, ostream& out) const;

  // The field of that name, or null.
  ObjectProperty* find(char const* name) const;

  ref_ptr<BaseObject> prototype;
  Factory factory;
  string typeName;
  string strippedTypeName;
  vector<ref_ptr<ObjectProperty>> properties;
  uint32_t typeId;
  ObjectInterface* base;
  TypeRules rules;
};

// Every blank (0x20) removed; other white space stays.
string stripSpaces(string const& text);
// The depth dumps indent by (the base context's trace depth when there is one).
int& dumpDepth();
