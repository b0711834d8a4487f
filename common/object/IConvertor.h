// IConvertor: the text form of one stored value (a field of an object, a column, a form value):
// display text, parsing typed text back, validation, the empty value and the sort order.
// Convertor adds the usual counting; every kind derives from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "runtime/String.h"

// Where a value stands in its kind's order, as far as two words tell: keys compare as one
// unsigned 128-bit number, `high` first. Made once per value, they let a sort of many values
// compare numbers instead of asking the convertor for every pair (see IConvertor::orderKey).
struct OrderKey {
  uint64_t high = 0;
  uint64_t low = 0;
  // The key stands for the whole value: two whole keys that are equal belong to values neither
  // of which orders before the other.
  bool whole = false;

  // Below 0 when a's key orders first, above 0 when b's does, 0 when they are equal.
  static int order(OrderKey const& a, OrderKey const& b) {
    if (a.high != b.high)
      return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
      return a.low < b.low ? -1 : 1;
    return 0;
  }
  // The key of a text whose bytes order as signed values, shorter before longer on a common
  // start: its first 16 bytes, each flipped in its top bit so that unsigned order is the signed
  // one, padded with zero bytes. A flipped byte 0x80 is zero as well, so a text with one among
  // its first 16 bytes, or a longer text, is not whole.
  static OrderKey ofText(char const* text, size_t length);
  // The key of a number ordered as an unsigned 64-bit value; whole.
  static OrderKey ofNumber(uint64_t value) { return OrderKey{value, 0, true}; }
};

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
  // The value's order key: where the keys of two values differ, compare orders the values as
  // their keys order; equal keys leave the answer to compare, unless both are whole. False, with
  // the key untouched, for a kind that offers none (the default).
  virtual bool orderKey(void const* value, OrderKey* key) const;
};

// The base of every convertor kind: counting from 0, the last release deletes.
class Convertor : public RefCountedAs<IConvertor> {
 protected:
  ~Convertor() override = default;
};
