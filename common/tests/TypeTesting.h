// Helpers of the object type tests: field values by name, read and written through the
// descriptor, and messages built by field name, so that tables of cases need no member names.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "common/object/ObjectInterface.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"

namespace type_testing {

inline ObjectProperty* property(BaseObject const* object, char const* name) {
  ObjectProperty* p = object->getIface()->find(name);
  EXPECT_NE(p, nullptr) << name;
  return p;
}

inline uint32_t fieldId(BaseObject const* object, char const* name) {
  ObjectProperty* p = property(object, name);
  return p ? p->codec->fieldId() : 0;
}

// The value as a plain text, whatever the field's convertor: numbers in decimal, bools as
// true/false, texts as they are, lists as their elements joined by ",".
inline string valueText(BaseObject const* object, char const* name) {
  ObjectProperty* p = property(object, name);
  if (!p)
    return string("?");
  void const* m = p->member(object);
  char buf[32];
  switch (p->typeCode) {
    case vt::boolean:
      return string(*static_cast<bool const*>(m) ? "true" : "false");
    case vt::u32:
    case vt::id:
    case vt::color:
    case vt::time:
    case vt::ipv4:
      std::snprintf(buf, sizeof buf, "%u", *static_cast<uint32_t const*>(m));
      return string(buf);
    case vt::u64:
      std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)*static_cast<uint64_t const*>(m));
      return string(buf);
    case vt::text:
      return *static_cast<string const*>(m);
    case vt::u32List:
    case vt::ipv4List: {
      string out;
      for (uint32_t v : *static_cast<vector<uint32_t> const*>(m)) {
        std::snprintf(buf, sizeof buf, "%s%u", out.empty() ? "" : ",", v);
        out += buf;
      }
      return out;
    }
    case vt::textList: {
      string out;
      for (string const& v : *static_cast<vector<string> const*>(m)) {
        if (!out.empty())
          out += ",";
        out += v;
      }
      return out;
    }
    default:
      return string("?");
  }
}

inline ref_ptr<BaseObject> make(char const* typeName) {
  ObjectInterface* t = TypeRegistry::instance().findType(string(typeName));
  EXPECT_NE(t, nullptr) << typeName;
  return t ? ref_ptr<BaseObject>(t->factory()) : ref_ptr<BaseObject>();
}

}  // namespace type_testing
