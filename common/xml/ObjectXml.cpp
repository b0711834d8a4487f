// Writing objects as clipboard elements and reading them back from XmlStore's records.
#include "common/xml/ObjectXml.h"

#include "base/LogText.h"
#include "common/object/EscapeText.h"
#include "common/object/ObjectProperty.h"

#include <utility>

namespace {

char const* const versionText = "6.43";

// Only the writer asks for this; readXml checks the mask alone.
bool exported(ObjectProperty const* p) {
  return p->inMask(xmlFieldMask) && !p->secret;
}

// With defaults given, its entry at a property's position in the interface's list is the text to
// compare with; with null, the prototype is asked for each text.
void writeElement(ObjectInterface const* iface, BaseObject const* object, vector<string> const* defaults,
                  ostream& out) {
  out << " <" << iface->strippedTypeName << ">\r\n";
  unsigned i = 0;
  for (ObjectProperty const* p : iface->properties) {
    // The position advances before any field is skipped, because the defaults list has an entry
    // for unexported properties too; counting only written fields would compare a field with
    // another one's default.
    unsigned at = i++;
    if (!exported(p))
      continue;
    string text = p->text(object);
    if (defaults ? text == (*defaults)[at] : (iface->prototype && text == p->text(iface->prototype.get())))
      continue;
    out << "  <" << p->name << ">" << escapeXmlText(text) << "</" << p->name << ">\r\n";
  }
  out << " </" << iface->strippedTypeName << ">\r\n";
}

}  // namespace

void writeXmlHead(ostream& out) {
  out << "<?xml version=\"1.0\" ?>\r\n<zorv version=\"" << versionText << "\">\r\n";
}

void writeXmlTail(ostream& out) {
  out << "</zorv>\r\n";
}

void writeXml(ObjectInterface const* iface, BaseObject const* object, ostream& out) {
  writeElement(iface, object, nullptr, out);
}

void XmlObjectWriter::write(ObjectInterface const* iface, BaseObject const* object) {
  vector<string>* found = defaults_.get(iface);
  if (!found) {
    vector<string> texts;
    texts.reserve(iface->properties.size());
    for (ObjectProperty const* p : iface->properties) {
      // A field the prototype cannot show is compared with no text: a type without a prototype
      // writes every field that has one.
      texts.push_back(exported(p) && iface->prototype ? p->text(iface->prototype.get()) : string());
    }
    // The pointer leads into the map's own value and is used at once; writeElement does not touch
    // the map.
    found = &defaults_.insert(iface, std::move(texts)).position->value;
  }
  writeElement(iface, object, found, out_);
}

// A field equal to the prototype's is missing from the record and so keeps what the object already
// holds. A paste therefore matches the copied fields only when the object starts with the
// prototype's values.
void readXml(ObjectInterface const* iface, BaseObject* object, OldMessage const& record) {
  string value;
  for (ObjectProperty const* p : iface->properties) {
    if (!p->inMask(xmlFieldMask))
      continue;
    string const* raw = record.find(p->name);
    if (!raw)
      continue;
    // Unescaping comes first, since the convertor must judge the plain text, not its escaped form.
    if (!unescapeXmlText(*raw, value)) {
      cout << p->logPrefix() << "bad xml string: " << logSafe(*raw) << '\n';
      continue;
    }
    IConvertor* c = p->convertor.get();
    if (!c)
      continue;
    // The check must precede fromString, which writes straight into the object's member.
    if (!c->isValid(value)) {
      cout << p->logPrefix() << c->typeName() << ": not valid value: " << logSafe(value) << '\n';
      continue;
    }
    c->fromString(p->member(object), value);
  }
}
