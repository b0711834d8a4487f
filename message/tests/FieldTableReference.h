// A plain linear-probing table with the field table's placement rule, and a runner that applies
// one sequence of operations to both and tells where their slot arrays part. Shared by the tests
// and the fuzz target of the field table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "message/FieldTable.h"

namespace ob::test {

// Home key % capacity, linear probing; an insert takes the first DELETED slot it passed before
// the first EMPTY one; a lookup stops at EMPTY; growth (before an insert or lookup-or-insert finds
// the count at capacity / 2 + capacity / 16) re-inserts in old slot order into twice the slots.
struct ReferenceTable {
  using Entry = FieldTable::Entry;
  std::vector<Entry> slots;  // empty until the first insert
  uint32_t count = 0;

  static void place(std::vector<Entry>& into, Entry e) {
    size_t j = e.key % into.size();
    while (into[j].key != FieldTable::EMPTY)
      j = (j + 1) % into.size();
    into[j] = e;
  }
  Entry* find(uint32_t key) {
    if (slots.empty())
      return nullptr;
    size_t start = key % slots.size(), i = start;
    do {
      if (slots[i].key == key)
        return &slots[i];
      if (slots[i].key == FieldTable::EMPTY)
        return nullptr;
      i = (i + 1) % slots.size();
    } while (i != start);
    return nullptr;
  }
  uint32_t& findOrCreate(uint32_t key) {
    if (slots.empty())
      slots.assign(FieldTable::INITIAL_CAPACITY, {FieldTable::EMPTY, 0});
    if (count >= slots.size() / 2 + slots.size() / 16) {
      std::vector<Entry> grown(slots.size() * 2, {FieldTable::EMPTY, 0});
      for (Entry const& e : slots)
        if (FieldTable::isLive(e.key))
          place(grown, e);
      slots.swap(grown);
    }
    size_t start = key % slots.size(), i = start;
    Entry* deleted = nullptr;
    Entry* stop = nullptr;
    do {
      if (slots[i].key == key)
        return slots[i].value;
      if (slots[i].key == FieldTable::EMPTY) {
        stop = &slots[i];
        break;
      }
      if (slots[i].key == FieldTable::DELETED && !deleted)
        deleted = &slots[i];
      i = (i + 1) % slots.size();
    } while (i != start);
    Entry* slot = deleted ? deleted : stop ? stop : &slots[start];
    *slot = {key, 0};
    ++count;
    return slot->value;
  }
  bool erase(uint32_t key) {
    Entry* e = find(key);
    if (!e)
      return false;
    e->key = FieldTable::DELETED;
    --count;
    return true;
  }
};

// One table under test beside the reference. Besides inserts, lookups and erasures it replaces
// the table by a copy, by a table that adopts its layout (from lent storage or the heap) or, while
// it has its first array, by one prepared from that layout.
//
// By default every step compares the whole slot arrays. A run made with `everyStep` false (the
// fuzz target) compares the slot a step touched, and the whole arrays only after a step that
// moves everything (growth, copy, adopt, prepare), once the steps since the last whole
// comparison add up to the array's size, and at finish: comparing thousands of slots after
// every step made one input of a few kilobytes take half a second.
class FieldTableRun {
 public:
  explicit FieldTableRun(bool everyStep = true)
      : table_(std::make_unique<FieldTable>()), everyStep_(everyStep) {}

  // Each answers false and fills why_ when the two disagree.
  bool insert(uint32_t key, uint32_t value) {
    size_t before = ref_.slots.size();
    uint32_t& mine = table_->findOrCreate(key);
    uint32_t& theirs = ref_.findOrCreate(key);
    if (mine != theirs)
      return fail("findOrCreate(%u) old value %u, reference %u", key, mine, theirs);
    mine = theirs = value;
    if (ref_.slots.size() != before)
      return same("findOrCreate", key);
    return sameAt("findOrCreate", key, slotOf(key));
  }
  bool find(uint32_t key) {
    uint32_t const* mine = table_->find(key);
    FieldTable::Entry const* theirs = ref_.find(key);
    if (!mine != !theirs || (mine && *mine != theirs->value))
      return fail("find(%u) %s, reference %s", key, mine ? "found" : "missing", theirs ? "found" : "missing");
    return sameAt("find", key, noSlot);
  }
  bool erase(uint32_t key) {
    size_t at = slotOf(key);
    bool mine = table_->erase(key);
    if (mine != ref_.erase(key))
      return fail("erase(%u) answered %d against the reference", key, mine);
    return sameAt("erase", key, at);
  }
  // The whole arrays compared; a run that checks slots only calls it at its end.
  bool finish() { return same("finish", 0); }
  bool copy() {
    table_ = std::make_unique<FieldTable>(*table_);
    return same("copy", 0);
  }
  // `lend`: give the new table storage for this many further inserts.
  bool adopt(uint32_t lend) {
    auto next = std::make_unique<FieldTable>();
    uint32_t capacity = uint32_t(table_->end() - table_->begin());
    if (!capacity)
      return true;
    lendTo(*next, lend ? FieldTable::storageFor(table_->count() + lend) : 0);
    next->adoptLayout(table_->begin(), capacity, table_->count());
    table_ = std::move(next);
    return same("adoptLayout", capacity);
  }
  bool prepare(uint32_t lend) {
    if (table_->end() - table_->begin() != FieldTable::INITIAL_CAPACITY)
      return true;
    auto next = std::make_unique<FieldTable>();
    lendTo(*next, FieldTable::storageFor(table_->count() + lend));
    next->prepareAs(table_->begin(), table_->count());
    table_ = std::move(next);
    return same("prepareAs", 0);
  }

  uint32_t capacity() const { return table_->capacity(); }
  std::string const& why() const { return why_; }

 private:
  void lendTo(FieldTable& table, uint32_t entries) {
    if (!entries)
      return;
    storage_.push_back(std::make_unique<FieldTable::Entry[]>(entries));
    table.lendStorage(storage_.back().get(), entries);
  }
  static constexpr size_t noSlot = ~size_t(0);
  size_t slotOf(uint32_t key) {
    FieldTable::Entry const* e = ref_.find(key);
    return e ? size_t(e - ref_.slots.data()) : noSlot;
  }
  // Sizes, counts and the one slot a step touched; the whole arrays when every step is checked
  // or the steps since the last whole comparison paid for one.
  bool sameAt(char const* op, uint32_t arg, size_t slot) {
    size_t n = size_t(table_->end() - table_->begin());
    if (everyStep_ || ++sinceWhole_ >= n)
      return same(op, arg);
    if (n != ref_.slots.size())
      return fail("after %s(%u) %zu slots, reference %zu", op, arg, n, ref_.slots.size());
    if (table_->count() != ref_.count)
      return fail("after %s(%u) count %u, reference %u", op, arg, table_->count(), ref_.count);
    if (slot != noSlot) {
      FieldTable::Entry a = table_->begin()[slot], b = ref_.slots[slot];
      if (a.key != b.key || a.value != b.value)
        return fail("after %s(%u) slot %zu holds %08x=%u, reference %08x=%u", op, arg, slot, a.key, a.value,
                    b.key, b.value);
    }
    return true;
  }
  bool same(char const* op, uint32_t arg) {
    sinceWhole_ = 0;
    size_t n = size_t(table_->end() - table_->begin());
    if (n != ref_.slots.size())
      return fail("after %s(%u) %zu slots, reference %zu", op, arg, n, ref_.slots.size());
    if (table_->count() != ref_.count)
      return fail("after %s(%u) count %u, reference %u", op, arg, table_->count(), ref_.count);
    for (size_t i = 0; i < n; ++i) {
      FieldTable::Entry a = table_->begin()[i], b = ref_.slots[i];
      if (a.key != b.key || a.value != b.value)
        return fail("after %s(%u) slot %zu holds %08x=%u, reference %08x=%u", op, arg, i, a.key, a.value,
                    b.key, b.value);
    }
    return true;
  }
  template <class... A>
  bool fail(char const* format, A... args) {
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    why_ = text;
    return false;
  }

  std::vector<std::unique_ptr<FieldTable::Entry[]>> storage_;
  std::unique_ptr<FieldTable> table_;
  ReferenceTable ref_;
  std::string why_;
  bool everyStep_;
  size_t sinceWhole_ = 0;
};

}  // namespace ob::test
