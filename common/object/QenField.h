// IQenField: moves one member of an object to and from one field of an ob::message. One kind per
// member type; NullQenField for fields that have no message field.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "message/Message.h"

class IQenField : public IBase {
 public:
  // When the message holds the codec's field id in the codec's kind, the member takes its value;
  // otherwise the member is left as it was. Answers whether the member was set.
  virtual bool read(ob::message const& msg, void* member) const = 0;
  // As read, for a field of the message's lists whose node (key: the codec's kind and id) the
  // caller has found already.
  virtual bool readNode(ob::message const& msg, ob::Node const* node, void* member) const {
    return read(msg, member);
  }
  // As read, but a text, byte block or list changes places with the member instead of being
  // copied: the message keeps the member's old value. For messages their caller drops next.
  virtual bool take(ob::message& msg, void* member) const { return read(msg, member); }
  // Sets the field to the member's value, replacing what the message held under that key.
  virtual void write(ob::message& msg, void const* member) const = 0;
  // As write, for a message known not to hold the field yet: no search for it.
  virtual void add(ob::message& msg, void const* member) const { write(msg, member); }
  // As readNode, but taking the value as take does.
  virtual bool takeNode(ob::message& msg, ob::Node const* node, void* member) const {
    return take(msg, member);
  }
  // Whether the member is a uint32_t that read and write copy to and from the message's u32
  // field unchanged, so that a writer may store it straight into the field's table slot.
  virtual bool plainU32() const { return false; }
  // Likewise for a bool member and the message's bool field.
  virtual bool plainBool() const { return false; }
  // Whether the member is a value of the kind's own type (ob::String: string, ...) that reading,
  // taking and writing copy to and from the message field of the codec's key unchanged, touching
  // nothing else; a codec without a field id that says so reads and writes nothing. The object
  // layer then moves such fields itself, in any order.
  virtual bool memberOnly() const { return false; }
  // The bytes the member's value holds: a fixed-size value its size, a text or byte block its
  // length, a list its elements'. What a mirror counts of the objects it holds; 0 for a codec that
  // moves nothing.
  virtual uint64_t valueBytes(void const* member) const { return 0; }
  // Whether valueBytes depends on the value (texts, byte blocks, lists) rather than the kind.
  virtual bool sizeVaries() const { return false; }
  // The message field id, 0 for none.
  virtual uint32_t fieldId() const = 0;
  // The message value kind read and written (KIND_BOOL ... ), meaningless for none.
  virtual ob::Kind kind() const = 0;
};

// The member kinds; the names are those of the field dictionary.
enum class QenKind : uint8_t {
  none,
  boolean,   // bool member, bool field
  u32,       // uint32_t, u32 field
  u64,       // uint64_t, u64 field
  text,      // string, string field
  ipv4,      // uint32_t in network byte order, kept in the u32 table
  ipv6,      // addr6, address field
  raw,       // vector<uint8_t>, raw field
  u32List,   // vector<uint32_t>, u32 array
  ipv4List,  // vector<uint32_t> of addresses, u32 array
  textList,  // vector<string>, string array
};

// A new codec of that kind for the field id (count 0); NullQenField for none.
IQenField* newQenField(QenKind kind, uint32_t fieldId);
// The codec that reads and writes nothing.
IQenField* newNullQenField();
