// The storage behind an ob::message handle: bools (one inline, then a table), an inline u32
// table, and two singly linked lists of scalar and array nodes, newest first. Internal to the
// message library; users go through ob::message.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "message/FieldTable.h"
#include "message/Kinds.h"
#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

namespace ob {

// List steps and index probes taken on this thread by key lookups in message bodies. Tests read
// it to show that an operation over a whole message stays linear in its field count.
extern thread_local uint64_t nodeVisits;

struct Node {
  Node* next;
  uint32_t key;
};

template <class V>
struct ValueNode : Node {
  V value;
};

// Calls f(Tag{}) with the tag of a scalar or array kind; returns false for a kind not in the set
// (bool and u32 live in tables, not in nodes, and are visited only WithTables).
template <bool WithTables = false, class F>
bool visitNodeKind(uint32_t kind, F&& f) {
  // On the kind's five bits (0-31) rather than the masked key: dense cases make one table jump
  // instead of a search through compares.
  switch (kind >> 27) {
    case KIND_BOOL >> 27:
      if constexpr (WithTables) {
        f(Bool{});
        return true;
      }
      return false;
    case KIND_U32 >> 27:
      if constexpr (WithTables) {
        f(U32{});
        return true;
      }
      return false;
    case KIND_U64 >> 27:
      f(U64{});
      return true;
    case KIND_ADDR6 >> 27:
      f(Addr6{});
      return true;
    case KIND_STRING >> 27:
      f(String{});
      return true;
    case KIND_MESSAGE >> 27:
      f(Message{});
      return true;
    case KIND_RAW >> 27:
      f(Raw{});
      return true;
    case KIND_BOOL_ARRAY >> 27:
      f(BoolArray{});
      return true;
    case KIND_U32_ARRAY >> 27:
      f(U32Array{});
      return true;
    case KIND_U64_ARRAY >> 27:
      f(U64Array{});
      return true;
    case KIND_ADDR6_ARRAY >> 27:
      f(Addr6Array{});
      return true;
    case KIND_STRING_ARRAY >> 27:
      f(StringArray{});
      return true;
    case KIND_MESSAGE_ARRAY >> 27:
      f(MessageArray{});
      return true;
    case KIND_RAW_ARRAY >> 27:
      f(RawArray{});
      return true;
    default:
      return false;
  }
}

// Node sizes rounded up so that every node taken from a body's room stays 16-byte aligned.
template <class V>
inline constexpr size_t roomSize = (sizeof(ValueNode<V>) + 15) & ~size_t(15);

// The room a body needs for fields about to be added: their nodes, the bool table and the
// tables' entries. A field counted twice costs room but nothing else.
struct RoomPlan {
  size_t nodes = 0;
  uint32_t u32s = 0;
  uint32_t bools = 0;
  // Counts a field by its storage (or flat) key.
  void add(uint32_t key) {
    switch (key & KIND_MASK) {
      case KIND_BOOL:
        ++bools;
        break;
      case KIND_U32:
        ++u32s;
        break;
      default:
        visitNodeKind(key, [&](auto tag) { nodes += roomSize<typename decltype(tag)::value>; });
        break;
    }
  }
};

struct MessageBody {
  static constexpr uint32_t NO_BOOL = 0xFFFFFFFF;

  FieldTable* boolTable = nullptr;
  FieldTable u32s;
  Node* scalars = nullptr;
  Node* arrays = nullptr;
  uint32_t inlineBoolKey = NO_BOOL;
  bool inlineBoolValue = false;
  bytes* rawTail = nullptr;
  int32_t refs = 1;
  bool unshareable = false;
  // A parsed body is one block: the body, then room for its nodes, its bool table and the
  // tables' entries, sized from the flat form before the fields are read. New nodes come from
  // the room while it lasts, later ones from the heap; nodes in the block are never freed alone.
  char* roomNext = nullptr;
  char* roomEnd = nullptr;

  MessageBody() = default;
  MessageBody(MessageBody const&) = delete;
  MessageBody& operator=(MessageBody const&) = delete;
  ~MessageBody();

  static MessageBody* create();
  // A body with room for the planned fields after it, in the same block (no room for a plan too
  // big to be worth one block).
  static MessageBody* createFor(RoomPlan const& plan);
  // The finished first arrays of a body's tables, for createFor to start from (each
  // FieldTable::INITIAL_CAPACITY entries, as the plan's distinct u32s and bools left them in
  // another body); the slots of the new tables come back for the values.
  struct Layouts {
    FieldTable::Entry const* u32s = nullptr;
    FieldTable::Entry const* bools = nullptr;
    FieldTable::Entry* u32Slots = nullptr;
    FieldTable::Entry* boolSlots = nullptr;
  };
  static MessageBody* createFor(RoomPlan const& plan, Layouts& layouts);
  // `bytes` (a multiple of 16) from the room, or null when it has too few left.
  void* fromRoom(size_t bytes) {
    if (size_t(roomEnd - roomNext) < bytes)
      return nullptr;
    void* p = roomNext;
    roomNext += bytes;
    return p;
  }
  bool inBlock(void const* p) const {
    return static_cast<char const*>(p) > reinterpret_cast<char const*>(this) &&
           static_cast<char const*>(p) < roomEnd;
  }
  // Destroys a node's value and gives back its memory unless it lies in this body's block.
  void destroyNode(Node* node);
  // A copy of every field; the lists come out reversed, tables keep their slot layout.
  MessageBody* clone() const;
  void destroy();

  // Node lookup and creation within the list that holds the key's kind.
  Node* const* headFor(uint32_t key) const { return isArrayKind(key) ? &arrays : &scalars; }
  Node** headFor(uint32_t key) { return isArrayKind(key) ? &arrays : &scalars; }
  Node* findNode(uint32_t key) const;
  template <class Tag>
  typename Tag::value* findValue(uint32_t key) const {
    Node* n = findNode(key);
    return n ? &static_cast<ValueNode<typename Tag::value>*>(n)->value : nullptr;
  }
  template <class Tag>
  typename Tag::value& findOrCreate(uint32_t key) {
    if (auto* v = findValue<Tag>(key))
      return *v;
    return addNode<Tag>(key);
  }
  template <class Tag>
  typename Tag::value& addNode(uint32_t key);
  bool eraseNode(uint32_t key);
  // Unlinks and destroys, in one pass over both lists, every node for which pred(node) holds.
  template <class Pred>
  void eraseNodesIf(Pred&& pred);
  // Moves the node with key to the front of its list (used for the wire order of paths).
  void moveToFront(uint32_t key);

  bool getBool(uint32_t key, bool& out) const;
  void setBool(uint32_t key, bool value);
  bool eraseBool(uint32_t key);
  uint32_t boolCount() const;

  uint32_t fieldCount() const;
};

template <class Tag>
typename Tag::value& MessageBody::addNode(uint32_t key) {
  using V = typename Tag::value;
  void* raw = fromRoom(roomSize<V>);
  if (!raw)
    raw = rt_alloc(sizeof(ValueNode<V>));
  if (!raw)
    fatalStop(fatal_text::message);
  auto* node = static_cast<ValueNode<V>*>(raw);
  ::new (static_cast<void*>(&node->value)) V();
  node->key = key;
  Node** head = headFor(key);
  node->next = *head;
  *head = node;
  return node->value;
}

template <class Pred>
void MessageBody::eraseNodesIf(Pred&& pred) {
  for (Node** head : {&scalars, &arrays}) {
    for (Node** link = head; *link;) {
      ++nodeVisits;
      if (pred(static_cast<Node const*>(*link))) {
        Node* gone = *link;
        *link = gone->next;
        destroyNode(gone);
      } else {
        link = &(*link)->next;
      }
    }
  }
}

}  // namespace ob
