// IConvertor: the text form of one stored value (a field of an object, a column, a form value):
// display text, parsing typed text back, validation, the empty value and the sort order.
// Convertor adds the usual counting; every kind derives from it.
#pragma once

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "runtime/String.h"

// A convertor does not know the object: each operation gets an untyped pointer to the value's
// storage (a member of an object, or the whole object for the kinds that combine fields), and
// the kind knows what is stored there. One convertor may serve any number of fields and objects;
// the operations change nothing in the convertor itself.
class IConvertor : public IBase {
 public:
  // The display text (UTF-8). Default: empty.
  virtual string toString(void const* value) const;
  // Parses the text into the value. Default: the value stays unchanged. A kind that is given a
  // text its isValid refuses stores what it states, or nothing; it never reads past the text.
  virtual void fromString(void* value, string const& text) const;
  // Whether fromString accepts the text and the result lies within the kind's limits.
  // Default: false (with the default fromString, the kind is display-only).
  virtual bool isValid(string const& text) const;
  // False for the kind's empty value. Default: true.
  virtual bool isSet(void const* value) const;
  // Stores the kind's default or empty value. Default: nothing.
  virtual void setDefault(void* value) const;
  // Corrects a text being typed; true when it changed it. Default: false, text unchanged.
  virtual bool normalize(string& text) const;
  // The user-facing description of the accepted values. Default: "convertor".
  virtual string typeName() const;
  // Fires when texts already produced may have changed. Default: the shared source that never
  // fires. The answer is not counted: take a reference for as long as it is used.
  virtual IDependee* changeEvent() const;
  // True when a orders strictly before b. Default: byte order of the two display texts.
  virtual bool compare(void const* a, void const* b) const;
};

// The base of every convertor kind: counting from 0, the last release deletes.
class Convertor : public RefCountedAs<IConvertor> {
 protected:
  ~Convertor() override = default;
};
