// The clipboard document: its frame (declaration, root element "zorv" with the program version)
// and each object's element, written from and read into the object's stored fields (those whose
// flags share a bit with 5) through their convertors' texts, escaped as element text.
#pragma once

#include "base/OldMessage.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectInterface.h"
#include "common/xml/IXmlStore.h"
#include "runtime/Map.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// The fields a copy writes and a paste reads.
inline constexpr uint32_t xmlFieldMask = 5;

// "<?xml ...?>" and the root element's start tag; the root's end tag.
void writeXmlHead(ostream& out);
void writeXmlTail(ostream& out);

// One object element: " <Type>", a line "  <field>text</field>" per stored field whose text
// differs from the type's prototype, " </Type>", each line ending in CR LF. Secret fields
// (passwords, communities) are never written: the clipboard is readable by every program on the
// desktop, so a pasted object comes without them.
void writeXml(ObjectInterface const* iface, BaseObject const* object, ostream& out);

// Sets the object's stored fields from a record's texts. A text with a bad escape or one the
// field's convertor refuses is logged and leaves the field as it was; reading goes on. Nothing
// is written anywhere but into the object (a file's data goes to its convertor's receiver).
void readXml(ObjectInterface const* iface, BaseObject* object, OldMessage const& record);

// writeXml for many objects: the prototype's texts are made once per type and document.
class XmlObjectWriter {
 public:
  explicit XmlObjectWriter(ostream& out) : out_(out) {}
  void write(ObjectInterface const* iface, BaseObject const* object);

 private:
  ostream& out_;
  map<ObjectInterface const*, vector<string>> defaults_;
};
