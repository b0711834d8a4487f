// The reader of the flat "M2" form. Every length and count is checked against the end of the
// input before it is used, so a damaged record can fail but never reads outside it. Payloads are
// read through the kind table of MessageBody.h: one reader per element type, one per shape.
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

#include "message/FlatReader.h"
#include "message/Message.h"
#include "message/NodeIndex.h"
#include "runtime/ByteOrder.h"

namespace ob {

namespace {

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

template <class R>
bool readValue(R& r, bool, bool& v) {
  uint32_t b;
  if (!r.u8(b))
    return false;
  v = b != 0;
  return true;
}
template <class R>
bool readValue(R& r, bool, uint32_t& v) {
  return r.u32(v);
}
template <class R>
bool readValue(R& r, bool, uint64_t& v) {
  return r.u64(v);
}
template <class R>
bool readValue(R& r, bool, addr6& v) {
  return r.addr(v);
}
void assignSpan(string& v, unsigned char const* p, uint32_t n) {
  // Most texts of an object are empty; assigning nothing would still give the text a block.
  if (n == 0)
    v.clear();
  else if (v.isShared())
    // A fresh field or list element (the usual case): made in place at its exact size, without
    // the checks an assignment into a live text needs. The shared empty block owns nothing.
    ::new (static_cast<void*>(&v)) string(reinterpret_cast<char const*>(p), n);
  else
    v.assign(reinterpret_cast<char const*>(p), n);
}
void assignSpan(bytes& v, unsigned char const* p, uint32_t n) {
  // A fresh value has no block: made in place at its size, without an assignment's overlap test
  // and growth step. An empty value stays without a block either way.
  if (!v.data())
    ::new (static_cast<void*>(&v)) bytes(p, p + n);
  else
    v.assign(p, p + n);
}
template <class V>
inline constexpr bool isSized = std::is_same_v<V, string> || std::is_same_v<V, bytes>;

template <class R, class V>
requires isSized<V>
bool readValue(R& r, bool shortForm, V& v) {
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
template <class Tag, class R, class Slot>
bool readPayload(R& r, bool shortForm, Slot&& slot) {
  using V = typename Tag::value;
  if constexpr (Tag::kind & ARRAY_BIT) {
    using E = typename V::value_type;
    uint32_t n;
    if (!r.u16(n) || !r.holds(n, minWireSize<E>))
      return false;
    V& v = slot();
    // A fresh list (the usual case) has nothing to clear: no call for it.
    if (!v.empty())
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
  uint8_t size = 0;       // Fixed: the payload; FixedArray: one element
  uint16_t room = 0;      // bytes of room a node of the kind takes
  uint8_t shortSize = 0;  // None, U32, Fixed: the payload of the short form
  // What a field of the kind adds to the plan's table counts: u32 fields in the low half, bools
  // in the high half (one add per field; neither count can pass 2^30 for a 32-bit length).
  uint64_t tally = 0;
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
    return {Extent::Fixed, uint8_t(minWireSize<V>), roomSize<V>, uint8_t(minWireSize<V>)};
  }
}

constexpr auto kindExtents = [] {
  std::array<KindExtent, 32> t{};
  t[KIND_BOOL >> 27] = {Extent::None, 0, 0, 0, uint64_t(1) << 32};
  t[KIND_U32 >> 27] = {Extent::U32, 4, 0, 1, 1};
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
template <class R>
inline bool skipPayload(R& r, KindExtent const& k, uint32_t key) {
  bool shortForm = (key & SHORT_BIT) != 0;
  uint32_t n;
  // The payloads without a length (bools, u32 and fixed scalars) in one step, before the switch.
  if (uint8_t(uint8_t(k.extent) - uint8_t(Extent::None)) <= uint8_t(Extent::Fixed) - uint8_t(Extent::None))
    return r.skip(shortForm ? k.shortSize : k.size);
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
template <class R>
bool skipPayload(R& r, uint32_t key) {
  return skipPayload(r, kindExtents[key >> 27], key);
}

struct Plan {
  RoomPlan room;
  // Every field's extent lay inside the input and the last one ended where the input ends (the
  // mark, when there is one, included): a second pass cannot run past the end.
  bool whole = false;
};

// The room a fresh body needs for the fields of a flat form. A key given twice is counted twice;
// the count stops at the first fault (the parse stops there too).
Plan planRoom(unsigned char const* data, uint32_t length, ParseMode mode) {
  Plan plan;
  CheckedReader r(data, length);
  if (mode != ParseMode::NoMark && !r.skip(2))
    return plan;
  uint64_t tally = 0;
  bool whole = true;
  while (r.left() >= 4) {
    uint32_t key;
    (void)r.u32(key);
    KindExtent const& k = kindExtents[key >> 27];
    tally += k.tally;
    plan.room.nodes += k.room;
    if (!skipPayload(r, k, key)) {
      whole = false;
      break;
    }
  }
  plan.room.u32s = uint32_t(tally);
  plan.room.bools = uint32_t(tally >> 32);
  plan.whole = whole && r.left() == 0;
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

  template <class R>
  [[nodiscard]] bool readField(R& r, uint32_t key) {
    bool shortForm = (key & SHORT_BIT) != 0;
    // Only bit 24 is a flag of the flat form here; bit 25 stays part of the key.
    uint32_t skey = key & ~SHORT_BIT;
    bool ok = false;
    // One dispatch on the kind for every field, tables included.
    bool known = visitNodeKind<true>(key, [&](auto tag) {
      using Tag = decltype(tag);
      if constexpr (std::is_same_v<Tag, Bool>) {
        // A body planned for two or more bools has its table already.
        if (body_.boolTable)
          body_.boolTable->findOrCreate(skey) = shortForm;
        else
          body_.setBool(skey, shortForm);
        ok = true;
      } else if constexpr (std::is_same_v<Tag, U32>) {
        uint32_t v;
        ok = shortForm ? r.u8(v) : r.u32(v);
        if (ok)
          body_.u32s.findOrCreate(skey) = v;
      } else {
        ok = readPayload<Tag>(r, shortForm, [&]() -> typename Tag::value& { return slot<Tag>(skey); });
      }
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

// ---- records of a repeated shape --------------------------------------------------------------

// What reading the last record on this thread's general path gave: its keys in wire order, the
// room they took and where its table fields landed. Records of one type share one shape, and the
// room, the table layouts and the node order follow from the key sequence alone; so the next
// record whose keys match is read without a plan, without the test for repeated keys (these are
// distinct) and without probing the tables, into the body the general path would make. Only
// records whose tables stay within their first arrays are kept.
struct RecordShape {
  static constexpr uint32_t MAX_FIELDS = 32;
  // Records matched in a row before one is read without the walk that checks it first: a
  // record of another shape found only while reading costs the values read before the
  // difference, so that is risked only within a run of records of one shape.
  static constexpr uint32_t TRUST_AFTER = 2;
  uint32_t fields = 0;  // 0: nothing kept
  uint32_t matched = 0;
  bool trusted = false;
  RoomPlan room;
  uint32_t keys[MAX_FIELDS] = {};  // storage keys (the short bit is a value, not part of them)
  uint8_t slots[MAX_FIELDS] = {};  // a bool's or u32's slot in its table
  FieldTable::Entry u32Layout[FieldTable::INITIAL_CAPACITY] = {};
  FieldTable::Entry boolLayout[FieldTable::INITIAL_CAPACITY] = {};
};
thread_local RecordShape lastShape;

uint8_t slotOf(FieldTable const& t, uint32_t key) {
  auto const* at = reinterpret_cast<char const*>(t.find(key)) - offsetof(FieldTable::Entry, value);
  return uint8_t(reinterpret_cast<FieldTable::Entry const*>(at) - t.begin());
}

// Keeps the shape of a record the general path has just read whole into a fresh body.
void keepShape(MessageBody const& b, RoomPlan const& room, unsigned char const* data, uint32_t length,
               ParseMode mode) {
  RecordShape& s = lastShape;
  s.fields = 0;
  constexpr uint32_t firstArray = FieldTable::INITIAL_CAPACITY / 2;
  if (room.u32s > firstArray || room.bools > firstArray || b.rawTail)
    return;
  CheckedReader r(data, length);
  if (mode != ParseMode::NoMark)
    (void)r.skip(2);
  uint32_t n = 0;
  while (r.left() >= 4) {
    uint32_t key;
    (void)r.u32(key);
    if (n == RecordShape::MAX_FIELDS || !skipPayload(r, key))
      return;
    uint32_t skey = key & ~SHORT_BIT;
    s.keys[n] = skey;
    if (kindOf(skey) == KIND_U32)
      s.slots[n] = slotOf(b.u32s, skey);
    else if (kindOf(skey) == KIND_BOOL && b.boolTable)
      s.slots[n] = slotOf(*b.boolTable, skey);
    ++n;
  }
  // Each repeated key leaves one field fewer than the record gives.
  if (n == 0 || b.fieldCount() != n)
    return;
  if (room.u32s)
    std::memcpy(s.u32Layout, b.u32s.begin(), sizeof s.u32Layout);
  if (b.boolTable)
    std::memcpy(s.boolLayout, b.boolTable->begin(), sizeof s.boolLayout);
  s.room = room;
  s.fields = n;
  s.matched = 0;
  s.trusted = false;
}

// Whether the record holds exactly the kept shape's keys, in order, every payload inside the
// input and nothing after the last: what the plan checks, in one tight walk over raw positions
// (this decides, before anything is made, whether the shorter way may be taken).
bool matchesShape(RecordShape const& s, unsigned char const* p, uint32_t length, ParseMode mode) {
  unsigned char const* const end = p + length;
  if (mode != ParseMode::NoMark) {
    if (length < 2 || loadLe16(p) != 0x324D)
      return false;
    p += 2;
  }
  for (uint32_t i = 0; i < s.fields; ++i) {
    if (end - p < 4)
      return false;
    uint32_t key = loadLe32(p);
    p += 4;
    if ((key & ~SHORT_BIT) != s.keys[i])
      return false;
    KindExtent const& k = kindExtents[key >> 27];
    bool shortForm = (key & SHORT_BIT) != 0;
    size_t left = size_t(end - p);
    size_t n;
    switch (k.extent) {
      case Extent::None:
      case Extent::U32:
      case Extent::Fixed:
        n = shortForm ? k.shortSize : k.size;
        break;
      case Extent::Sized:
        if (left < (shortForm ? 1u : 2u))
          return false;
        n = shortForm ? 1 + size_t(p[0]) : 2 + size_t(loadLe16(p));
        break;
      case Extent::FixedArray:
        if (left < 2)
          return false;
        n = 2 + size_t(loadLe16(p)) * k.size;
        break;
      case Extent::SizedArray: {
        if (left < 2)
          return false;
        uint32_t count = loadLe16(p);
        n = 2;
        for (uint32_t e = 0; e < count; ++e) {
          if (left - n < 2)
            return false;
          n += 2 + size_t(loadLe16(p + n));
          if (n > left)
            return false;
        }
        break;
      }
      default:
        return false;
    }
    if (n > left)
      return false;
    p += n;
  }
  return p == end;
}

// Reads a record with the kept shape's keys into a fresh body: the same block, nodes, node order
// and table layouts as the general path. Unchecked (Checked = false) only for a record
// matchesShape has accepted; checked, it tests each key and extent as it goes and answers null,
// nothing made or kept, for a record of another shape or a damaged one.
template <bool Checked>
[[gnu::flatten]] MessageBody* readLikeShape(RecordShape const& s, unsigned char const* data, uint32_t length,
                                            ParseMode mode) {
  FlatReader<Checked> r(data, length);
  if (mode != ParseMode::NoMark)
    (void)r.skip(2);
  if constexpr (Checked) {
    // The mark and the first key before anything is made: a record of another type ends here.
    if (mode != ParseMode::NoMark && (length < 2 || loadLe16(data) != 0x324D))
      return nullptr;
    if (r.left() < 4 || (loadLe32(r.here()) & ~SHORT_BIT) != s.keys[0])
      return nullptr;
  }
  MessageBody::Layouts layouts;
  layouts.u32s = s.u32Layout;
  layouts.bools = s.boolLayout;
  MessageBody* b = MessageBody::createFor(s.room, layouts);
  b->unshareable = true;
  bool ok = true;
  for (uint32_t i = 0; i < s.fields && ok; ++i) {
    uint32_t key;
    uint32_t skey = s.keys[i];
    if (!r.u32(key) || (Checked && (key & ~SHORT_BIT) != skey))
      break;
    bool shortForm = (key & SHORT_BIT) != 0;
    visitNodeKind<true>(skey, [&](auto tag) {
      using Tag = decltype(tag);
      if constexpr (std::is_same_v<Tag, Bool>) {
        if (layouts.boolSlots) {
          layouts.boolSlots[s.slots[i]].value = shortForm;
        } else {
          b->inlineBoolKey = skey;
          b->inlineBoolValue = shortForm;
        }
      } else if constexpr (std::is_same_v<Tag, U32>) {
        uint32_t v = 0;
        ok = shortForm ? r.u8(v) : r.u32(v);
        layouts.u32Slots[s.slots[i]].value = v;
      } else {
        ok = readPayload<Tag>(r, shortForm, [&]() -> typename Tag::value& { return b->addNode<Tag>(skey); });
      }
    });
    if (!ok)
      break;
    if (i + 1 == s.fields && r.left() == 0)
      return b;
  }
  if constexpr (!Checked)
    return b;
  b->destroy();
  return nullptr;
}

}  // namespace

namespace {

// The second pass: every field into the body. Unchecked (R = FlatReader<false>) only over input
// the plan found whole; the raw tail's test out of the field loop unless it is kept.
template <class R, bool KeepTail>
[[gnu::flatten]] bool fillBody(MessageBody& b, bool fresh, unsigned char const* data, uint32_t length,
                               ParseMode mode) {
  R r(data, length);
  bytes* tail = nullptr;
  uint32_t tailLength = 0;
  if constexpr (KeepTail) {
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
    if (KeepTail && (key & RAWTAIL_BIT)) {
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
  if constexpr (KeepTail) {
    tail->resize(tailLength);
  } else if (b.rawTail) {
    b.rawTail->~bytes();
    rt_free(b.rawTail);
    b.rawTail = nullptr;
  }
  return true;
}

template <class R>
bool fillBody(MessageBody& b, bool fresh, unsigned char const* data, uint32_t length, ParseMode mode) {
  if (mode == ParseMode::KeepRawTail)
    return fillBody<R, true>(b, fresh, data, length, mode);
  return fillBody<R, false>(b, fresh, data, length, mode);
}

}  // namespace

bool message::parse(unsigned char const* data, uint32_t length, ParseMode mode) {
  bool fresh = body_ == sharedEmpty() && length != 0;
  if (!fresh) {
    detach();
    return length == 0 || fillBody<CheckedReader>(*body_, false, data, length, mode);
  }
  RecordShape& shape = lastShape;
  bool keepsTail = mode == ParseMode::KeepRawTail;
  if (!keepsTail && shape.fields) {
    if (shape.trusted) {
      if (MessageBody* b = readLikeShape<true>(shape, data, length, mode)) {
        body_ = b;
        return true;
      }
      // Another shape (what the checked reading made is gone again) or a damaged record: check
      // first from now on, so that a stream of mixed shapes wastes nothing.
      shape.trusted = false;
      shape.matched = 0;
    } else if (matchesShape(shape, data, length, mode)) {
      body_ = readLikeShape<false>(shape, data, length, mode);
      shape.trusted = ++shape.matched >= RecordShape::TRUST_AFTER;
      return true;
    }
  }
  // One block for the body, its nodes and its tables.
  Plan plan = planRoom(data, length, mode);
  body_ = MessageBody::createFor(plan.room);
  if (!plan.whole)
    return fillBody<CheckedReader>(*body_, true, data, length, mode);
  bool ok = fillBody<FlatReader<false>>(*body_, true, data, length, mode);
  if (ok && !keepsTail)
    keepShape(*body_, plan.room, data, length, mode);
  return ok;
}

}  // namespace ob
