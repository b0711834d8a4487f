// Open-addressing table of {key, 32-bit value} used for a message's u32 fields and its bools.
// Probing is linear from key mod capacity; the table grows before it passes a load of about 56%
// and never shrinks. Iteration visits live slots in slot order, which fixes the wire order.
// Keys a peer chose to share a few homes would make every probe walk one long run; a table whose
// probe gets long takes an index beside its array that finds the same slots without the walk.
#pragma once

#include <cstdint>

#include "runtime/Alloc.h"

namespace ob {

class FieldTable {
 public:
  static constexpr uint32_t EMPTY = 0xFFFFFFFF;
  static constexpr uint32_t DELETED = 0xFFFFFFFE;
  static constexpr uint32_t INITIAL_CAPACITY = 11;
  // Probe steps after which a lookup or insert turns to the side index.
  static constexpr uint32_t LONG_PROBE = 32;

  struct Entry {
    uint32_t key;
    uint32_t value;
  };

  FieldTable() = default;
  FieldTable(FieldTable const& other);  // same capacity and slot layout
  FieldTable& operator=(FieldTable const&) = delete;
  ~FieldTable() {
    if (side_)
      dropSide();
    if (!borrowed_)
      rt_free(entries_);
  }

  uint32_t const* find(uint32_t key) const;
  uint32_t* find(uint32_t key) {
    return const_cast<uint32_t*>(static_cast<FieldTable const*>(this)->find(key));
  }
  // The value slot of key; a new entry starts at 0.
  uint32_t& findOrCreate(uint32_t key) {
    // Inline while the table needs neither its first array nor a growth step and the probe meets
    // the key or an empty slot before any deleted one (always so in a table nothing was erased
    // from): the parse of a record inserts every u32 field through here. A long run, or a table
    // that has its side index (limit_ is then 0), goes to the slow path.
    if (count_ < limit_) {
      uint32_t i = home(key);
      uint32_t steps = LONG_PROBE;
      for (;;) {
        Entry& e = entries_[i];
        if (e.key == key)
          return e.value;
        if (e.key == EMPTY) {
          e = {key, 0};
          ++count_;
          return e.value;
        }
        if (e.key == DELETED || --steps == 0)
          break;
        if (++i == capacity_)
          i = 0;
      }
    }
    return findOrCreateSlow(key);
  }
  bool erase(uint32_t key);

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_ ? capacity_ : INITIAL_CAPACITY; }

  static bool isLive(uint32_t key) { return key < DELETED; }

  // Storage for the entry arrays of later growth steps, owned by someone else (the block of a
  // parsed body) and used while it lasts; arrays taken from it are never freed by the table.
  void lendStorage(Entry* storage, uint32_t entries) {
    spare_ = storage;
    spareEntries_ = entries;
  }
  // Takes the first array now (from lent storage when it has room), so that a table about to be
  // filled inserts through the inline path from its first field on. The array is the one the
  // first insert would take: the slot layout is unchanged.
  void prepare() {
    if (!entries_)
      allocate(INITIAL_CAPACITY);
  }
  // prepare() with the first array a run of distinct inserts left in another table (`layout`,
  // INITIAL_CAPACITY entries, `count` of them live): a reader that knows where each key landed
  // sets the values without probing, and the slot layout is the one those inserts give.
  Entry* prepareAs(Entry const* layout, uint32_t count);
  // The entries lendStorage needs so that n inserts into an empty table take every array from
  // it: the sum of the capacities the table passes through.
  static uint32_t storageFor(uint32_t n) {
    // The usual record: its fields fit the first array.
    if (n <= INITIAL_CAPACITY / 2)
      return n ? INITIAL_CAPACITY : 0;
    return storageForMany(n);
  }
  // Makes an empty table a copy of a finished layout: `capacity` entries (another table's
  // begin()..end(), made by the same inserts this table would see), `count` of them live. The
  // array comes from lent storage when it suffices. Answers the entries, so that a writer that
  // knows each key's slot sets the values without probing; the slot order, and so the wire
  // order, is the one those inserts give.
  Entry* adoptLayout(Entry const* layout, uint32_t capacity, uint32_t count);
  Entry const* begin() const { return entries_; }
  Entry const* end() const { return entries_ + (entries_ ? capacity_ : 0); }

 private:
  struct Side;
  // The side_ of an array that keeps plain probing.
  static Side plain_;
  // The count from which an insert grows the array first.
  uint32_t loadLimit() const { return capacity_ / 2 + capacity_ / 16; }
  static uint32_t storageForMany(uint32_t n);
  uint32_t& findOrCreateSlow(uint32_t key);
  void grow();
  void allocate(uint32_t capacity);
  // An array of `capacity` entries (lent while the storage lasts), its contents left as they are.
  void take(uint32_t capacity);
  // The side index: built from the array when a probe gets long (from an array holding
  // `expected` live entries, which may be half rehashed), dropped whenever the array is replaced.
  bool buildSide(uint32_t expected) const;
  void dropSide() const;
  bool hasSide() const { return side_ && side_ != &plain_; }
  void reindex() const;
  void indexSlot(uint32_t slot) const;
  uint32_t nextEmpty(uint32_t slot) const;
  uint32_t* findBySide(uint32_t key) const;
  // Puts key into e (EMPTY or DELETED, found by the probing rule) and keeps the side index.
  uint32_t& fill(Entry& e, uint32_t key);
  // key mod capacity without a division: the capacity is always 11 << k, so the remainder is
  // (key >> k) mod 11 (a multiply by a constant) in front of the key's low k bits.
  uint32_t home(uint32_t key) const {
    // Most tables never grow: their remainder is one multiply.
    if (capacity_ == INITIAL_CAPACITY)
      return key % INITIAL_CAPACITY;
    uint32_t k = uint32_t(__builtin_ctz(capacity_));
    return ((key >> k) % INITIAL_CAPACITY) << k | (key & ((1u << k) - 1));
  }

  // Entries are allocated on first insert, so an empty table costs nothing.
  Entry* entries_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  // The count an insert may start from without a growth step (capacity / 2 + capacity / 16);
  // 0 while there is no array or while the side index serves inserts, so one compare sends all
  // three cases to the slow path.
  mutable uint32_t limit_ = 0;
  Entry* spare_ = nullptr;
  uint32_t spareEntries_ = 0;
  bool borrowed_ = false;  // entries_ lies in lent storage
  // Key index and free-slot finder of a crowded table, or null, or &plain_ when this array keeps
  // plain probing (no memory for the index). Built lazily, also from const lookups: a message body is
  // used by one thread at a time.
  mutable Side* side_ = nullptr;
};

}  // namespace ob
