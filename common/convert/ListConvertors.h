// Lists of values through an adapter per vector type, shown and parsed by one element convertor
// with a separator (", " or CR LF), optionally only the first element or the sorted distinct
// texts. Makers return count 0 and take references on what they are given.
#pragma once

#include <cstdint>

#include "base/IBase.h"
#include "common/object/IConvertor.h"

// Knows one vector type; elements are heap values the adapter makes and frees.
class IListAdapter : public IBase {
 public:
  virtual void* newElement() const = 0;
  virtual void freeElement(void* element) const = 0;
  virtual unsigned count(void const* vector) const = 0;
  // Copies element index into element; nothing when index is out of range.
  virtual void get(void const* vector, unsigned index, void* element) const = 0;
  virtual void clear(void* vector) const = 0;
  virtual void append(void* vector, void const* element) const = 0;
};

// vector<uint32_t> of u32.
IListAdapter* newU32ListAdapter();
// vector<uint64_t> of u64.
IListAdapter* newU64ListAdapter();
// vector<uint32_t> read as pairs (two words each; an odd last word is not an element).
IListAdapter* newU32PairListAdapter();
// vector<string>.
IListAdapter* newStringListAdapter();
// vector<uint8_t> read as records of recordSize bytes; the element is a vector<uint8_t>.
IListAdapter* newFixedSizeListAdapter(unsigned recordSize);

IConvertor* newListConvertor(IListAdapter* adapter, IConvertor* element, bool multiLine, bool firstOnly,
                             bool sortedUnique);
