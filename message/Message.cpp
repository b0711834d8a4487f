// ob::message handles: sharing, copy-on-write, and whole-message comparisons and edits.
#include "message/Message.h"

#include <cstring>

#include "message/NodeIndex.h"

namespace ob {

// Implements message handles that share counted bodies and copy them only when one is about to
// change. Copies take their body through acquire and give it up through release; edits call detach
// first, so a change does not show in other handles. Empty messages point at one common body that
// is neither counted nor destroyed; emptyBody_ is constinit, so it is ready before any dynamic
// initializer runs. Comparison, containment and subtraction rest on countEqual, which walks the
// bools, the u32 table and the node lists of one body and looks each key up in the other.
constinit MessageBody message::emptyBody_;

// Gives up one reference, and the last one destroys the body. The common empty body is left out
// because its count is not kept.
void message::release(MessageBody* body) {
  if (body == sharedEmpty())
    return;
  if (--body->refs == 0)
    body->destroy();
}

// Answers a body the caller may keep and must later release: the same one with its count raised,
// or a clone when the body is marked unshareable.
MessageBody* message::acquire(MessageBody* body) const {
  if (body == sharedEmpty())
    return body;
  if (body->unshareable)
    return body->clone();
  ++body->refs;
  return body;
}

// The answer of parse is dropped, so a caller that has to know about bad input calls parse itself.
message::message(unsigned char const* data, uint32_t length) : body_(sharedEmpty()) {
  (void)parse(data, length);
}

message::message(message const& other) : body_(acquire(other.body_)) {}

message& message::operator=(message const& other) {
  // The new body is acquired before the old one is released. In a self-assignment with one
  // reference the count goes 1, 2, 1; the other order would destroy the body before it is taken
  // again.
  MessageBody* old = body_;
  body_ = acquire(other.body_);
  release(old);
  return *this;
}

message& message::operator=(message&& other) noexcept {
  // Without this test a self-move would put the empty body in place and release the fields. The
  // body moves without acquire, so an unshareable one is not cloned.
  if (this != &other) {
    MessageBody* old = body_;
    body_ = other.body_;
    other.body_ = sharedEmpty();
    release(old);
  }
  return *this;
}

message& message::operator=(bytes const& flat) {
  // Parsed into a separate handle first, because flat may be a field value inside this very
  // message; the old body goes only after the bytes have been read.
  message parsed(flat);
  *this = static_cast<message&&>(parsed);
  return *this;
}

// Makes the body private before an edit: an empty message gets a fresh one, a shared one is
// cloned, and one with a single reference stays. Pointers into the body must be taken after this
// call, since earlier ones may point into the body the other handles keep.
void message::detach() {
  if (body_ == sharedEmpty()) {
    body_ = MessageBody::create();
  } else if (body_->refs > 1) {
    MessageBody* copy = body_->clone();
    release(body_);
    body_ = copy;
  }
}

void message::prepare(RoomPlan const& plan) {
  // Only an empty message takes a body made for the plan; a message that has its own body keeps
  // it.
  if (body_ == sharedEmpty())
    body_ = MessageBody::createFor(plan);
}

void message::markUnshareable() {
  // Detached first, so that the mark lands neither on a body other handles hold nor on the common
  // empty one.
  detach();
  body_->unshareable = true;
}

// Answers a separately parsed message, or an empty one when the field is absent. Edits to it reach
// this message only through setMessage.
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
  // An existing path is replaced, not extended: [1,2,3] becomes [a].
  path.clear();
  path.push_back(a);
}

void message::setPath2(uint32_t id, uint32_t a, uint32_t b) {
  setPath1(id, a);
  // setPath1 has just detached the body and created the array, so findValue finds it and no second
  // detach is needed.
  body_->findValue<U32Array>(storageKey(KIND_U32_ARRAY, id))->push_back(b);
}

void message::setPath3(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
  setPath2(id, a, b);
  body_->findValue<U32Array>(storageKey(KIND_U32_ARRAY, id))->push_back(c);
}

// The list is a snapshot, so fields may be erased while it is walked.
vector<uint32_t> message::keys() const {
  vector<uint32_t> out;
  forEachKey([&](uint32_t key) { out.push_back(key); });
  return out;
}

namespace {

bool sameBytes(bytes const& a, bytes const& b) {
  // The size test keeps memcmp from being called with the null pointer an empty vector may have.
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Declared ahead because sameMessage and countEqual call each other, one level deeper each time.
uint32_t countEqual(MessageBody const& x, MessageBody const& y, unsigned depth, vector<uint32_t>* keys);

// Nested messages compare by content, not by their bytes: field order in a flat form is free.
// Past MAX_NESTING levels only the bytes are compared.
bool sameMessage(bytes const& a, bytes const& b, unsigned depth) {
  if (sameBytes(a, b))
    return true;
  if (depth >= MAX_NESTING)
    return false;
  message x(a);
  message y(b);
  uint32_t n = x.fieldCount();
  // Equal counts alone are not enough: {a,b} and {a,c} both have 2 fields but match in only 1.
  return n == y.fieldCount() && countEqual(x.body(), y.body(), depth + 1, nullptr) == n;
}

template <class V>
bool sameValue(V const& a, V const& b) {
  return a == b;
}
bool sameValue(bytes const& a, bytes const& b) {
  return sameBytes(a, b);
}
// Compares element by element, in order. It stands after the two overloads above so that its
// element calls find them; elements of type bytes go to sameBytes.
template <class V>
bool sameValue(vector<V> const& a, vector<V> const& b) {
  if (a.size() != b.size())
    return false;
  for (uint32_t i = 0; i < a.size(); ++i)
    if (!sameValue(a[i], b[i]))
      return false;
  return true;
}

// Both nodes must have the same key: the kind is read from a alone, and b is cast to the same
// value type. The callers ensure this by looking one node up by the other's key.
bool sameNode(Node const* a, Node const* b, unsigned depth) {
  bool same = false;
  visitNodeKind(a->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& x = static_cast<ValueNode<V> const*>(a)->value;
    V const& y = static_cast<ValueNode<V> const*>(b)->value;
    if constexpr (Tag::kind == KIND_MESSAGE) {
      same = sameMessage(x, y, depth);
    } else if constexpr (Tag::kind == KIND_MESSAGE_ARRAY) {
      same = x.size() == y.size();
      for (uint32_t i = 0; same && i < x.size(); ++i)
        same = sameMessage(x[i], y[i], depth);
    } else {
      same = sameValue(x, y);
    }
  });
  return same;
}

// Counts (and, given keys, lists) the fields of y that x holds under the same key with an equal
// value. Linear in the field counts: x's nodes are found through an index, not a list search.
uint32_t countEqual(MessageBody const& x, MessageBody const& y, unsigned depth, vector<uint32_t>* keys) {
  uint32_t n = 0;
  auto hit = [&](uint32_t key) {
    ++n;
    if (keys)
      keys->push_back(key);
  };
  auto boolMatch = [&](uint32_t key, bool value) {
    bool mine;
    if (x.getBool(key, mine) && mine == value)
      hit(key);
  };
  // A body's bools are read from its table if it has one, otherwise from the single inline pair.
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
      hit(e.key);
  }
  // Bodies without nodes finish here and spare the cost of building the index.
  if (!y.scalars && !y.arrays)
    return n;
  NodeIndex index(x);
  for (Node const* list : {y.scalars, y.arrays}) {
    for (Node const* other = list; other; other = other->next) {
      Node const* mine = index.find(other->key);
      if (mine && sameNode(mine, other, depth))
        hit(other->key);
    }
  }
  return n;
}

}  // namespace

// Answers storage keys, kind bits included, not bare field ids.
vector<uint32_t> message::equalKeys(message const& a, message const& b) {
  vector<uint32_t> out;
  countEqual(*a.body_, *b.body_, 0, &out);
  return out;
}

bool message::operator==(message const& other) const {
  if (body_ == other.body_)
    return true;
  uint32_t n = fieldCount();
  return n == other.fieldCount() && countEqual(*body_, *other.body_, 0, nullptr) == n;
}

// Fields only this message has do not matter: {a=1,b=2} contains {a=1}, since 1 match equals 1
// field. An empty other is contained in every message.
bool message::contains(message const& other) const {
  return countEqual(*body_, *other.body_, 0, nullptr) == other.fieldCount();
}

bool message::eraseKey(uint32_t key) {
  detach();
  if (isArrayKind(key))
    return body_->eraseNode(key);
  // The bool kind is 0, so a bool's key has no kind bits: 0x00FE0010 is a bool, 0x08FE0010 a u32.
  if (key <= ID_MASK)
    return body_->eraseBool(key);
  if (kindOf(key) == KIND_U32)
    return body_->u32s.erase(key);
  return body_->eraseNode(key);
}

// Removes the fields that other holds with an equal value; a field with the same key but another
// value stays. {a=1,b=2} minus {a=1,b=3} leaves {b=2}.
void message::subtract(message const& other) {
  if (other.body_ == sharedEmpty())
    return;
  // Holding other keeps its fields apart from ours while ours change, also when both handles are
  // one (a shared body is then cloned by detach, an unshareable one by this copy).
  message keep;
  if (other.body_ == body_)
    keep = other;
  MessageBody const& y = keep.body_ != sharedEmpty() ? *keep.body_ : *other.body_;
  // With nothing to remove, the body stays shared and is not cloned.
  if (countEqual(*body_, y, 0, nullptr) == 0)
    return;
  detach();
  // Bools and u32 fields live in tables: their keys are collected, then erased one by one.
  vector<uint32_t> tableKeys;
  MessageBody& x = *body_;
  auto boolMatch = [&](uint32_t key, bool value) {
    bool mine;
    if (x.getBool(key, mine) && mine == value)
      tableKeys.push_back(key);
  };
  if (y.boolTable) {
    for (auto const& e : *y.boolTable)
      if (FieldTable::isLive(e.key))
        boolMatch(e.key, (e.value & 0xFF) != 0);
  } else if (y.inlineBoolKey != MessageBody::NO_BOOL) {
    boolMatch(y.inlineBoolKey, y.inlineBoolValue);
  }
  for (uint32_t key : tableKeys)
    x.eraseBool(key);
  // This loop walks y's table and erases from x's, a different body by now, so erasing at once
  // does not disturb the walk.
  for (auto const& e : y.u32s) {
    uint32_t const* mine = FieldTable::isLive(e.key) ? x.u32s.find(e.key) : nullptr;
    if (mine && *mine == e.value)
      x.u32s.erase(e.key);
  }
  // Nodes go in one pass over our lists, each looked up in other's.
  NodeIndex index(y);
  x.eraseNodesIf([&](Node const* mine) {
    Node const* theirs = index.find(mine->key);
    return theirs && sameNode(mine, theirs, 0);
  });
}

// On a common key other's value wins: {a=1,b=2} merged with {b=3,c=4} gives {a=1,b=3,c=4}. Nested
// messages and arrays are replaced whole, not merged inside.
void message::merge(message const& other) {
  if (body_ == other.body_ || other.body_ == sharedEmpty())
    return;
  // Plain assignment lets an empty message share other's body where that is allowed, instead of
  // copying field by field.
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
  NodeIndex index(*body_);
  for (Node const* list : {y.scalars, y.arrays}) {
    for (Node const* n = list; n; n = n->next) {
      visitNodeKind(n->key, [&](auto tag) {
        using Tag = decltype(tag);
        using V = typename Tag::value;
        V const& value = static_cast<ValueNode<V> const*>(n)->value;
        if (Node* mine = index.find(n->key)) {
          static_cast<ValueNode<V>*>(mine)->value = value;
        } else {
          body_->addNode<Tag>(n->key) = value;
          // The index was built before this node existed, so the node is entered now, through the
          // head of its list.
          index.add(*body_->headFor(n->key));
        }
      });
    }
  }
}

// Removes the fields whose storage key agrees with pattern in the bits of mask. Pattern NS_STD
// with mask 0xFF0000 takes the std fields of every kind, as the kind bits are masked out; mask 0
// takes all fields.
void message::eraseMatching(uint32_t pattern, uint32_t mask) {
  auto matches = [&](uint32_t key) { return (key & mask) == (pattern & mask); };
  // Looked for before detach, so that a shared body is not cloned for nothing.
  bool any = false;
  for (uint32_t key : keys())
    any = any || matches(key);
  if (!any)
    return;
  detach();
  MessageBody& b = *body_;
  // Matching keys are gathered first, so that a table does not change while it is being walked.
  vector<uint32_t> tableKeys;
  if (b.boolTable) {
    for (auto const& e : *b.boolTable)
      if (FieldTable::isLive(e.key) && matches(e.key))
        tableKeys.push_back(e.key);
  } else if (b.inlineBoolKey != MessageBody::NO_BOOL && matches(b.inlineBoolKey)) {
    tableKeys.push_back(b.inlineBoolKey);
  }
  for (uint32_t key : tableKeys)
    b.eraseBool(key);
  // Emptied for reuse, or the bool keys would be carried into the u32 pass.
  tableKeys.clear();
  for (auto const& e : b.u32s)
    if (FieldTable::isLive(e.key) && matches(e.key))
      tableKeys.push_back(e.key);
  for (uint32_t key : tableKeys)
    b.u32s.erase(key);
  b.eraseNodesIf([&](Node const* n) { return matches(n->key); });
}

}  // namespace ob
