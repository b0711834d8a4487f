// Open-addressing index of a body's nodes, built once a body holds more than a few of them.
#include "message/NodeIndex.h"

#include <sys/random.h>

#include <ctime>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

namespace ob {

namespace {

// Keys are the peer's field ids, so the slot must not follow from the key alone: with a fixed
// multiplier a peer could pick the keys of a record so that all of them share one run of slots,
// and every probe walked that run (a 60 KB record took 140 million probes to parse). The key is
// multiplied by an odd number drawn once per process and mixed (a second multiply after a shift,
// so that keys in arithmetic runs spread too); the slot is the top bits. No choice of keys made in
// advance can crowd it.
uint64_t drawMultiplier() {
  uint64_t m = 0;
  if (getrandom(&m, sizeof m, GRND_NONBLOCK) != ssize_t(sizeof m)) {
    // Early in boot the pool may not be ready: the clock and an address are unknown enough.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    m = uint64_t(t.tv_nsec) ^ uint64_t(t.tv_sec) << 32 ^ reinterpret_cast<uintptr_t>(&t);
    m = (m ^ m >> 30) * 0xBF58476D1CE4E5B9u;
    m = (m ^ m >> 27) * 0x94D049BB133111EBu;
    m ^= m >> 31;
  }
  return m | 1;
}

uint64_t processMultiplier() {
  static uint64_t const multiplier = drawMultiplier();
  return multiplier;
}

}  // namespace

uint32_t NodeIndex::slotOf(uint32_t key) const {
  uint64_t x = uint64_t(key) * multiplier_;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 32;
  return uint32_t(x >> shift_);
}

NodeIndex::NodeIndex(MessageBody const& body) : body_(body), multiplier_(processMultiplier()) {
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
  shift_ = 64 - uint32_t(__builtin_ctz(capacity));
  for (Node* list : {body_.scalars, body_.arrays})
    for (Node* n = list; n; n = n->next)
      insert(n);
}

void NodeIndex::insert(Node* node) {
  uint32_t i = slotOf(node->key);
  while (slots_[i]) {
    ++nodeVisits;
    i = (i + 1) & mask_;
  }
  slots_[i] = node;
}

Node* NodeIndex::find(uint32_t key) const {
  if (!slots_)
    return body_.findNode(key);
  for (uint32_t i = slotOf(key); slots_[i]; i = (i + 1) & mask_) {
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
