// The reader of the flat "M2" form. Every length and count is checked against the end of the
// input before it is used, so a damaged record can fail but never reads outside it.
#include "message/Message.h"

#include <cstring>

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
    v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8;
    p_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (left() < 4)
      return false;
    v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool u64(uint64_t& v) {
    uint32_t lo, hi;
    if (left() < 8)
      return false;
    u32(lo);
    u32(hi);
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

// The payload's extent of a key, for fields copied unparsed into the raw tail.
bool skipPayload(FlatReader& r, uint32_t key) {
  bool shortForm = (key & SHORT_BIT) != 0;
  uint32_t n = 0;
  switch (kindOf(key)) {
    case KIND_BOOL:
      return true;
    case KIND_U32:
      return r.skip(shortForm ? 1 : 4);
    case KIND_U64:
      return r.skip(8);
    case KIND_ADDR6:
      return r.skip(16);
    case KIND_STRING:
    case KIND_MESSAGE:
    case KIND_RAW:
      return (shortForm ? r.u8(n) : r.u16(n)) && r.skip(n);
    case KIND_BOOL_ARRAY:
      return r.u16(n) && r.skip(n);
    case KIND_U32_ARRAY:
      return r.u16(n) && r.skip(4 * n);
    case KIND_U64_ARRAY:
      return r.u16(n) && r.skip(8 * n);
    case KIND_ADDR6_ARRAY:
      return r.u16(n) && r.skip(16 * n);
    case KIND_STRING_ARRAY:
    case KIND_MESSAGE_ARRAY:
    case KIND_RAW_ARRAY: {
      if (!r.u16(n))
        return false;
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t len;
        if (!r.u16(len) || !r.skip(len))
          return false;
      }
      return true;
    }
    default:
      return false;
  }
}

template <class V>
void assignBytes(V& out, unsigned char const* data, uint32_t n) {
  out.assign(reinterpret_cast<typename V::value_type const*>(data),
             reinterpret_cast<typename V::value_type const*>(data) + n);
}

}  // namespace

bool message::parse(unsigned char const* data, uint32_t length, int mode) {
  detach();
  if (length == 0)
    return true;
  FlatReader r(data, length);
  bytes* tail = nullptr;
  uint32_t tailLength = 0;
  if (mode == 1) {
    if (!body_->rawTail) {
      void* raw = rt_alloc(sizeof(bytes));
      if (!raw)
        fatalStop("ob::message out of memory");
      body_->rawTail = ::new (raw) bytes();
    }
    tail = body_->rawTail;
    tail->resize(length);
  }
  if (mode != 2) {
    uint32_t mark;
    if (!r.u16(mark) || mark != 0x324D)
      return false;
  }
  MessageBody& b = *body_;
  for (;;) {
    if (r.left() < 4) {
      if (r.left() != 0)
        return false;
      break;
    }
    uint32_t key;
    r.u32(key);
    // Fields are stored through mutable references, so a body that parsed one is unshareable.
    b.unshareable = true;
    if (mode == 1 && (key & RAWTAIL_BIT)) {
      unsigned char const* start = r.here() - 4;
      if (!skipPayload(r, key))
        return false;
      uint32_t n = uint32_t(r.here() - start);
      std::memcpy(tail->data() + tailLength, start, n);
      tailLength += n;
      continue;
    }
    bool shortForm = (key & SHORT_BIT) != 0;
    uint32_t skey = key & ~(SHORT_BIT | RAWTAIL_BIT);
    uint32_t n = 0;
    unsigned char const* p = nullptr;
    switch (kindOf(key)) {
      case KIND_BOOL:
        b.setBool(skey, shortForm);
        break;
      case KIND_U32: {
        uint32_t v;
        if (!(shortForm ? r.u8(v) : r.u32(v)))
          return false;
        b.u32s.findOrCreate(skey) = v;
        break;
      }
      case KIND_U64: {
        uint64_t v;
        if (!r.u64(v))
          return false;
        b.findOrCreate<U64>(skey) = v;
        break;
      }
      case KIND_ADDR6: {
        addr6 a;
        if (!r.addr(a))
          return false;
        b.findOrCreate<Addr6>(skey) = a;
        break;
      }
      case KIND_STRING:
        if (!r.sized(shortForm, p, n))
          return false;
        b.findOrCreate<String>(skey).assign(reinterpret_cast<char const*>(p), n);
        break;
      case KIND_MESSAGE:
        if (!r.sized(shortForm, p, n))
          return false;
        assignBytes(b.findOrCreate<Message>(skey), p, n);
        break;
      case KIND_RAW:
        if (!r.sized(shortForm, p, n))
          return false;
        assignBytes(b.findOrCreate<Raw>(skey), p, n);
        break;
      case KIND_BOOL_ARRAY: {
        if (!r.u16(n) || r.left() < n)
          return false;
        auto& v = b.findOrCreate<BoolArray>(skey);
        v.clear();
        v.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t e;
          r.u8(e);
          v.push_back(e != 0);
        }
        break;
      }
      case KIND_U32_ARRAY: {
        if (!r.u16(n) || r.left() / 4 < n)
          return false;
        auto& v = b.findOrCreate<U32Array>(skey);
        v.clear();
        v.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t e;
          r.u32(e);
          v.push_back(e);
        }
        break;
      }
      case KIND_U64_ARRAY: {
        if (!r.u16(n) || r.left() / 8 < n)
          return false;
        auto& v = b.findOrCreate<U64Array>(skey);
        v.clear();
        v.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
          uint64_t e;
          r.u64(e);
          v.push_back(e);
        }
        break;
      }
      case KIND_ADDR6_ARRAY: {
        if (!r.u16(n) || r.left() / 16 < n)
          return false;
        auto& v = b.findOrCreate<Addr6Array>(skey);
        v.clear();
        v.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
          addr6 e;
          r.addr(e);
          v.push_back(e);
        }
        break;
      }
      case KIND_STRING_ARRAY:
      case KIND_MESSAGE_ARRAY:
      case KIND_RAW_ARRAY: {
        if (!r.u16(n) || r.left() / 2 < n)
          return false;
        bool ok = true;
        auto fill = [&](auto& v, auto make) {
          v.clear();
          v.reserve(n);
          for (uint32_t i = 0; i < n && ok; ++i) {
            unsigned char const* e;
            uint32_t len;
            ok = r.sized(false, e, len);
            if (ok)
              v.push_back(make(e, len));
          }
        };
        if (kindOf(key) == KIND_STRING_ARRAY)
          fill(b.findOrCreate<StringArray>(skey), [](unsigned char const* e, uint32_t len) {
            return string(reinterpret_cast<char const*>(e), len);
          });
        else
          fill(kindOf(key) == KIND_MESSAGE_ARRAY ? b.findOrCreate<MessageArray>(skey)
                                                 : b.findOrCreate<RawArray>(skey),
               [](unsigned char const* e, uint32_t len) { return bytes(e, e + len); });
        if (!ok)
          return false;
        break;
      }
      default:
        return false;
    }
  }
  if (mode == 1) {
    tail->resize(tailLength);
  } else if (b.rawTail) {
    b.rawTail->~bytes();
    rt_free(b.rawTail);
    b.rawTail = nullptr;
  }
  return true;
}

}  // namespace ob
