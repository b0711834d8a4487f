// The text convertor kinds of TextConvertors.h. Every kind stores a `string` (the list kind a
// vector of them); empty is "not set" and the default.
#include "common/object/TextConvertors.h"

#include <utility>

#include "base/Regex.h"
#include "base/Text.h"
#include "common/object/EscapeText.h"
#include "runtime/Vector.h"

namespace {

// Converts stored strings to display text and back, checks typed text and orders values. Values
// arrive as untyped pointers, so each class casts to the one member type it serves, and the caller
// must pass a member of that type. The kinds built on the common shape replace just the parts that
// differ; the escaping ones keep the decoded text in the member and encode it on the way out.
// Checking is separate from parsing: fromString can store a text that isValid refuses, so a caller
// that cares asks isValid first.
string const& str(void const* value) {
  return *static_cast<string const*>(value);
}
string& str(void* value) {
  return *static_cast<string*>(value);
}

// The common shape: the text as it stands, valid always, empty when unset.
class PlainTextConvertor : public Convertor {
 public:
  explicit PlainTextConvertor(char const* name) : name_(name) {}
  string toString(void const* value) const override { return str(value); }
  void fromString(void* value, string const& text) const override { str(value) = text; }
  bool isValid(string const&) const override { return true; }
  bool isSet(void const* value) const override { return !str(value).empty(); }
  void setDefault(void* value) const override { str(value).clear(); }
  string typeName() const override { return string(name_); }
  // Orders by the stored text, also in the derived kinds whose toString shows an escaped form of
  // it.
  bool compare(void const* a, void const* b) const override { return str(a) < str(b); }
  bool orderKey(void const* value, OrderKey* key) const override {
    *key = OrderKey::ofText(str(value).data(), str(value).size());
    return true;
  }

 private:
  // Kept as a bare pointer, so the name must outlive the convertor; the factories below pass
  // string literals.
  char const* name_;
};

class TextConvertor final : public PlainTextConvertor {
 public:
  TextConvertor(uint32_t minLength, uint32_t maxLength)
      : PlainTextConvertor(""), min_(minLength), max_(maxLength) {}
  // Both limits are inclusive and count bytes: with 2 and 4, a one-byte text is refused and a
  // four-byte one accepted. The inherited fromString doesn't look at them.
  bool isValid(string const& text) const override { return min_ <= text.size() && text.size() <= max_; }
  // The limits print signed, as the type name always has: a maximum of 0xFFFFFFFF shows as -1.
  string typeName() const override {
    return formatString("%s [%d;%d]", "text with number of symbols in range", int(min_), int(max_));
  }

 private:
  uint32_t min_;
  uint32_t max_;
};

class StringListConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    auto const& list = *static_cast<vector<string> const*>(value);
    string out;
    for (unsigned i = 0; i < list.size(); ++i) {
      // The separator goes before every element but the first, so an empty list gives an empty
      // text. Commas inside elements aren't marked: the two elements "a, b" and "c" show as "a, b,
      // c".
      if (i)
        out.append(", ");
      out.append(list[i]);
    }
    return out;
  }
  // Counts elements, not characters: a list holding one empty string is set although it shows as
  // an empty text.
  bool isSet(void const* value) const override { return !static_cast<vector<string> const*>(value)->empty(); }
  void setDefault(void* value) const override { static_cast<vector<string>*>(value)->clear(); }
  string typeName() const override { return string("text"); }
};

class SingleLineTextConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    // Works on a copy, because the stored text must keep its line breaks. Characters are replaced
    // one for one, so the length stays and a CR LF pair becomes two blanks.
    string out = str(value);
    for (char& c : out)
      if (c == '\r' || c == '\n')
        c = ' ';
    return out;
  }
  bool isValid(string const&) const override { return true; }
  bool isSet(void const* value) const override { return !str(value).empty(); }
  void setDefault(void* value) const override { str(value).clear(); }
  bool compare(void const* a, void const* b) const override { return str(a) < str(b); }
  bool orderKey(void const* value, OrderKey* key) const override {
    *key = OrderKey::ofText(str(value).data(), str(value).size());
    return true;
  }
};

class EscapeStringConvertor : public PlainTextConvertor {
 public:
  explicit EscapeStringConvertor(char const* name) : PlainTextConvertor(name) {}
  string toString(void const* value) const override { return escapeCString(str(value)); }
  // A refused text leaves the value unchanged.
  void fromString(void* value, string const& text) const override {
    // Decoded into a local first, so that whatever a failed decode leaves behind never reaches the
    // value.
    string out;
    if (unescapeCString(text, out))
      str(value) = std::move(out);
  }
  bool isValid(string const& text) const override {
    string out;
    return unescapeCString(text, out);
  }
};

class RegExpConvertor final : public EscapeStringConvertor {
 public:
  RegExpConvertor() : EscapeStringConvertor("regular expression") {}
  bool isValid(string const& text) const override {
    string out;
    // The pattern is stored unescaped, so that form has to compile: a typed \\d+ is tested as \d+.
    // The inherited fromString only unescapes and doesn't compile.
    if (!unescapeCString(text, out))
      return false;
    return createRegExp(string_view(out))->isValid();
  }
};

class XmlStringConvertor final : public PlainTextConvertor {
 public:
  XmlStringConvertor() : PlainTextConvertor("xml string") {}
  string toString(void const* value) const override { return escapeXmlText(str(value)); }
  // Stores the decoded text; when decoding fails, the value stays as it was.
  void fromString(void* value, string const& text) const override {
    string out;
    if (unescapeXmlText(text, out))
      str(value) = std::move(out);
  }
  bool isValid(string const& text) const override {
    string out;
    return unescapeXmlText(text, out);
  }
};

}  // namespace

IConvertor* newTextConvertor(uint32_t minLength, uint32_t maxLength) {
  return new TextConvertor(minLength, maxLength);
}
IConvertor* newStringListConvertor() {
  return new StringListConvertor;
}
IConvertor* newSingleLineTextConvertor() {
  return new SingleLineTextConvertor;
}
// Differs from the dns name kind only in its type name: both accept any text and store it
// unchanged.
IConvertor* newEmailConvertor() {
  return new PlainTextConvertor("email address");
}
IConvertor* newDnsNameConvertor() {
  return new PlainTextConvertor("dns name");
}
IConvertor* newEscapeStringConvertor() {
  return new EscapeStringConvertor("escape sequence string");
}
IConvertor* newRegExpConvertor() {
  return new RegExpConvertor;
}
IConvertor* newXmlStringConvertor() {
  return new XmlStringConvertor;
}
