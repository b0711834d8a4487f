// The ten message codecs and the null codec of QenField.h.
#include "common/object/QenField.h"

#include <type_traits>

#include "runtime/Addr6.h"

namespace {

template <class V>
uint64_t bytesOfValue(V const&) {
  return sizeof(V);
}
uint64_t bytesOfValue(string const& text) {
  return text.size();
}
uint64_t bytesOfValue(ob::bytes const& block) {
  return block.size();
}
template <class E>
uint64_t bytesOfValue(vector<E> const& list) {
  if constexpr (std::is_same_v<E, string> || std::is_same_v<E, ob::bytes>) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < list.size(); ++i)
      sum += list[i].size();
    return sum;
  } else {
    return uint64_t(list.size()) * sizeof(E);
  }
}

template <class Tag>
class QenField final : public RefCountedAs<IQenField> {
 public:
  explicit QenField(uint32_t id) : id_(id) {}
  bool read(ob::message const& msg, void* member) const override {
    if constexpr (Tag::kind == ob::KIND_STRING) {
      // Copying an empty text would give the member a block of its own; most texts of an object
      // are empty, so they are emptied instead.
      if (!msg.has<Tag>(id_))
        return false;
      string const& text = msg.get<Tag>(id_);
      string& to = *static_cast<string*>(member);
      if (text.empty())
        to.clear();
      else
        to = text;
      return true;
    } else {
      return msg.tryGet<Tag>(id_, *static_cast<typename Tag::value*>(member));
    }
  }
  bool readNode(ob::message const& msg, ob::Node const* node, void* member) const override {
    using V = typename Tag::value;
    if constexpr (Tag::kind == ob::KIND_U32) {
      return read(msg, member);
    } else {
      V const& value = static_cast<ob::ValueNode<V> const*>(node)->value;
      V& to = *static_cast<V*>(member);
      if constexpr (Tag::kind == ob::KIND_STRING) {
        // As in read: an empty text empties the member rather than giving it a block.
        if (value.empty()) {
          to.clear();
          return true;
        }
      }
      to = value;
      return true;
    }
  }
  bool take(ob::message& msg, void* member) const override {
    using V = typename Tag::value;
    if constexpr (Tag::kind == ob::KIND_U32) {
      return read(msg, member);
    } else {
      // Values in the message's lists change places, so that decoding costs no copy of the bytes.
      return msg.exchange<Tag>(id_, *static_cast<V*>(member));
    }
  }
  bool takeNode(ob::message& msg, ob::Node const* node, void* member) const override {
    using V = typename Tag::value;
    if constexpr (Tag::kind == ob::KIND_U32 || !requires(V & v) { v.swap(v); }) {
      return readNode(msg, node, member);
    } else {
      // As exchange: the node changes places with the member only while no other handle shares
      // the body; the body is the taker's, so its node may change.
      if (msg.body().refs != 1)
        return readNode(msg, node, member);
      const_cast<V&>(static_cast<ob::ValueNode<V> const*>(node)->value).swap(*static_cast<V*>(member));
      return true;
    }
  }
  bool plainU32() const override { return Tag::kind == ob::KIND_U32; }
  // A field id of 0 is still looked for in the message, which a codec without one never is.
  bool memberOnly() const override { return id_ != 0; }
  void write(ob::message& msg, void const* member) const override {
    msg.set<Tag>(id_, *static_cast<typename Tag::value const*>(member));
  }
  void add(ob::message& msg, void const* member) const override {
    msg.add<Tag>(id_, *static_cast<typename Tag::value const*>(member));
  }
  uint64_t valueBytes(void const* member) const override {
    return bytesOfValue(*static_cast<typename Tag::value const*>(member));
  }
  bool sizeVaries() const override {
    return Tag::kind == ob::KIND_STRING || Tag::kind == ob::KIND_MESSAGE || Tag::kind == ob::KIND_RAW ||
           ob::isArrayKind(Tag::kind);
  }
  uint32_t fieldId() const override { return id_; }
  ob::Kind kind() const override { return Tag::kind; }

 private:
  uint32_t id_;
};

// bool members are one byte wide and may hold any non-zero byte as true; message bools are packed
// bits, so the value goes through a local.
class BoolQenField final : public RefCountedAs<IQenField> {
 public:
  explicit BoolQenField(uint32_t id) : id_(id) {}
  bool read(ob::message const& msg, void* member) const override {
    bool b;
    if (!msg.tryGet<ob::Bool>(id_, b))
      return false;
    *static_cast<bool*>(member) = b;
    return true;
  }
  void write(ob::message& msg, void const* member) const override {
    msg.set<ob::Bool>(id_, *static_cast<uint8_t const*>(member) != 0);
  }
  bool plainBool() const override { return true; }
  uint64_t valueBytes(void const*) const override { return 1; }
  bool memberOnly() const override { return id_ != 0; }
  uint32_t fieldId() const override { return id_; }
  ob::Kind kind() const override { return ob::KIND_BOOL; }

 private:
  uint32_t id_;
};

class NullQenField final : public RefCountedAs<IQenField> {
 public:
  bool read(ob::message const&, void*) const override { return false; }
  void write(ob::message&, void const*) const override {}
  bool memberOnly() const override { return true; }
  uint32_t fieldId() const override { return 0; }
  ob::Kind kind() const override { return ob::KIND_BOOL; }
};

}  // namespace

IQenField* newQenField(QenKind kind, uint32_t fieldId) {
  switch (kind) {
    case QenKind::none:
      return new NullQenField;
    case QenKind::boolean:
      return new BoolQenField(fieldId);
    case QenKind::u32:
    case QenKind::ipv4:
      return new QenField<ob::U32>(fieldId);
    case QenKind::u64:
      return new QenField<ob::U64>(fieldId);
    case QenKind::text:
      return new QenField<ob::String>(fieldId);
    case QenKind::ipv6:
      return new QenField<ob::Addr6>(fieldId);
    case QenKind::raw:
      return new QenField<ob::Raw>(fieldId);
    case QenKind::u32List:
    case QenKind::ipv4List:
      return new QenField<ob::U32Array>(fieldId);
    case QenKind::textList:
      return new QenField<ob::StringArray>(fieldId);
  }
  return new NullQenField;
}

IQenField* newNullQenField() {
  return new NullQenField;
}
