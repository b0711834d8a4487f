// The writer of the flat "M2" form: mark, arrays (SYS_TO and SYS_FROM first), bools, u32 fields
// in slot order, then scalars. Every number is little-endian.
#include "message/Message.h"

#include <cstring>

#include "message/Warn.h"
#include "runtime/ByteOrder.h"

namespace ob {

namespace {

// Counts every byte it is asked to write but stores only what fits the buffer.
class FlatWriter {
 public:
  FlatWriter(unsigned char* buf, uint32_t capacity) : buf_(buf), capacity_(capacity) {}

  void put(void const* data, uint32_t n) {
    if (pos_ + uint64_t(n) <= capacity_ && n)
      std::memcpy(buf_ + pos_, data, n);
    pos_ += n;
  }
  void u8(uint32_t v) {
    unsigned char b = uint8_t(v);
    put(&b, 1);
  }
  void u16(uint32_t v) {
    unsigned char b[2];
    storeLe16(b, uint16_t(v));
    put(b, 2);
  }
  void u32(uint32_t v) {
    unsigned char b[4];
    storeLe32(b, v);
    put(b, 4);
  }
  void u64(uint64_t v) {
    unsigned char b[8];
    storeLe64(b, v);
    put(b, 8);
  }
  uint64_t pos() const { return pos_; }

 private:
  unsigned char* buf_;
  uint64_t capacity_;
  uint64_t pos_ = 0;
};

// Lengths and counts have 16 bits on the wire. A longer value (never sent: the messenger refuses
// records above MAX_MSG_LEN) is cut so that the output still parses instead of going out of step.
uint32_t clip16(uint32_t n) {
  return n > 0xFFFF ? 0xFFFF : n;
}

void putBytes16(FlatWriter& w, void const* data, uint32_t n) {
  n = clip16(n);
  w.u16(n);
  w.put(data, n);
}

void putShortOrLong(FlatWriter& w, uint32_t key, void const* data, uint32_t n) {
  if (n <= 0xFF) {
    w.u32(key | SHORT_BIT);
    w.u8(n);
    w.put(data, n);
  } else {
    w.u32(key);
    putBytes16(w, data, n);
  }
}

void writeArray(FlatWriter& w, Node const* node) {
  w.u32(node->key);
  visitNodeKind(node->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& v = static_cast<ValueNode<V> const*>(node)->value;
    if constexpr (Tag::kind & ARRAY_BIT) {
      uint32_t n = clip16(v.size());
      w.u16(n);
      for (uint32_t i = 0; i < n; ++i) {
        if constexpr (Tag::kind == KIND_BOOL_ARRAY)
          w.u8(v[i] ? 1 : 0);
        else if constexpr (Tag::kind == KIND_U32_ARRAY)
          w.u32(v[i]);
        else if constexpr (Tag::kind == KIND_U64_ARRAY)
          w.u64(v[i]);
        else if constexpr (Tag::kind == KIND_ADDR6_ARRAY)
          w.put(v[i].bytes(), 16);
        else
          putBytes16(w, v[i].data(), v[i].size());
      }
    }
  });
}

void writeScalar(FlatWriter& w, Node const* node) {
  visitNodeKind(node->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& v = static_cast<ValueNode<V> const*>(node)->value;
    if constexpr (Tag::kind == KIND_U64) {
      w.u32(node->key);
      w.u64(v);
    } else if constexpr (Tag::kind == KIND_ADDR6) {
      w.u32(node->key);
      w.put(v.bytes(), 16);
    } else if constexpr (!(Tag::kind & ARRAY_BIT)) {
      putShortOrLong(w, node->key, v.data(), v.size());
    }
  });
}

uint32_t arraySize(Node const* node) {
  uint32_t size = 6;
  visitNodeKind(node->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& v = static_cast<ValueNode<V> const*>(node)->value;
    if constexpr (Tag::kind == KIND_BOOL_ARRAY)
      size += v.size();
    else if constexpr (Tag::kind == KIND_U32_ARRAY)
      size += 4 * v.size();
    else if constexpr (Tag::kind == KIND_U64_ARRAY)
      size += 8 * v.size();
    else if constexpr (Tag::kind == KIND_ADDR6_ARRAY)
      size += 16 * v.size();
    else if constexpr (Tag::kind & ARRAY_BIT)
      for (auto const& e : v)
        size += e.size() + 2;
  });
  return size;
}

uint32_t scalarSize(Node const* node) {
  uint32_t size = 0;
  visitNodeKind(node->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& v = static_cast<ValueNode<V> const*>(node)->value;
    if constexpr (Tag::kind == KIND_U64)
      size = 12;
    else if constexpr (Tag::kind == KIND_ADDR6)
      size = 20;
    else if constexpr (!(Tag::kind & ARRAY_BIT))
      size = v.size() + 6;
  });
  return size;
}

}  // namespace

uint32_t message::flattenedSize() const {
  MessageBody const& b = *body_;
  uint32_t size = 2 + 4 * b.boolCount() + 8 * b.u32s.count();
  for (Node const* n = b.scalars; n; n = n->next)
    size += scalarSize(n);
  for (Node const* n = b.arrays; n; n = n->next)
    size += arraySize(n);
  return size;
}

void message::flattenInto(unsigned char* buf, uint32_t& length) const {
  FlatWriter w(buf, length);
  // The paths lead the arrays, SYS_TO first. This reorders the list in place, also in a shared
  // body: no field changes, only the order the next writer sees.
  body_->moveToFront(storageKey(KIND_U32_ARRAY, SYS_FROM));
  body_->moveToFront(storageKey(KIND_U32_ARRAY, SYS_TO));
  MessageBody const& b = *body_;
  w.u8('M');
  w.u8('2');
  for (Node const* n = b.arrays; n; n = n->next)
    writeArray(w, n);
  if (b.boolTable) {
    for (auto const& e : *b.boolTable)
      if (FieldTable::isLive(e.key))
        w.u32(e.key | ((e.value & 0xFF) ? SHORT_BIT : 0));
  } else if (b.inlineBoolKey != MessageBody::NO_BOOL) {
    w.u32(b.inlineBoolKey | (b.inlineBoolValue ? SHORT_BIT : 0));
  }
  for (auto const& e : b.u32s) {
    if (!FieldTable::isLive(e.key))
      continue;
    if (e.value <= 0xFF) {
      w.u32(e.key | SHORT_BIT);
      w.u8(e.value);
    } else {
      w.u32(e.key);
      w.u32(e.value);
    }
  }
  for (Node const* n = b.scalars; n; n = n->next)
    writeScalar(w, n);
  if (w.pos() > length)
    warn("WARNING: too small buffer for flatten");
  length = uint32_t(w.pos());
}

bytes message::flatten() const {
  uint32_t size = flattenedSize();
  bytes out(size);
  uint32_t length = size;
  flattenInto(out.data(), length);
  out.resize(length);
  return out;
}

}  // namespace ob
