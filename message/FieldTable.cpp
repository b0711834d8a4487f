// Open-addressing field table of a message body.
#include "message/FieldTable.h"

#include <cstring>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

namespace ob {

FieldTable::FieldTable(FieldTable const& other)
    : capacity_(other.capacity_), count_(other.count_), limit_(other.limit_) {
  if (other.entries_) {
    entries_ = static_cast<Entry*>(rt_alloc(sizeof(Entry) * capacity_));
    if (!entries_)
      fatalStop(fatal_text::fieldTable);
    std::memcpy(entries_, other.entries_, sizeof(Entry) * capacity_);
  }
}

uint32_t FieldTable::storageForMany(uint32_t n) {
  uint32_t capacity = INITIAL_CAPACITY, total = INITIAL_CAPACITY;
  // The growth rule of findOrCreate: the table grows before its load would pass the limit.
  while (n > capacity / 2 + capacity / 16) {
    capacity *= 2;
    total += capacity;
  }
  return total;
}

void FieldTable::take(uint32_t capacity) {
  if (spareEntries_ >= capacity) {
    entries_ = spare_;
    spare_ += capacity;
    spareEntries_ -= capacity;
    borrowed_ = true;
  } else {
    entries_ = static_cast<Entry*>(rt_alloc(sizeof(Entry) * capacity));
    if (!entries_)
      fatalStop(fatal_text::fieldTable);
    borrowed_ = false;
  }
  capacity_ = capacity;
  limit_ = capacity / 2 + capacity / 16;
}

void FieldTable::allocate(uint32_t capacity) {
  take(capacity);
  // Through a local pointer: stores through the member could alias the members themselves. The
  // first array (the usual one) with a constant count, which takes a few vector stores.
  Entry* e = entries_;
  if (capacity == INITIAL_CAPACITY) {
    for (uint32_t i = 0; i < INITIAL_CAPACITY; ++i)
      e[i] = {EMPTY, 0};
  } else {
    for (uint32_t i = 0; i < capacity; ++i)
      e[i] = {EMPTY, 0};
  }
}

FieldTable::Entry* FieldTable::prepareAs(Entry const* layout, uint32_t count) {
  take(INITIAL_CAPACITY);
  std::memcpy(entries_, layout, sizeof(Entry) * INITIAL_CAPACITY);
  count_ = count;
  return entries_;
}

uint32_t const* FieldTable::find(uint32_t key) const {
  if (!entries_)
    return nullptr;
  uint32_t start = home(key);
  uint32_t i = start;
  do {
    uint32_t k = entries_[i].key;
    if (k == key)
      return &entries_[i].value;
    if (k == EMPTY)
      return nullptr;
    if (++i == capacity_)
      i = 0;
  } while (i != start);
  return nullptr;
}

void FieldTable::grow() {
  Entry* old = entries_;
  bool oldBorrowed = borrowed_;
  uint32_t oldCapacity = capacity_;
  allocate(oldCapacity * 2);
  // Re-insert in slot order of the old array: the new layout follows from it deterministically.
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (!isLive(old[i].key))
      continue;
    uint32_t j = home(old[i].key);
    while (entries_[j].key != EMPTY)
      j = j + 1 == capacity_ ? 0 : j + 1;
    entries_[j] = old[i];
  }
  if (!oldBorrowed)
    rt_free(old);
}

uint32_t& FieldTable::findOrCreateSlow(uint32_t key) {
  if (!entries_)
    allocate(INITIAL_CAPACITY);
  if (count_ >= limit_)
    grow();
  uint32_t start = home(key);
  uint32_t i = start;
  Entry* firstDeleted = nullptr;
  Entry* stop = nullptr;
  do {
    Entry& e = entries_[i];
    if (e.key == key)
      return e.value;
    if (e.key == EMPTY) {
      stop = &e;
      break;
    }
    if (e.key == DELETED && !firstDeleted)
      firstDeleted = &e;
    if (++i == capacity_)
      i = 0;
  } while (i != start);
  Entry* slot = firstDeleted ? firstDeleted : stop;
  if (!slot)  // unreachable while the load stays below capacity
    slot = &entries_[start];
  slot->key = key;
  slot->value = 0;
  ++count_;
  return slot->value;
}

bool FieldTable::erase(uint32_t key) {
  uint32_t* value = find(key);
  if (!value)
    return false;
  Entry* e = reinterpret_cast<Entry*>(reinterpret_cast<char*>(value) - offsetof(Entry, value));
  e->key = DELETED;
  --count_;
  return true;
}

FieldTable::Entry* FieldTable::adoptLayout(Entry const* layout, uint32_t capacity, uint32_t count) {
  if (entries_ && !borrowed_)
    rt_free(entries_);
  entries_ = nullptr;
  allocate(capacity);
  std::memcpy(entries_, layout, sizeof(Entry) * capacity);
  count_ = count;
  return entries_;
}

}  // namespace ob
