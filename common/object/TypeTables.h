// The shape of the generated type tables: per field its name, message id, codec kind, value code,
// flags and typed member accessor; per type its name, id, base, factory, fields and rules.
// registerObjectTypes turns them into descriptors.
#pragma once

#include <cstdint>

#include "common/object/ObjectInterface.h"
#include "common/object/QenField.h"

struct FieldSpec {
  char const* name;
  uint32_t fieldId;  // 0 for fields without a message field
  QenKind codec;
  uint32_t code;
  uint32_t flags;
  MemberAccess access;    // picks a data member of the class, or null
  char const* convertor;  // "" for the value code's default
  bool secret;
};

struct TypeSpec {
  char const* name;  // "" for the root
  uint32_t typeId;
  char const* base;  // "" for the root as base, "-" for the root itself
  char const* className;
  ObjectInterface::Factory factory;
  FieldSpec const* fields;
  unsigned fieldCount;
  ObjectInterface** descriptor;  // the class's descriptor slot; null for the root
  char const* editable;          // "", "never" or "unless:<field>"
  char const* enabled;           // "", "<field>", "!<field>" or "<field>=<value>"
};

// In registration order; the root first.
extern TypeSpec const typeSpecs[];
extern unsigned const typeSpecCount;
