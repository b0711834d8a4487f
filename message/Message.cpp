// ob::message handles: sharing, copy-on-write, and whole-message comparisons and edits.
#include "message/Message.h"

#include <cstring>

namespace ob {

MessageBody* message::sharedEmpty() {
  // Never freed or written, its reference count never touched: empty handles allocate nothing.
  static MessageBody body;
  return &body;
}

void message::release(MessageBody* body) {
  if (body == sharedEmpty())
    return;
  if (--body->refs == 0)
    body->destroy();
}

MessageBody* message::acquire(MessageBody* body) const {
  if (body == sharedEmpty())
    return body;
  if (body->unshareable)
    return body->clone();
  ++body->refs;
  return body;
}

message::message(unsigned char const* data, uint32_t length) : body_(sharedEmpty()) {
  (void)parse(data, length, 0);
}

message::message(message const& other) : body_(acquire(other.body_)) {}

message& message::operator=(message const& other) {
  MessageBody* old = body_;
  body_ = acquire(other.body_);
  release(old);
  return *this;
}

message& message::operator=(message&& other) noexcept {
  if (this != &other) {
    MessageBody* old = body_;
    body_ = other.body_;
    other.body_ = sharedEmpty();
    release(old);
  }
  return *this;
}

message& message::operator=(bytes const& flat) {
  message parsed(flat);
  *this = static_cast<message&&>(parsed);
  return *this;
}

void message::detach() {
  if (body_ == sharedEmpty()) {
    body_ = MessageBody::create();
  } else if (body_->refs > 1) {
    MessageBody* copy = body_->clone();
    release(body_);
    body_ = copy;
  }
}

void message::markUnshareable() {
  detach();
  body_->unshareable = true;
}

message message::getMessage(uint32_t id) const {
  bytes const* flat = body_->findValue<Message>(storageKey(KIND_MESSAGE, id));
  return flat ? message(*flat) : message();
}

void message::setMessage(uint32_t id, message const& value) {
  set<Message>(id, value.flatten());
}

void message::setPath1(uint32_t id, uint32_t a) {
  detach();
  vector<uint32_t>& path = body_->findOrCreate<U32Array>(storageKey(KIND_U32_ARRAY, id));
  path.clear();
  path.push_back(a);
}

void message::setPath2(uint32_t id, uint32_t a, uint32_t b) {
  setPath1(id, a);
  body_->findValue<U32Array>(storageKey(KIND_U32_ARRAY, id))->push_back(b);
}

void message::setPath3(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
  setPath2(id, a, b);
  body_->findValue<U32Array>(storageKey(KIND_U32_ARRAY, id))->push_back(c);
}

vector<uint32_t> message::keys() const {
  vector<uint32_t> out;
  MessageBody const& b = *body_;
  if (b.boolTable) {
    for (auto const& e : *b.boolTable)
      if (FieldTable::isLive(e.key))
        out.push_back(e.key);
  } else if (b.inlineBoolKey != MessageBody::NO_BOOL) {
    out.push_back(b.inlineBoolKey);
  }
  for (auto const& e : b.u32s)
    if (FieldTable::isLive(e.key))
      out.push_back(e.key);
  for (Node* n = b.scalars; n; n = n->next)
    out.push_back(n->key);
  for (Node* n = b.arrays; n; n = n->next)
    out.push_back(n->key);
  return out;
}

namespace {

bool sameBytes(bytes const& a, bytes const& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Nested messages compare by content, not by their bytes: field order in a flat form is free.
bool sameMessage(bytes const& a, bytes const& b) {
  return sameBytes(a, b) || message(a) == message(b);
}

template <class V>
bool sameValue(V const& a, V const& b) {
  return a == b;
}
bool sameValue(bytes const& a, bytes const& b) {
  return sameBytes(a, b);
}
template <class V>
bool sameValue(vector<V> const& a, vector<V> const& b) {
  if (a.size() != b.size())
    return false;
  for (uint32_t i = 0; i < a.size(); ++i)
    if (!sameValue(a[i], b[i]))
      return false;
  return true;
}

bool sameNode(uint32_t key, Node const* a, Node const* b) {
  bool same = false;
  visitNodeKind(key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& x = static_cast<ValueNode<V> const*>(a)->value;
    V const& y = static_cast<ValueNode<V> const*>(b)->value;
    if constexpr (Tag::kind == KIND_MESSAGE) {
      same = sameMessage(x, y);
    } else if constexpr (Tag::kind == KIND_MESSAGE_ARRAY) {
      same = x.size() == y.size();
      for (uint32_t i = 0; same && i < x.size(); ++i)
        same = sameMessage(x[i], y[i]);
    } else {
      same = sameValue(x, y);
    }
  });
  return same;
}

}  // namespace

vector<uint32_t> message::equalKeys(message const& a, message const& b) {
  vector<uint32_t> out;
  MessageBody const& x = *a.body_;
  MessageBody const& y = *b.body_;
  auto boolMatch = [&](uint32_t key, bool value) {
    bool mine;
    if (x.getBool(key, mine) && mine == value)
      out.push_back(key);
  };
  if (y.boolTable) {
    for (auto const& e : *y.boolTable)
      if (FieldTable::isLive(e.key))
        boolMatch(e.key, (e.value & 0xFF) != 0);
  } else if (y.inlineBoolKey != MessageBody::NO_BOOL) {
    boolMatch(y.inlineBoolKey, y.inlineBoolValue);
  }
  for (auto const& e : y.u32s) {
    if (!FieldTable::isLive(e.key))
      continue;
    uint32_t const* mine = x.u32s.find(e.key);
    if (mine && *mine == e.value)
      out.push_back(e.key);
  }
  for (Node const* list : {y.scalars, y.arrays}) {
    for (Node const* n = list; n; n = n->next) {
      Node const* mine = x.findNode(n->key);
      if (mine && sameNode(n->key, mine, n))
        out.push_back(n->key);
    }
  }
  return out;
}

bool message::operator==(message const& other) const {
  if (body_ == other.body_)
    return true;
  uint32_t n = fieldCount();
  return n == other.fieldCount() && equalKeys(*this, other).size() == n;
}

bool message::contains(message const& other) const {
  return equalKeys(*this, other).size() == other.fieldCount();
}

bool message::eraseKey(uint32_t key) {
  detach();
  if (isArrayKind(key))
    return body_->eraseNode(key);
  if (key <= ID_MASK)
    return body_->eraseBool(key);
  if (kindOf(key) == KIND_U32)
    return body_->u32s.erase(key);
  return body_->eraseNode(key);
}

void message::subtract(message const& other) {
  if (other.body_ == sharedEmpty())
    return;
  vector<uint32_t> gone = equalKeys(*this, other);
  for (uint32_t key : gone)
    eraseKey(key);
}

void message::merge(message const& other) {
  if (body_ == other.body_ || other.body_ == sharedEmpty())
    return;
  if (body_ == sharedEmpty()) {
    *this = other;
    return;
  }
  detach();
  MessageBody const& y = *other.body_;
  if (y.boolTable) {
    for (auto const& e : *y.boolTable)
      if (FieldTable::isLive(e.key))
        body_->setBool(e.key, (e.value & 0xFF) != 0);
  } else if (y.inlineBoolKey != MessageBody::NO_BOOL) {
    body_->setBool(y.inlineBoolKey, y.inlineBoolValue);
  }
  for (auto const& e : y.u32s)
    if (FieldTable::isLive(e.key))
      body_->u32s.findOrCreate(e.key) = e.value;
  for (Node const* list : {y.scalars, y.arrays}) {
    for (Node const* n = list; n; n = n->next) {
      visitNodeKind(n->key, [&](auto tag) {
        using V = typename decltype(tag)::value;
        body_->findOrCreate<decltype(tag)>(n->key) = static_cast<ValueNode<V> const*>(n)->value;
      });
    }
  }
}

void message::eraseMatching(uint32_t pattern, uint32_t mask) {
  if (fieldCount() == 0)
    return;
  vector<uint32_t> all = keys();
  for (uint32_t key : all)
    if ((key & mask) == (pattern & mask))
      eraseKey(key);
}

}  // namespace ob
