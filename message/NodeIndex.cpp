// Open-addressing index of a body's nodes, built once a body holds more than a few of them.
#include "message/NodeIndex.h"

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

namespace ob {

namespace {

uint32_t slotOf(uint32_t key, uint32_t mask) {
  return (key * 0x9E3779B1u >> 7) & mask;
}

}  // namespace

NodeIndex::NodeIndex(MessageBody const& body) : body_(body) {
  for (Node const* list : {body.scalars, body.arrays})
    for (Node const* n = list; n; n = n->next)
      ++count_;
  if (count_ > LIST_LIMIT)
    build();
}

NodeIndex::~NodeIndex() {
  rt_free(slots_);
}

void NodeIndex::build() {
  rt_free(slots_);
  uint32_t capacity = 64;
  while (capacity < 2 * count_ + 2)
    capacity *= 2;
  slots_ = static_cast<Node**>(rt_alloc(sizeof(Node*) * capacity));
  if (!slots_)
    fatalStop(fatal_text::message);
  for (uint32_t i = 0; i < capacity; ++i)
    slots_[i] = nullptr;
  mask_ = capacity - 1;
  for (Node* list : {body_.scalars, body_.arrays})
    for (Node* n = list; n; n = n->next)
      insert(n);
}

void NodeIndex::insert(Node* node) {
  uint32_t i = slotOf(node->key, mask_);
  while (slots_[i]) {
    ++nodeVisits;
    i = (i + 1) & mask_;
  }
  slots_[i] = node;
}

Node* NodeIndex::find(uint32_t key) const {
  if (!slots_)
    return body_.findNode(key);
  for (uint32_t i = slotOf(key, mask_); slots_[i]; i = (i + 1) & mask_) {
    ++nodeVisits;
    if (slots_[i]->key == key)
      return slots_[i];
  }
  return nullptr;
}

void NodeIndex::add(Node* node) {
  ++count_;
  if (!slots_) {
    if (count_ > LIST_LIMIT)
      build();
    return;
  }
  // Kept at most half full, so probes stay short and an empty slot always ends them.
  if (2 * count_ + 2 > mask_ + 1)
    build();
  else
    insert(node);
}

}  // namespace ob
