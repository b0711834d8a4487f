// typedump: prints every registered object type, one tab-separated line each (number, name, type
// id, base, own field count), followed by one line per own field, starting with a tab (name,
// message id in hex, value code, flags, the default as a new object of the type holds it).
#include <cstdio>

#include "base/Text.h"
#include "common/object/DefaultFonts.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "runtime/Addr6.h"
#include "runtime/Ostream.h"

namespace {

// The all-ones value prints as -1; any other value prints as unsigned decimal.
string number(uint32_t v) {
  return v == 0xFFFFFFFF ? string("-1") : formatString("%u", v);
}

// Escapes tabs and line breaks so that a text default cannot split the tab-separated output line.
// Quotes and backslashes are escaped too, which keeps a real tab (\t) distinct from a backslash
// followed by t (\\t).
string quoted(string const& s) {
  string out("\"");
  for (char c : s) {
    switch (c) {
      case '\r':
        out.append("\\r");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      default:
        out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

// The flag picks the notation of the elements, as both kinds of list are stored as uint32_t.
// Without it, the values 1 and 0xFFFFFFFF give "list: 1, -1".
string list(vector<uint32_t> const& v, bool addresses) {
  if (v.empty())
    return string("empty");
  string out("list: ");
  for (unsigned i = 0; i < v.size(); ++i) {
    if (i)
      out.append(", ");
    out.append(addresses ? inetToString(v[i]) : number(v[i]));
  }
  return out;
}

// The value in the field dictionary's default notation.
string defaultText(ObjectProperty const* p, BaseObject const* o) {
  // The pointer is untyped, so each case below must cast to exactly the type that the field with
  // this type code has in the object.
  void const* v = p->member(o);
  switch (p->typeCode) {
    case vt::boolean:
      return string(*static_cast<bool const*>(v) ? "true" : "false");
    case vt::u32:
    case vt::id:
    case vt::time:
      return number(*static_cast<uint32_t const*>(v));
    case vt::color:
      // Pads to at least six hex digits: 255 becomes 0x0000FF.
      return formatString("0x%06X", *static_cast<uint32_t const*>(v));
    case vt::u64:
      return formatString("%llu", (unsigned long long)*static_cast<uint64_t const*>(v));
    case vt::text: {
      string const& s = *static_cast<string const*>(v);
      return s.empty() ? string("empty") : quoted(s);
    }
    case vt::raw: {
      auto const& b = *static_cast<vector<uint8_t> const*>(v);
      if (b.empty())
        return string("empty");
      // A default font is named by its letter instead of dumping its bytes; other non-empty data
      // is reported just as "bytes".
      for (char f : {'A', 'B', 'C'})
        if (b == defaultFont(f))
          return formatString("font %c", f);
      return string("bytes");
    }
    case vt::u32List:
      return list(*static_cast<vector<uint32_t> const*>(v), false);
    case vt::ipv4List:
      return list(*static_cast<vector<uint32_t> const*>(v), true);
    case vt::textList: {
      auto const& l = *static_cast<vector<string> const*>(v);
      return l.empty() ? string("empty") : formatString("%u texts", l.size());
    }
    case vt::ipv4:
      return inetToString(*static_cast<uint32_t const*>(v));
    case vt::ipv4Range: {
      auto const& r = *static_cast<AddressRange const*>(v);
      return inetToString(r.first) + " to " + inetToString(r.second);
    }
    case vt::ipv6:
      return string(static_cast<addr6 const*>(v)->isUnspecified() ? "all zero" : "set");
    case vt::none:
      return string("no value");
    default:
      return string("?");
  }
}

void dumpType(unsigned number, ObjectInterface const* t, char const* baseName) {
  // A type's property list starts with those of its base, so its own begin at this index. With 3
  // in the base and 5 in the type, the count printed is 2 and the loop covers indexes 3 and 4. The
  // root has no base and starts at 0.
  unsigned inherited = t->base ? t->base->properties.size() : 0;
  // The parameter hides the function of the same name, hence the :: in the call.
  cout << number << "\t" << (t->typeName.empty() ? string("-") : t->typeName) << "\t" << ::number(t->typeId)
       << "\t" << baseName << "\t" << (t->properties.size() - inherited) << "\n";
  for (unsigned i = inherited; i < t->properties.size(); ++i) {
    ObjectProperty const* p = t->properties[i];
    cout << "\t" << p->name << "\t" << formatString("0x%06X", p->codec->fieldId()) << "\t" << p->typeCode
         << "\t" << formatString("0x%X", p->flags) << "\t" << defaultText(p, t->prototype) << "\n";
  }
}

}  // namespace

int main() {
  // Must come before the registry is read below, as this call registers the types to be listed.
  registerObjectTypes();
  TypeRegistry& reg = TypeRegistry::instance();
  // The root is printed on its own as number 1 with "-" for its base; the other types count on
  // from 2 in registry order.
  dumpType(1, reg.root(), "-");
  unsigned n = 2;
  for (ObjectInterface const* t : reg.types()) {
    // Types directly under the root show "root" whatever the root's typeName holds. The string is
    // a local so that the pointer from c_str() stays valid during the call.
    string base = t->base == reg.root() ? string("root") : t->base->typeName;
    dumpType(n++, t, base.c_str());
  }
  cout << flush;
  return 0;
}
