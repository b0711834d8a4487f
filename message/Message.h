// ob::message: the universal data carrier between client and server. A set of typed fields keyed
// by (kind, 24-bit id), shared copy-on-write between handles; its flat "M2" byte form is what
// travels on the wire and what nested message fields hold.
#pragma once

#include <cstdint>

#include "message/Ids.h"
#include "message/Kinds.h"
#include "message/MessageBody.h"

class ostream;

namespace ob {

class DumpWriter;

// How parse reads a flat form.
enum class ParseMode {
  Normal,       // the M2 mark, then fields
  KeepRawTail,  // as Normal, but fields whose key has RAWTAIL_BIT stay unparsed in rawTail()
  NoMark,       // the input starts with its first field
};

// Nested messages deeper than this are neither dumped nor compared field by field (they compare
// by their bytes): a record can nest thousands of levels in 64 KB, and following them all costs
// time and output quadratic in the depth.
inline constexpr unsigned MAX_NESTING = 32;

class message {
 public:
  message() noexcept : body_(sharedEmpty()) {}
  // Parses flat bytes (ParseMode::Normal). A damaged form leaves the fields read before the fault; callers
  // that must know use parse() instead.
  message(unsigned char const* data, uint32_t length);
  explicit message(bytes const& flat) : message(flat.data(), flat.size()) {}
  message(message const& other);
  message(message&& other) noexcept : body_(other.body_) { other.body_ = sharedEmpty(); }
  message& operator=(message const& other);
  message& operator=(message&& other) noexcept;
  message& operator=(bytes const& flat);
  ~message() { release(body_); }

  // ---- typed access; Tag is one of the kind tags of Kinds.h -----------------------------------
  template <class Tag>
  bool has(uint32_t id) const;
  // The value, or the kind's default (false, 0, ::, empty) when absent.
  template <class Tag>
  typename Tag::arg get(uint32_t id) const;
  template <class Tag>
  typename Tag::value get(uint32_t id, typename Tag::value const& fallback) const;
  template <class Tag>
  bool tryGet(uint32_t id, typename Tag::value& out) const;
  template <class Tag>
  void set(uint32_t id, typename Tag::value const& value);
  // set() for a field the message does not hold yet, without looking for it, so that building a
  // message field by field costs no search; the wire order is set()'s. Adding a key the message
  // already holds would hold it twice: callers know their keys are new.
  template <class Tag>
  void add(uint32_t id, typename Tag::value const& value);
  // A mutable reference into this message's own body, created empty when absent. The body is
  // marked unshareable: later copies of this handle deep-copy instead of sharing.
  template <class Tag>
  typename Tag::value& ref(uint32_t id);
  // Hands the value of a field held in the message's lists (not a bool or u32) to value, for a
  // message about to be dropped: when no other handle shares the body, the two change places and
  // the message keeps value's old contents; otherwise value gets a copy and the message stays as
  // it was. False, nothing changed, when the field is absent.
  template <class Tag>
  bool exchange(uint32_t id, typename Tag::value& value);
  template <class Tag>
  bool erase(uint32_t id);
  // Element count of an array field; 0 when absent.
  template <class Tag>
  uint32_t count(uint32_t id) const;

  // Nested messages, converted from and to their flat form.
  message getMessage(uint32_t id) const;
  void setMessage(uint32_t id, message const& value);

  void setPath1(uint32_t id, uint32_t a);
  void setPath2(uint32_t id, uint32_t a, uint32_t b);
  void setPath3(uint32_t id, uint32_t a, uint32_t b, uint32_t c);

  // ---- whole message ------------------------------------------------------------------------
  uint32_t fieldCount() const { return body_->fieldCount(); }
  bool empty() const { return fieldCount() == 0; }
  vector<uint32_t> keys() const;
  // Calls f(key) for each storage key, as keys() lists them, without making the list.
  template <class F>
  void forEachKey(F&& f) const;
  // Keys of b's fields that a holds under the same key with an equal value.
  static vector<uint32_t> equalKeys(message const& a, message const& b);
  bool operator==(message const& other) const;
  bool operator!=(message const& other) const { return !(*this == other); }
  bool contains(message const& other) const;
  void subtract(message const& other);
  void merge(message const& other);
  void eraseMatching(uint32_t pattern, uint32_t mask);
  // Removes the field with this storage key, whatever its kind.
  bool eraseKey(uint32_t key);

  void detach();
  void markUnshareable();
  // For a message about to be filled: an empty handle gets a body with room for the planned
  // fields, so that their nodes and tables come from one block. Nothing when it has a body.
  void prepare(RoomPlan const& plan);
  // The fields kept unparsed by ParseMode::KeepRawTail, or null.
  bytes const* rawTail() const { return body_->rawTail; }

  // ---- flat form ----------------------------------------------------------------------------
  // An upper bound of the flat length.
  uint32_t flattenedSize() const;
  // Writes the flat form into buf; length is the buffer's size on entry and the bytes the message
  // needs on return. Writes nothing past the buffer; when it is too small a warning goes to cerr
  // and the output is unusable.
  void flattenInto(unsigned char* buf, uint32_t& length) const;
  bytes flatten() const;
  // Reads a flat form into this message. Returns false on a malformed input (no mark, a truncated
  // field, an unknown kind, stray bytes at the end); the fields read before the fault stay. Never
  // reads outside [data, data + length); time is linear in the input, whatever the field count.
  [[nodiscard]] bool parse(unsigned char const* data, uint32_t length, ParseMode mode = ParseMode::Normal);

  // ---- text dump ------------------------------------------------------------------------------
  // Nested messages are followed MAX_NESTING levels deep; a deeper one is written as one line.
  void dump(ostream& os, char const* prefix = "", unsigned depth = 0) const;
  void dump(DumpWriter& out, char const* prefix = "", unsigned depth = 0) const;

  // For tests and diagnostics: whether two handles share one body.
  bool sharesBodyWith(message const& other) const { return body_ == other.body_; }
  bool usesSharedEmpty() const { return body_ == sharedEmpty(); }
  MessageBody const& body() const { return *body_; }

 private:
  // Never freed or written, its reference count never touched: empty handles allocate nothing.
  // Constant-initialised, so it is there before any other static is constructed; its destructor
  // at exit has nothing to free, and handles released after it only compare its address.
  static MessageBody emptyBody_;
  static MessageBody* sharedEmpty() { return &emptyBody_; }
  static void release(MessageBody* body);
  MessageBody* acquire(MessageBody* body) const;

  template <class Tag>
  static typename Tag::value const& defaultValue();

  MessageBody* body_;
};

// ---- template members -----------------------------------------------------------------------

template <class Tag>
typename Tag::value const& message::defaultValue() {
  static typename Tag::value const value{};
  return value;
}

template <class Tag>
bool message::has(uint32_t id) const {
  if constexpr (Tag::kind == KIND_BOOL) {
    bool b;
    return body_->getBool(storageKey(Tag::kind, id), b);
  } else if constexpr (Tag::kind == KIND_U32) {
    return body_->u32s.find(storageKey(Tag::kind, id)) != nullptr;
  } else {
    return body_->findNode(storageKey(Tag::kind, id)) != nullptr;
  }
}

template <class Tag>
typename Tag::arg message::get(uint32_t id) const {
  uint32_t key = storageKey(Tag::kind, id);
  if constexpr (Tag::kind == KIND_BOOL) {
    bool b = false;
    body_->getBool(key, b);
    return b;
  } else if constexpr (Tag::kind == KIND_U32) {
    uint32_t const* v = body_->u32s.find(key);
    return v ? *v : 0;
  } else if constexpr (Tag::kind == KIND_U64) {
    auto* v = body_->findValue<Tag>(key);
    return v ? *v : 0;
  } else {
    auto* v = body_->findValue<Tag>(key);
    return v ? *v : defaultValue<Tag>();
  }
}

template <class Tag>
typename Tag::value message::get(uint32_t id, typename Tag::value const& fallback) const {
  typename Tag::value out;
  return tryGet<Tag>(id, out) ? out : fallback;
}

template <class Tag>
bool message::tryGet(uint32_t id, typename Tag::value& out) const {
  uint32_t key = storageKey(Tag::kind, id);
  if constexpr (Tag::kind == KIND_BOOL) {
    return body_->getBool(key, out);
  } else if constexpr (Tag::kind == KIND_U32) {
    uint32_t const* v = body_->u32s.find(key);
    if (v)
      out = *v;
    return v != nullptr;
  } else {
    auto* v = body_->findValue<Tag>(key);
    if (v)
      out = *v;
    return v != nullptr;
  }
}

template <class Tag>
void message::set(uint32_t id, typename Tag::value const& value) {
  detach();
  uint32_t key = storageKey(Tag::kind, id);
  if constexpr (Tag::kind == KIND_BOOL) {
    body_->setBool(key, value);
  } else if constexpr (Tag::kind == KIND_U32) {
    body_->u32s.findOrCreate(key) = value;
  } else {
    typename Tag::value* slot = body_->findValue<Tag>(key);
    if (slot && slot == &value)
      return;
    if (!slot)
      slot = &body_->addNode<Tag>(key);
    *slot = value;
  }
}

template <class Tag>
void message::add(uint32_t id, typename Tag::value const& value) {
  if constexpr (Tag::kind == KIND_BOOL || Tag::kind == KIND_U32) {
    set<Tag>(id, value);
  } else {
    detach();
    typename Tag::value& slot = body_->addNode<Tag>(storageKey(Tag::kind, id));
    // A new node's value starts empty without a block of its own; copying an empty text would
    // give it one.
    if constexpr (requires { value.empty(); }) {
      if (value.empty())
        return;
    }
    slot = value;
  }
}

template <class Tag>
typename Tag::value& message::ref(uint32_t id) {
  static_assert(Tag::kind != KIND_BOOL, "bools are packed; use set()");
  markUnshareable();
  uint32_t key = storageKey(Tag::kind, id);
  if constexpr (Tag::kind == KIND_U32)
    return body_->u32s.findOrCreate(key);
  else
    return body_->findOrCreate<Tag>(key);
}

template <class Tag>
bool message::exchange(uint32_t id, typename Tag::value& value) {
  static_assert(Tag::kind != KIND_BOOL && Tag::kind != KIND_U32, "table fields are read with tryGet");
  typename Tag::value* held = body_->findValue<Tag>(storageKey(Tag::kind, id));
  if (!held)
    return false;
  if constexpr (requires { held->swap(value); }) {
    if (body_->refs == 1) {
      held->swap(value);
      return true;
    }
  }
  value = *held;
  return true;
}

template <class Tag>
bool message::erase(uint32_t id) {
  if (!has<Tag>(id))
    return false;
  detach();
  uint32_t key = storageKey(Tag::kind, id);
  if constexpr (Tag::kind == KIND_BOOL)
    return body_->eraseBool(key);
  else if constexpr (Tag::kind == KIND_U32)
    return body_->u32s.erase(key);
  else
    return body_->eraseNode(key);
}

template <class Tag>
uint32_t message::count(uint32_t id) const {
  static_assert(Tag::kind & ARRAY_BIT, "count() is for array kinds");
  auto* v = body_->findValue<Tag>(storageKey(Tag::kind, id));
  return v ? v->size() : 0;
}

template <class F>
void message::forEachKey(F&& f) const {
  MessageBody const& b = *body_;
  if (b.boolTable) {
    for (auto const& e : *b.boolTable)
      if (FieldTable::isLive(e.key))
        f(e.key);
  } else if (b.inlineBoolKey != MessageBody::NO_BOOL) {
    f(b.inlineBoolKey);
  }
  for (auto const& e : b.u32s)
    if (FieldTable::isLive(e.key))
      f(e.key);
  for (Node* n = b.scalars; n; n = n->next)
    f(n->key);
  for (Node* n = b.arrays; n; n = n->next)
    f(n->key);
}

}  // namespace ob
