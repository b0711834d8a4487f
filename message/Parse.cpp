// The reader of the flat "M2" form. Every length and count is checked against the end of the
// input before it is used, so a damaged record can fail but never reads outside it. Payloads are
// read through the kind table of MessageBody.h: one reader per element type, one per shape.
#include <array>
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
      if constexpr (isSized<E>) {
        // Checked first, then copied straight into a new last element.
        unsigned char const* p;
        uint32_t len;
        if (!r.sized(false, p, len))
          return false;
        assignSpan(v.emplace_back(), p, len);
      } else {
        E e{};
        if (!readValue(r, false, e))
          return false;
        v.push_back(e);
      }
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

// How the extent of a payload follows from its key, per kind (the key's top five bits): the
// raw tail and the room plan step over payloads with this table instead of a reader per type.
enum class Extent : uint8_t { Unknown, None, U32, Fixed, Sized, FixedArray, SizedArray };
struct KindExtent {
  Extent extent = Extent::Unknown;
  uint8_t size = 0;   // Fixed: the payload; FixedArray: one element
  uint16_t room = 0;  // bytes of room a node of the kind takes
};

template <class Tag>
constexpr KindExtent extentOf() {
  using V = typename Tag::value;
  if constexpr (Tag::kind & ARRAY_BIT) {
    using E = typename V::value_type;
    if constexpr (isSized<E>)
      return {Extent::SizedArray, 0, roomSize<V>};
    else
      return {Extent::FixedArray, uint8_t(minWireSize<E>), roomSize<V>};
  } else if constexpr (isSized<V>) {
    return {Extent::Sized, 0, roomSize<V>};
  } else {
    return {Extent::Fixed, uint8_t(minWireSize<V>), roomSize<V>};
  }
}

constexpr auto kindExtents = [] {
  std::array<KindExtent, 32> t{};
  t[KIND_BOOL >> 27] = {Extent::None, 0, 0};
  t[KIND_U32 >> 27] = {Extent::U32, 0, 0};
  t[KIND_U64 >> 27] = extentOf<U64>();
  t[KIND_ADDR6 >> 27] = extentOf<Addr6>();
  t[KIND_STRING >> 27] = extentOf<String>();
  t[KIND_MESSAGE >> 27] = extentOf<Message>();
  t[KIND_RAW >> 27] = extentOf<Raw>();
  t[KIND_BOOL_ARRAY >> 27] = extentOf<BoolArray>();
  t[KIND_U32_ARRAY >> 27] = extentOf<U32Array>();
  t[KIND_U64_ARRAY >> 27] = extentOf<U64Array>();
  t[KIND_ADDR6_ARRAY >> 27] = extentOf<Addr6Array>();
  t[KIND_STRING_ARRAY >> 27] = extentOf<StringArray>();
  t[KIND_MESSAGE_ARRAY >> 27] = extentOf<MessageArray>();
  t[KIND_RAW_ARRAY >> 27] = extentOf<RawArray>();
  return t;
}();

// The extent of a payload without storing it (raw-tail fields, the room plan); false for a
// payload that runs past the end or a kind not in the table.
inline bool skipPayload(FlatReader& r, KindExtent const& k, uint32_t key) {
  bool shortForm = (key & SHORT_BIT) != 0;
  uint32_t n;
  switch (k.extent) {
    case Extent::None:
      return true;
    case Extent::U32:
      return r.skip(shortForm ? 1 : 4);
    case Extent::Fixed:
      return r.skip(k.size);
    case Extent::Sized:
      return (shortForm ? r.u8(n) : r.u16(n)) && r.skip(n);
    case Extent::FixedArray:
      return r.u16(n) && r.skip(n * k.size);
    case Extent::SizedArray: {
      if (!r.u16(n))
        return false;
      uint32_t len;
      for (uint32_t i = 0; i < n; ++i)
        if (!r.u16(len) || !r.skip(len))
          return false;
      return true;
    }
    case Extent::Unknown:
      break;
  }
  return false;
}
bool skipPayload(FlatReader& r, uint32_t key) {
  return skipPayload(r, kindExtents[key >> 27], key);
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
    KindExtent const& k = kindExtents[key >> 27];
    plan.u32s += k.extent == Extent::U32;
    plan.bools += k.extent == Extent::None;
    plan.nodes += k.room;
    if (!skipPayload(r, k, key))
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
      uint32_t h = (key * 0x9E3779B1u) >> 23;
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
  // 512 bits: a record of a few dozen nodes rarely sees a false "maybe seen", and clearing it
  // takes a few vector stores where a larger one took a string instruction.
  uint64_t seen_[8] = {};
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
  // Fields are stored through mutable references, so a body that parsed one is unshareable.
  if (r.left() >= 4)
    b.unshareable = true;
  while (r.left() >= 4) {
    uint32_t key;
    (void)r.u32(key);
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
