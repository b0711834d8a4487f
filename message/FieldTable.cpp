// Open-addressing field table of a message body.
#include "message/FieldTable.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

namespace ob {

// Beside an array of capacity 11 << k: an index of 16 << k places (at most 39% full) holding the
// slot of each live key, placed by a multiplier drawn once per process so that no chosen keys
// can crowd it; and for every slot a link towards the next EMPTY slot at or after it, cyclically
// (a union-find with path halving). Slots only ever turn from EMPTY to used while it exists, so
// the links stay sound; the first EMPTY slot from a home is where a probe from there would stop.
// Erasures leave index places behind that name slots no longer holding their key; lookups pass
// over them, and the index is rebuilt from the array once they fill half of it.
struct FieldTable::Side {
  uint32_t bits;
  uint32_t indexed;  // places taken, stale ones included
  uint32_t tombs;    // DELETED slots in the array
  uint32_t* index() { return reinterpret_cast<uint32_t*>(this + 1); }
  uint32_t* links() { return index() + (size_t(1) << bits); }
};

FieldTable::Side FieldTable::plain_{};

namespace {

constexpr uint32_t NO_SLOT = 0xFFFFFFFF;

uint64_t indexMultiplier() {
  static uint64_t const multiplier = [] {
    uint64_t m = 0;
    if (getrandom(&m, sizeof m, GRND_NONBLOCK) != ssize_t(sizeof m))
      m = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull ^
          uint64_t(reinterpret_cast<uintptr_t>(&m));
    return m | 1;
  }();
  return multiplier;
}

uint32_t indexPlace(uint32_t key, uint32_t bits) {
  return uint32_t((uint64_t(key) * indexMultiplier()) >> (64 - bits));
}

}  // namespace

FieldTable::FieldTable(FieldTable const& other)
    : capacity_(other.capacity_), count_(other.count_), limit_(other.loadLimit()) {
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
  if (hasSide() && isLive(key))
    return findBySide(key);
  uint32_t start = home(key);
  uint32_t i = start;
  uint32_t steps = 0;
  do {
    uint32_t k = entries_[i].key;
    if (k == key)
      return &entries_[i].value;
    if (k == EMPTY)
      return nullptr;
    if (++i == capacity_)
      i = 0;
    if (++steps == LONG_PROBE && !side_ && isLive(key) && buildSide(count_))
      return findBySide(key);
  } while (i != start);
  return nullptr;
}

bool FieldTable::buildSide(uint32_t expected) const {
  // An array whose count does not match its slots keeps plain probing until it is replaced.
  uint32_t live = 0, tombs = 0;
  for (uint32_t i = 0; i < capacity_; ++i) {
    tombs += entries_[i].key == DELETED;
    live += isLive(entries_[i].key);
  }
  uint32_t bits = 4 + uint32_t(__builtin_ctz(capacity_));
  size_t places = size_t(1) << bits;
  Side* side = live == expected
                   ? static_cast<Side*>(rt_alloc(sizeof(Side) + sizeof(uint32_t) * (places + capacity_)))
                   : nullptr;
  if (!side) {
    side_ = &plain_;
    return false;
  }
  side->bits = bits;
  side->tombs = tombs;
  uint32_t* links = side->links();
  for (uint32_t i = 0; i < capacity_; ++i)
    links[i] = entries_[i].key == EMPTY ? i : i + 1 == capacity_ ? 0 : i + 1;
  side_ = side;
  limit_ = 0;
  reindex();
  return true;
}

void FieldTable::reindex() const {
  std::memset(side_->index(), 0xFF, sizeof(uint32_t) << side_->bits);
  side_->indexed = 0;
  for (uint32_t i = 0; i < capacity_; ++i)
    if (isLive(entries_[i].key))
      indexSlot(i);
}

void FieldTable::dropSide() const {
  if (side_ != &plain_)
    rt_free(side_);
  side_ = nullptr;
  limit_ = loadLimit();
}

uint32_t FieldTable::nextEmpty(uint32_t slot) const {
  uint32_t* links = side_->links();
  while (entries_[slot].key != EMPTY) {
    links[slot] = links[links[slot]];
    slot = links[slot];
  }
  return slot;
}

void FieldTable::indexSlot(uint32_t slot) const {
  uint32_t* index = side_->index();
  uint32_t mask = (1u << side_->bits) - 1;
  uint32_t place = indexPlace(entries_[slot].key, side_->bits);
  while (index[place] != NO_SLOT)
    place = (place + 1) & mask;
  index[place] = slot;
  ++side_->indexed;
}

uint32_t& FieldTable::fill(Entry& e, uint32_t key) {
  if (hasSide()) {
    uint32_t slot = uint32_t(&e - entries_);
    if (e.key == EMPTY)
      side_->links()[slot] = slot + 1 == capacity_ ? 0 : slot + 1;
    else if (e.key == DELETED)
      --side_->tombs;
    e.key = key;
    if (side_->indexed + 1 > 1u << (side_->bits - 1))
      reindex();
    else
      indexSlot(slot);
  } else {
    e.key = key;
  }
  e.value = 0;
  ++count_;
  return e.value;
}

uint32_t* FieldTable::findBySide(uint32_t key) const {
  uint32_t* index = side_->index();
  uint32_t mask = (1u << side_->bits) - 1;
  for (uint32_t place = indexPlace(key, side_->bits);; place = (place + 1) & mask) {
    uint32_t slot = index[place];
    if (slot == NO_SLOT)
      return nullptr;
    if (entries_[slot].key == key)
      return &entries_[slot].value;
  }
}

void FieldTable::grow() {
  Entry* old = entries_;
  bool oldBorrowed = borrowed_;
  uint32_t oldCapacity = capacity_;
  if (side_)
    dropSide();
  allocate(oldCapacity * 2);
  // Re-insert in slot order of the old array: the new layout follows from it deterministically.
  // Crowded keys would walk one long run each: from the first long walk on, the side index of
  // the new array finds each key's slot.
  uint32_t placed = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (!isLive(old[i].key))
      continue;
    uint32_t j = home(old[i].key);
    if (hasSide()) {
      j = nextEmpty(j);
    } else {
      uint32_t steps = 0;
      while (entries_[j].key != EMPTY) {
        j = j + 1 == capacity_ ? 0 : j + 1;
        if (++steps == LONG_PROBE && !side_ && buildSide(placed)) {
          j = nextEmpty(j);
          break;
        }
      }
    }
    // count_ stays: fill counts each entry again.
    --count_;
    fill(entries_[j], old[i].key) = old[i].value;
    ++placed;
  }
  if (!oldBorrowed)
    rt_free(old);
}

uint32_t& FieldTable::findOrCreateSlow(uint32_t key) {
  if (!entries_)
    allocate(INITIAL_CAPACITY);
  if (count_ >= loadLimit())
    grow();
  if (!isLive(key) && side_ != &plain_) {
    // Such a key would turn an EMPTY slot into one the side index does not know.
    dropSide();
    side_ = &plain_;
  }
  uint32_t start = home(key);
  // Known to be absent: the probe below only looks for where it goes.
  bool absent = false;
  if (hasSide()) {
    if (uint32_t* value = findBySide(key))
      return *value;
    // With no tombstones a probe from home stops at the first EMPTY slot: the key goes there.
    if (!side_->tombs)
      return fill(entries_[nextEmpty(start)], key);
    absent = true;
  }
  uint32_t i = start;
  uint32_t steps = 0;
  Entry* firstDeleted = nullptr;
  Entry* stop = nullptr;
  do {
    Entry& e = entries_[i];
    if (e.key == key && !absent)
      return e.value;
    if (e.key == EMPTY) {
      stop = &e;
      break;
    }
    if (e.key == DELETED && !firstDeleted)
      firstDeleted = &e;
    if (++i == capacity_)
      i = 0;
    if (++steps == LONG_PROBE && !side_ && buildSide(count_)) {
      if (uint32_t* value = findBySide(key))
        return *value;
      absent = true;
      // Every slot passed so far is in use: the first EMPTY one from here is the probe's end.
      if (!side_->tombs)
        return fill(entries_[nextEmpty(i)], key);
    }
  } while (i != start);
  Entry* slot = firstDeleted ? firstDeleted : stop;
  if (!slot)  // unreachable while the load stays below capacity
    slot = &entries_[start];
  return fill(*slot, key);
}

bool FieldTable::erase(uint32_t key) {
  uint32_t* value = find(key);
  if (!value)
    return false;
  Entry* e = reinterpret_cast<Entry*>(reinterpret_cast<char*>(value) - offsetof(Entry, value));
  e->key = DELETED;
  --count_;
  // Its index place goes stale: lookups pass over a slot that no longer holds their key.
  if (hasSide())
    ++side_->tombs;
  return true;
}

FieldTable::Entry* FieldTable::adoptLayout(Entry const* layout, uint32_t capacity, uint32_t count) {
  if (side_)
    dropSide();
  if (entries_ && !borrowed_)
    rt_free(entries_);
  entries_ = nullptr;
  allocate(capacity);
  std::memcpy(entries_, layout, sizeof(Entry) * capacity);
  count_ = count;
  return entries_;
}

}  // namespace ob
