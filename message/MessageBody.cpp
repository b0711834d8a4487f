// Message body storage: creation, deep copy and release, node lists, and the bool store.
#include "message/MessageBody.h"

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

namespace ob {

// Creates, copies, searches and frees the storage under a message handle. A body starts in
// create() or createFor(), the latter reserving space for tables and nodes in the body's own
// allocation, and ends in destroy(). Code that releases a node or the bool table first asks
// inBlock(), because memory inside that allocation goes only with the body. Node lookups walk a
// linked list, while a lone bool stays inline until a second key moves bools into a table.
thread_local uint64_t nodeVisits = 0;

void MessageBody::destroyNode(Node* node) {
  // Node has no virtual destructor, so the kind bits in the key are what select the value type to
  // destroy.
  visitNodeKind(node->key, [&](auto tag) {
    using V = typename decltype(tag)::value;
    static_cast<ValueNode<V>*>(node)->value.~V();
  });
  if (!inBlock(node))
    rt_free(node);
}

namespace {

// Copies a list by pushing each node at the head of the new one, so the copy is reversed.
Node* copyListReversed(Node const* head) {
  Node* out = nullptr;
  for (Node const* n = head; n; n = n->next) {
    visitNodeKind(n->key, [&](auto tag) {
      using V = typename decltype(tag)::value;
      void* raw = rt_alloc(sizeof(ValueNode<V>));
      if (!raw)
        fatalStop(fatal_text::message);
      // Only the value is constructed in the raw memory; key and next are plain fields assigned
      // afterwards.
      auto* copy = static_cast<ValueNode<V>*>(raw);
      ::new (static_cast<void*>(&copy->value)) V(static_cast<ValueNode<V> const*>(n)->value);
      copy->key = n->key;
      copy->next = out;
      out = copy;
    });
  }
  return out;
}

}  // namespace

MessageBody* MessageBody::create() {
  void* raw = rt_alloc(sizeof(MessageBody));
  if (!raw)
    fatalStop(fatal_text::message);
  return ::new (raw) MessageBody();
}

MessageBody* MessageBody::createFor(RoomPlan const& plan) {
  Layouts none;
  return createFor(plan, none);
}

MessageBody* MessageBody::createFor(RoomPlan const& plan, Layouts& layouts) {
  constexpr size_t limit = size_t(1) << 24;
  // Rounds up to a multiple of 16, so 17 becomes 32 and 32 stays 32; each piece taken from the
  // room then leaves the next one aligned.
  auto rounded = [](size_t bytes) { return (bytes + 15) & ~size_t(15); };
  uint32_t u32Entries = FieldTable::storageFor(plan.u32s);
  // A single planned bool fits the inline place, so a table is reserved only from two upwards.
  uint32_t boolEntries = plan.bools > 1 ? FieldTable::storageFor(plan.bools) : 0;
  size_t room = plan.nodes + rounded(sizeof(FieldTable::Entry) * u32Entries);
  if (boolEntries)
    room += rounded(sizeof(FieldTable)) + rounded(sizeof(FieldTable::Entry) * boolEntries);
  // Past 16 MB the plan is dropped: the body comes without room, and its nodes and tables are
  // allocated separately as fields arrive.
  if (room > limit)
    return create();
  constexpr size_t head = (sizeof(MessageBody) + 15) & ~size_t(15);
  void* raw = rt_alloc(head + room);
  if (!raw)
    fatalStop(fatal_text::message);
  auto* body = ::new (raw) MessageBody();
  body->roomNext = static_cast<char*>(raw) + head;
  body->roomEnd = body->roomNext + room;
  if (u32Entries) {
    void* entries = body->fromRoom(rounded(sizeof(FieldTable::Entry) * u32Entries));
    body->u32s.lendStorage(static_cast<FieldTable::Entry*>(entries), u32Entries);
    if (layouts.u32s)
      layouts.u32Slots = body->u32s.prepareAs(layouts.u32s, plan.u32s);
    else
      body->u32s.prepare();
  }
  // Two or more bools are coming: their table is made now, ready for inline inserts. The first
  // bool goes into it as it would have gone from the inline place, so the slot layout (and the
  // wire order) is the same.
  if (boolEntries) {
    // The room was summed from these same rounded sizes, so fromRoom cannot return null here, and
    // what remains afterwards is exactly plan.nodes bytes.
    body->boolTable = ::new (body->fromRoom(rounded(sizeof(FieldTable)))) FieldTable();
    void* entries = body->fromRoom(rounded(sizeof(FieldTable::Entry) * boolEntries));
    body->boolTable->lendStorage(static_cast<FieldTable::Entry*>(entries), boolEntries);
    if (layouts.bools)
      layouts.boolSlots = body->boolTable->prepareAs(layouts.bools, plan.bools);
    else
      body->boolTable->prepare();
  }
  return body;
}

void MessageBody::destroy() {
  this->~MessageBody();
  rt_free(this);
}

MessageBody::~MessageBody() {
  if (boolTable) {
    boolTable->~FieldTable();
    if (!inBlock(boolTable))
      rt_free(boolTable);
  }
  for (Node* head : {scalars, arrays}) {
    while (head) {
      // The link is read first because destroyNode may free the node.
      Node* next = head->next;
      destroyNode(head);
      head = next;
    }
  }
  if (rawTail) {
    rawTail->~bytes();
    // Freed without asking inBlock(), so rawTail must come from rt_alloc and never from the room.
    rt_free(rawTail);
  }
}

MessageBody* MessageBody::clone() const {
  // The copy begins with one reference, shareable and without room, so its nodes are all separate
  // heap allocations.
  MessageBody* b = create();
  b->inlineBoolKey = inlineBoolKey;
  b->inlineBoolValue = inlineBoolValue;
  if (boolTable) {
    void* raw = rt_alloc(sizeof(FieldTable));
    if (!raw)
      fatalStop(fatal_text::message);
    b->boolTable = ::new (raw) FieldTable(*boolTable);
  }
  // create() already built an empty table here; it is destroyed before the copy is constructed in
  // its place.
  b->u32s.~FieldTable();
  ::new (&b->u32s) FieldTable(u32s);
  b->scalars = copyListReversed(scalars);
  b->arrays = copyListReversed(arrays);
  if (rawTail) {
    void* raw = rt_alloc(sizeof(bytes));
    if (!raw)
      fatalStop(fatal_text::message);
    b->rawTail = ::new (raw) bytes(*rawTail);
  }
  return b;
}

// Returns the match nearest the head, so if add() stored a key twice, the newer node hides the
// older one.
Node* MessageBody::findNode(uint32_t key) const {
  for (Node* n = *headFor(key); n; n = n->next) {
    ++nodeVisits;
    if (n->key == key)
      return n;
  }
  return nullptr;
}

bool MessageBody::eraseNode(uint32_t key) {
  // link addresses the pointer that leads to the current node, so removing the head needs no
  // special case. Only the first match goes.
  for (Node** link = headFor(key); *link; link = &(*link)->next) {
    ++nodeVisits;
    if ((*link)->key == key) {
      Node* gone = *link;
      *link = gone->next;
      destroyNode(gone);
      return true;
    }
  }
  return false;
}

void MessageBody::moveToFront(uint32_t key) {
  Node** head = headFor(key);
  for (Node** link = head; *link; link = &(*link)->next) {
    if ((*link)->key == key) {
      Node* n = *link;
      *link = n->next;
      // With A, B, C and the key of C, B now ends the list, C points to A and the head becomes C.
      // A node already in front ends up where it was.
      n->next = *head;
      *head = n;
      return;
    }
  }
}

bool MessageBody::getBool(uint32_t key, bool& out) const {
  if (boolTable) {
    uint32_t const* v = boolTable->find(key);
    if (!v)
      return false;
    // Only the low byte counts: a stored 0x100 reads as false, 0x01 as true.
    out = (*v & 0xFF) != 0;
    return true;
  }
  // An empty inline place holds NO_BOOL itself, so without the second test a lookup of that key
  // would report a field.
  if (inlineBoolKey == key && key != NO_BOOL) {
    out = inlineBoolValue;
    return true;
  }
  return false;
}

void MessageBody::setBool(uint32_t key, bool value) {
  if (!boolTable) {
    if (inlineBoolKey == NO_BOOL || inlineBoolKey == key) {
      inlineBoolKey = key;
      inlineBoolValue = value;
      return;
    }
    // A second distinct bool: from now on every bool lives in the table.
    void* raw = fromRoom((sizeof(FieldTable) + 15) & ~size_t(15));
    if (!raw)
      raw = rt_alloc(sizeof(FieldTable));
    if (!raw)
      fatalStop(fatal_text::message);
    boolTable = ::new (raw) FieldTable();
    // The inline bool enters the table before the new key, which keeps the insertion order, and
    // its place is then cleared. Bools never return inline, even if the table empties.
    boolTable->findOrCreate(inlineBoolKey) = inlineBoolValue;
    inlineBoolKey = NO_BOOL;
  }
  boolTable->findOrCreate(key) = value;
}

bool MessageBody::eraseBool(uint32_t key) {
  if (boolTable)
    return boolTable->erase(key);
  if (inlineBoolKey == key && key != NO_BOOL) {
    inlineBoolKey = NO_BOOL;
    return true;
  }
  return false;
}

uint32_t MessageBody::boolCount() const {
  if (boolTable)
    return boolTable->count();
  return inlineBoolKey != NO_BOOL ? 1 : 0;
}

// Walks both lists on each call, so the cost grows with the node count; message::empty() pays it
// too.
uint32_t MessageBody::fieldCount() const {
  uint32_t n = boolCount() + u32s.count();
  for (Node* p = scalars; p; p = p->next)
    ++n;
  for (Node* p = arrays; p; p = p->next)
    ++n;
  return n;
}

}  // namespace ob
