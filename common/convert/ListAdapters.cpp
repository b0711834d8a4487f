// The list adapters: one per vector type the registry's list fields use.
#include "base/RefCountedAs.h"
#include "common/convert/ListConvertors.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace {

// Lets list code work on vectors of different types through void pointers. A template covers
// vectors whose items are the elements themselves; the other two adapters lay records over a flat
// vector, as two u32 words or as a fixed number of bytes. An element from newElement has to go
// back to freeElement of the same kind of adapter, since the allocations differ. Callers make an
// element, let get copy into it or fill it themselves, and append copies from it into the vector.
template <class T>
class VectorAdapter final : public RefCountedAs<IListAdapter> {
 public:
  void* newElement() const override { return new T(); }
  void freeElement(void* element) const override { delete static_cast<T*>(element); }
  unsigned count(void const* v) const override { return vec(v).size(); }
  void get(void const* v, unsigned index, void* element) const override {
    if (index < vec(v).size())
      *static_cast<T*>(element) = vec(v)[index];
  }
  void clear(void* v) const override { static_cast<vector<T>*>(v)->clear(); }
  void append(void* v, void const* element) const override {
    static_cast<vector<T>*>(v)->push_back(*static_cast<T const*>(element));
  }

 private:
  static vector<T> const& vec(void const* v) { return *static_cast<vector<T> const*>(v); }
};

using Words = vector<uint32_t>;

class PairAdapter final : public RefCountedAs<IListAdapter> {
 public:
  // The parentheses zero both words, so an element that was not filled reads as 0, 0. The array
  // allocation is why freeElement uses delete[].
  void* newElement() const override { return new uint32_t[2](); }
  void freeElement(void* element) const override { delete[] static_cast<uint32_t*>(element); }
  unsigned count(void const* v) const override { return words(v).size() / 2; }
  void get(void const* v, unsigned index, void* element) const override {
    // Checks against the pair count, not the word count: 5 words make 2 pairs, so index 2 copies
    // nothing and the element keeps its old contents.
    if (index < count(v)) {
      static_cast<uint32_t*>(element)[0] = words(v)[2 * index];
      static_cast<uint32_t*>(element)[1] = words(v)[2 * index + 1];
    }
  }
  void clear(void* v) const override { static_cast<Words*>(v)->clear(); }
  void append(void* v, void const* element) const override {
    uint32_t const* pair = static_cast<uint32_t const*>(element);
    static_cast<Words*>(v)->push_back(pair[0]);
    static_cast<Words*>(v)->push_back(pair[1]);
  }

 private:
  static Words const& words(void const* v) { return *static_cast<Words const*>(v); }
};

using Bytes = vector<uint8_t>;

class FixedSizeAdapter final : public RefCountedAs<IListAdapter> {
 public:
  // A size of 0 becomes 1, since count divides by it.
  explicit FixedSizeAdapter(unsigned size) : size_(size ? size : 1) {}
  void* newElement() const override {
    Bytes* b = new Bytes;
    // A new element has the full record length from the start, filled with zeros.
    b->assign(size_, uint8_t(0));
    return b;
  }
  void freeElement(void* element) const override { delete static_cast<Bytes*>(element); }
  unsigned count(void const* v) const override { return bytes(v).size() / size_; }
  void get(void const* v, unsigned index, void* element) const override {
    if (index < count(v)) {
      // Widens the index before multiplying, so the product is formed in size_t. Record 2 of size
      // 4 starts at byte 8.
      uint8_t const* p = bytes(v).data() + size_t(index) * size_;
      static_cast<Bytes*>(element)->assign(p, p + size_);
    }
  }
  void clear(void* v) const override { static_cast<Bytes*>(v)->clear(); }
  // A record of another length is cut or padded with zeros to the record size.
  void append(void* v, void const* element) const override {
    Bytes const& e = *static_cast<Bytes const*>(element);
    Bytes& out = *static_cast<Bytes*>(v);
    for (unsigned i = 0; i < size_; ++i)
      out.push_back(i < e.size() ? e[i] : uint8_t(0));
  }

 private:
  static Bytes const& bytes(void const* v) { return *static_cast<Bytes const*>(v); }
  unsigned size_;
};

}  // namespace

IListAdapter* newU32ListAdapter() {
  return new VectorAdapter<uint32_t>;
}
IListAdapter* newU64ListAdapter() {
  return new VectorAdapter<uint64_t>;
}
IListAdapter* newU32PairListAdapter() {
  return new PairAdapter;
}
IListAdapter* newStringListAdapter() {
  return new VectorAdapter<string>;
}
IListAdapter* newFixedSizeListAdapter(unsigned recordSize) {
  return new FixedSizeAdapter(recordSize);
}
