// The reader of the flat "M2" form. Every length and count is checked against the end of the
// input before it is used, so a damaged record can fail but never reads outside it. Payloads are
// read through the kind table of MessageBody.h: one reader per element type, one per shape.
#include <cstring>
#include <optional>
#include <type_traits>

#include "message/Message.h"
#include "message/NodeIndex.h"
#include "runtime/ByteOrder.h"

namespace ob {

namespace {

class FlatReader {
 public:
  FlatReader(unsigned char const* data, uint32_t length) : p_(data), end_(data + length) {}

  uint32_t left() const { return uint32_t(end_ - p_); }
  unsigned char const* here() const { return p_; }
  bool skip(uint32_t n) {
    if (left() < n)
      return false;
    p_ += n;
    return true;
  }
  bool u8(uint32_t& v) {
    if (left() < 1)
      return false;
    v = p_[0];
    p_ += 1;
    return true;
  }
  bool u16(uint32_t& v) {
    if (left() < 2)
      return false;
    v = loadLe16(p_);
    p_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (left() < 4)
      return false;
    v = loadLe32(p_);
    p_ += 4;
    return true;
  }
  bool u64(uint64_t& v) {
    uint32_t lo, hi;
    if (!u32(lo) || !u32(hi))
      return false;
    v = uint64_t(hi) << 32 | lo;
    return true;
  }
  bool addr(addr6& a) {
    if (left() < 16)
      return false;
    std::memcpy(a.bytes(), p_, 16);
    p_ += 16;
    return true;
  }
  // A u8 (short) or u16 length, then that many bytes.
  bool sized(bool shortForm, unsigned char const*& data, uint32_t& n) {
    if (!(shortForm ? u8(n) : u16(n)))
      return false;
    data = p_;
    return skip(n);
  }

 private:
  unsigned char const* p_;
  unsigned char const* end_;
};

// ---- one reader per value type; arrays and scalars share them ---------------------------------

template <class V>
inline constexpr uint32_t minWireSize = 2;  // strings, messages, raw: a u16 length at least
template <>
inline constexpr uint32_t minWireSize<bool> = 1;
template <>
inline constexpr uint32_t minWireSize<uint32_t> = 4;
template <>
inline constexpr uint32_t minWireSize<uint64_t> = 8;
template <>
inline constexpr uint32_t minWireSize<addr6> = 16;

bool readValue(FlatReader& r, bool, bool& v) {
  uint32_t b;
  if (!r.u8(b))
    return false;
  v = b != 0;
  return true;
}
bool readValue(FlatReader& r, bool, uint32_t& v) {
  return r.u32(v);
}
bool readValue(FlatReader& r, bool, uint64_t& v) {
  return r.u64(v);
}
bool readValue(FlatReader& r, bool, addr6& v) {
  return r.addr(v);
}
void assignSpan(string& v, unsigned char const* p, uint32_t n) {
  // Most texts of an object are empty; assigning nothing would still give the text a block.
  if (n == 0)
    v.clear();
  else
    v.assign(reinterpret_cast<char const*>(p), n);
}
void assignSpan(bytes& v, unsigned char const* p, uint32_t n) {
  v.assign(p, p + n);
}
template <class V>
inline constexpr bool isSized = std::is_same_v<V, string> || std::is_same_v<V, bytes>;

template <class V>
requires isSized<V>
bool readValue(FlatReader& r, bool shortForm, V& v) {
  unsigned char const* p;
  uint32_t n;
  if (!r.sized(shortForm, p, n))
    return false;
  assignSpan(v, p, n);
  return true;
}

// Reads one payload of kind Tag. The field's storage comes from slot() only once the payload's
// first length or count has passed its check, so a field cut short at its start adds nothing; an
// array cut short later stays emptied and partly refilled.
template <class Tag, class Slot>
bool readPayload(FlatReader& r, bool shortForm, Slot&& slot) {
  using V = typename Tag::value;
  if constexpr (Tag::kind & ARRAY_BIT) {
    using E = typename V::value_type;
    uint32_t n;
    if (!r.u16(n) || r.left() / minWireSize<E> < n)
      return false;
    V& v = slot();
    v.clear();
    v.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      E e{};
      if (!readValue(r, false, e))
        return false;
      v.push_back(static_cast<E&&>(e));
    }
    return true;
  } else if constexpr (isSized<V>) {
    unsigned char const* p;
    uint32_t n;
    if (!r.sized(shortForm, p, n))
      return false;
    assignSpan(slot(), p, n);
    return true;
  } else {
    V v{};
    if (!readValue(r, false, v))
      return false;
    slot() = v;
    return true;
  }
}

// The extent of a payload without storing it (raw-tail fields).
bool skipPayload(FlatReader& r, uint32_t key) {
  bool shortForm = (key & SHORT_BIT) != 0;
  switch (kindOf(key)) {
    case KIND_BOOL:
      return true;
    case KIND_U32:
      return r.skip(shortForm ? 1 : 4);
    default:
      break;
  }
  bool ok = false;
  bool known = visitNodeKind(key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    uint32_t n;
    if constexpr (Tag::kind & ARRAY_BIT) {
      using E = typename V::value_type;
      if (!r.u16(n))
        return;
      if constexpr (isSized<E>) {
        uint32_t len;
        for (uint32_t i = 0; i < n; ++i)
          if (!r.u16(len) || !r.skip(len))
            return;
        ok = true;
      } else {
        ok = r.skip(minWireSize<E> * n);
      }
    } else if constexpr (isSized<V>) {
      ok = (shortForm ? r.u8(n) : r.u16(n)) && r.skip(n);
    } else {
      ok = r.skip(minWireSize<V>);
    }
  });
  return known && ok;
}

// The room a fresh body needs for the fields of a flat form. A key given twice is counted twice;
// the count stops at the first fault (the parse stops there too).
RoomPlan planRoom(unsigned char const* data, uint32_t length, ParseMode mode) {
  RoomPlan plan;
  FlatReader r(data, length);
  if (mode != ParseMode::NoMark && !r.skip(2))
    return plan;
  while (r.left() >= 4) {
    uint32_t key;
    (void)r.u32(key);
    plan.add(key);
    if (!skipPayload(r, key))
      break;
  }
  return plan;
}

// The fields of one parse go into a body through this: bools and u32 fields into their tables,
// the rest into the lists. Into a fresh body a field whose key was surely not seen yet (a bit
// filter over the keys) is appended without a search; otherwise the node is found again through
// an index, so that a record of many fields costs linear time either way.
class BodyFiller {
 public:
  BodyFiller(MessageBody& body, bool fresh) : body_(body), fresh_(fresh) {
    if (!fresh)
      index_.emplace(body);
  }

  [[nodiscard]] bool readField(FlatReader& r, uint32_t key) {
    bool shortForm = (key & SHORT_BIT) != 0;
    // Only bit 24 is a flag of the flat form here; bit 25 stays part of the key.
    uint32_t skey = key & ~SHORT_BIT;
    switch (kindOf(key)) {
      case KIND_BOOL:
        body_.setBool(skey, shortForm);
        return true;
      case KIND_U32: {
        uint32_t v;
        if (!(shortForm ? r.u8(v) : r.u32(v)))
          return false;
        body_.u32s.findOrCreate(skey) = v;
        return true;
      }
      default:
        break;
    }
    bool ok = false;
    bool known = visitNodeKind(key, [&](auto tag) {
      using Tag = decltype(tag);
      ok = readPayload<Tag>(r, shortForm, [&]() -> typename Tag::value& { return slot<Tag>(skey); });
    });
    return known && ok;
  }

 private:
  template <class Tag>
  typename Tag::value& slot(uint32_t key) {
    using V = typename Tag::value;
    if (fresh_) {
      uint32_t h = (key * 0x9E3779B1u) >> 22;
      uint64_t bit = uint64_t(1) << (h & 63);
      uint64_t& word = seen_[h >> 6];
      if (!(word & bit)) {
        word |= bit;
        V& v = body_.addNode<Tag>(key);
        if (index_)
          index_->add(*body_.headFor(key));
        return v;
      }
      // Possibly seen: from now on the index knows every node.
      if (!index_)
        index_.emplace(body_);
    }
    if (Node* n = index_->find(key))
      return static_cast<ValueNode<V>*>(n)->value;
    V& v = body_.addNode<Tag>(key);
    index_->add(*body_.headFor(key));
    return v;
  }

  MessageBody& body_;
  bool fresh_;
  uint64_t seen_[16] = {};
  std::optional<NodeIndex> index_;
};

bytes& rawTailOf(MessageBody& b) {
  if (!b.rawTail) {
    void* raw = rt_alloc(sizeof(bytes));
    if (!raw)
      fatalStop(fatal_text::message);
    b.rawTail = ::new (raw) bytes();
  }
  return *b.rawTail;
}

}  // namespace

bool message::parse(unsigned char const* data, uint32_t length, ParseMode mode) {
  bool fresh = body_ == sharedEmpty() && length != 0;
  if (fresh) {
    // One block for the body, its nodes and its tables.
    body_ = MessageBody::createFor(planRoom(data, length, mode));
  } else {
    detach();
  }
  if (length == 0)
    return true;
  FlatReader r(data, length);
  MessageBody& b = *body_;
  bytes* tail = nullptr;
  uint32_t tailLength = 0;
  if (mode == ParseMode::KeepRawTail) {
    tail = &rawTailOf(b);
    tail->resize(length);
  }
  if (mode != ParseMode::NoMark) {
    uint32_t mark;
    if (!r.u16(mark) || mark != 0x324D)
      return false;
  }
  BodyFiller filler(b, fresh);
  while (r.left() >= 4) {
    uint32_t key;
    (void)r.u32(key);
    // Fields are stored through mutable references, so a body that parsed one is unshareable.
    b.unshareable = true;
    if (tail && (key & RAWTAIL_BIT)) {
      unsigned char const* start = r.here() - 4;
      if (!skipPayload(r, key))
        return false;
      uint32_t n = uint32_t(r.here() - start);
      std::memcpy(tail->data() + tailLength, start, n);
      tailLength += n;
    } else if (!filler.readField(r, key)) {
      return false;
    }
  }
  if (r.left() != 0)
    return false;
  if (tail) {
    tail->resize(tailLength);
  } else if (b.rawTail) {
    b.rawTail->~bytes();
    rt_free(b.rawTail);
    b.rawTail = nullptr;
  }
  return true;
}

}  // namespace ob
