// ObjectProperty: one field of an object type: its name, the member it lives in (reached through
// a typed accessor, never a byte offset), its value type code, flags, convertor and message codec.
// Records are shared by a type's descriptor and every descriptor derived from it.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/object/IConvertor.h"
#include "common/object/QenField.h"
#include "runtime/String.h"

class BaseObject;
class ObjectInterface;

// The member a field lives in, given the object. Null for fields without a value of their own
// (code 1012): their convertor works on the whole object.
using MemberAccess = void* (*)(BaseObject* object);

class ObjectProperty : public RefCounted {
 public:
  ObjectProperty(ObjectInterface* owner, uint32_t typeCode, char const* name, MemberAccess access,
                 uint32_t flags);

  // The storage the codec and the convertor work on: the member, or the object itself.
  void* member(BaseObject* object) const;
  void const* member(BaseObject const* object) const { return member(const_cast<BaseObject*>(object)); }

  // The value's byte form: little-endian numbers, length-prefixed list texts (see the .cpp).
  string encodeValue(BaseObject const* object) const;
  // Sets the value from a byte form; a fixed-size code given another length leaves it unchanged.
  void decodeValue(BaseObject* object, string const& bytes) const;
  // Assigns the source object's value to the destination's; nothing for codes without a value.
  void copyValue(BaseObject* destination, BaseObject const* source) const;
  // Exact equality; codes without a value never compare equal.
  bool equalValues(BaseObject const* a, BaseObject const* b) const;
  // The convertor's text of the object's value; empty without a convertor.
  string text(BaseObject const* object) const;

  // The member's distance from the object's start, found on the owner's prototype; shown in logs.
  uint32_t memberPosition() const;
  // "ObjectProperty(<type>.<field> type:<code> off:<position> size:<size>): ".
  string logPrefix() const;
  // Whether the mask takes this field in.
  bool inMask(uint32_t mask) const { return (flags & mask) != 0; }

  ObjectInterface* owner;  // the descriptor that made the record
  uint32_t typeCode;
  string name;
  MemberAccess access;
  // Whether access only picks a data member of the object's class (addMember's and the
  // generated tables' accessors): the member then lies at the same distance from every object
  // the accessor is given, so that the whole-object walks may find it without calling access.
  bool plainMember = false;
  uint32_t size = 0;  // by type code, as the log prefix shows it
  uint32_t flags;
  // A password or community: copies and exports leave it out.
  bool secret = false;
  // What the field's convertor is when it is not the code's default, as the field dictionary
  // gives it; empty for the default.
  char const* convertorNote = "";
  ref_ptr<IConvertor> convertor;
  ref_ptr<IQenField> codec;
  // Set once a message held this field in the wrong kind, so that it is logged only once.
  mutable bool kindWarned = false;
};

// The size a type code's member counts as; 0 for an unknown code.
uint32_t valueCodeSize(uint32_t typeCode);
// Whether the code is one of the table's (1000-1018 but 1002).
bool isValueCode(uint32_t typeCode);
