// IXmlStore: a queue of the object records read from one clipboard document, oldest first. Paste
// and the clipboard watcher read objects through it; XmlStore is the one implementation.
#pragma once

#include "base/IBase.h"
#include "base/OldMessage.h"
#include "runtime/String.h"

// The record key that names an object's type (the element name: the type name without blanks).
inline constexpr char xmlTypeNameKey[] = "sys-type-name-stripped";

class IXmlStore : public IBase {
 public:
  // Moves the next object record into out. False at the end and, once a failure was recorded,
  // at once (records read before the failure are never handed out).
  virtual bool next(OldMessage& out) = 0;
  // Why the document was refused, with the parser's position; empty when it was read whole.
  virtual string errorText() const = 0;
};
