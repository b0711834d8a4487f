// Building descriptors and the field-wise operations over an object: messages, masks, dumps.
#include "common/object/ObjectInterface.h"

#include <cstdio>

#include "base/Assert.h"
#include "base/BaseContext.h"
#include "base/Debug.h"
#include "common/object/DefaultConvertors.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"

string stripSpaces(string const& text) {
  string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ')
      out.push_back(c);
  return out;
}

int& dumpDepth() {
  static int depthWithoutContext = 0;
  return base ? base->dumpDepth : depthWithoutContext;
}

ObjectInterface::ObjectInterface(Factory factory, ObjectInterface* base, uint32_t typeId,
                                 char const* typeName)
    : factory(factory), typeId(typeId), base(base) {
  if (!factory)
    return;
  prototype = factory();
  if (typeName)
    this->typeName = typeName;
  strippedTypeName = stripSpaces(this->typeName);
  if (base) {
    properties = base->properties;
    rules = base->rules;
  }
  if (this->typeName.empty())
    return;
  TypeRegistry::instance().registerType(this);
}

ObjectInterface::~ObjectInterface() = default;

ObjectProperty* ObjectInterface::add(char const* name, MemberAccess access, IQenField* codec,
                                     uint32_t typeCode, IConvertor* convertor, uint32_t flags) {
  ref_ptr<ObjectProperty> p = new ObjectProperty(this, typeCode, name, access, flags);
  p->codec = codec ? codec : newNullQenField();
  if (!isValueCode(typeCode))
    assertFailed("0", __PRETTY_FUNCTION__, "base/object", 325);
  p->convertor = convertor ? convertor : defaultConvertor(typeCode);
  properties.push_back(p);
  return p.get();
}

void ObjectInterface::setTypeName(string const& name) {
  prototype = nullptr;
  typeName = name;
  strippedTypeName = stripSpaces(name);
}

void ObjectInterface::writeFields(BaseObject const* object, ob::message& msg, uint32_t mask) const {
  // Into an empty message every field is new, so none is searched for first; that holds only
  // while no two fields share a key, which a descriptor built at run time may break.
  if (msg.empty() && keysDistinct()) {
    // The nodes and tables of the fields come from the body's own block.
    if (plannedFor_ != properties.size() || plannedMask_ != mask) {
      planned_ = ob::RoomPlan();
      for (ObjectProperty const* p : properties)
        if (p->inMask(mask) && p->codec->fieldId())
          planned_.add(ob::storageKey(p->codec->kind(), p->codec->fieldId()));
      plannedFor_ = properties.size();
      plannedMask_ = mask;
    }
    msg.prepare(planned_);
    for (ObjectProperty const* p : properties)
      if (p->inMask(mask))
        p->codec->add(msg, p->member(object));
    return;
  }
  for (ObjectProperty const* p : properties)
    if (p->inMask(mask))
      p->codec->write(msg, p->member(object));
}

bool ObjectInterface::keysDistinct() const {
  if (fieldsChecked_ == properties.size())
    return distinctKeys_;
  vector<uint32_t> keys;
  for (ObjectProperty const* p : properties)
    if (uint32_t id = p->codec->fieldId())
      keys.push_back(ob::storageKey(p->codec->kind(), id));
  shellSort(keys.data(), keys.size());
  distinctKeys_ = true;
  for (unsigned i = 1; i < keys.size(); ++i)
    if (keys[i] == keys[i - 1])
      distinctKeys_ = false;
  fieldsChecked_ = properties.size();
  return distinctKeys_;
}

namespace {

// Collects a message's storage keys while they are at most `limit`; answers their count, or
// limit + 1 when there are more.
uint32_t fewKeys(ob::MessageBody const& body, uint32_t* keys, uint32_t limit) {
  uint32_t n = 0;
  auto put = [&](uint32_t key) {
    if (n < limit)
      keys[n] = key;
    ++n;
  };
  if (body.boolTable) {
    for (ob::FieldTable::Entry const& e : *body.boolTable)
      if (ob::FieldTable::isLive(e.key))
        put(e.key);
  } else if (body.inlineBoolKey != ob::MessageBody::NO_BOOL) {
    put(body.inlineBoolKey);
  }
  if (body.u32s.count() > limit)
    return limit + 1;
  for (ob::FieldTable::Entry const& e : body.u32s)
    if (ob::FieldTable::isLive(e.key))
      put(e.key);
  for (ob::Node const* list : {body.scalars, body.arrays})
    for (ob::Node const* node = list; node && n <= limit; node = node->next)
      put(node->key);
  return n <= limit ? n : limit + 1;
}

}  // namespace

void ObjectInterface::indexKeys() const {
  if (byKeyFor_ == properties.size())
    return;
  byKeyFor_ = properties.size();
  byKey_.clear();
  inLists_.clear();
  countedMask_ = 0;
  for (uint32_t i = 0; i < properties.size(); ++i) {
    uint32_t id = properties[i]->codec->fieldId();
    ob::Kind kind = properties[i]->codec->kind();
    if (id)
      byKey_.push_back({ob::storageKey(kind, id), i});
    inLists_.push_back(id && kind != ob::KIND_BOOL && kind != ob::KIND_U32);
  }
  shellSort(byKey_.data(), byKey_.size(), [](KeyedField const& a, KeyedField const& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
}

template <class Read>
bool ObjectInterface::readFew(BaseObject* object, ob::message const& msg, uint32_t mask, Read&& read) const {
  // Worth it while the message holds a small part of the type's fields; the whole walk is
  // cheaper for a full object.
  constexpr uint32_t keyLimit = 8, matchLimit = 16;
  if (properties.size() < 4 * keyLimit)
    return false;
  uint32_t keys[keyLimit];
  uint32_t keyCount = fewKeys(msg.body(), keys, keyLimit);
  if (keyCount > keyLimit || 4 * keyCount > properties.size())
    return false;
  indexKeys();
  if (mask != countedMask_ || !countedMask_) {
    countedMask_ = mask;
    idFieldsInMask_ = 0;
    for (KeyedField const& k : byKey_)
      if (properties[k.index]->inMask(mask))
        ++idFieldsInMask_;
  }
  // The fields the message holds, in field order (the order a whole walk reads them in).
  uint32_t matched[matchLimit];
  uint32_t matchCount = 0;
  KeyedField const* begin = byKey_.data();
  KeyedField const* end = begin + byKey_.size();
  for (uint32_t k = 0; k < keyCount; ++k) {
    KeyedField const* at =
        ::lower_bound(begin, end, keys[k], [](KeyedField const& a, uint32_t key) { return a.key < key; });
    for (; at != end && at->key == keys[k]; ++at) {
      if (!properties[at->index]->inMask(mask))
        continue;
      if (matchCount == matchLimit)
        return false;
      matched[matchCount++] = at->index;
    }
  }
  for (uint32_t i = 1; i < matchCount; ++i)
    for (uint32_t j = i; j > 0 && matched[j - 1] > matched[j]; --j)
      std::swap(matched[j - 1], matched[j]);
  uint32_t consumed = 0;
  for (uint32_t i = 0; i < matchCount; ++i) {
    ObjectProperty const* p = properties[matched[i]];
    if (read(p->codec.get(), p->member(object)))
      ++consumed;
  }
  // A field of the mask that the message does not hold read nothing, as in the whole walk.
  warnLeftovers(msg, mask, consumed, idFieldsInMask_ > consumed);
  return true;
}

void ObjectInterface::readFields(BaseObject* object, ob::message const& msg, uint32_t mask) const {
  if (readFew(object, msg, mask,
              [&](IQenField const* codec, void* member) { return codec->read(msg, member); }))
    return;
  // Fields held in the message's lists are found in one pass over the lists (a search of the
  // list per field costs fields times nodes); bools and u32 fields are looked up in their tables.
  constexpr uint32_t foundLimit = 256;
  uint32_t n = properties.size();
  ob::Node const* found[foundLimit];
  bool walked = n <= foundLimit;
  if (walked) {
    indexKeys();
    for (uint32_t i = 0; i < n; ++i)
      found[i] = nullptr;
    KeyedField const* begin = byKey_.data();
    KeyedField const* end = begin + byKey_.size();
    ob::MessageBody const& body = msg.body();
    for (ob::Node const* list : {body.scalars, body.arrays}) {
      for (ob::Node const* node = list; node; node = node->next) {
        KeyedField const* at = ::lower_bound(begin, end, node->key,
                                             [](KeyedField const& a, uint32_t key) { return a.key < key; });
        // The first node of a key is the one a search finds.
        for (; at != end && at->key == node->key; ++at)
          if (!found[at->index])
            found[at->index] = node;
      }
    }
  }
  uint32_t consumed = 0;
  bool absent = false;
  for (uint32_t i = 0; i < n; ++i) {
    ObjectProperty const* p = properties[i];
    if (!p->inMask(mask))
      continue;
    bool read;
    if (walked && inLists_[i])
      read = found[i] && p->codec->readNode(msg, found[i], p->member(object));
    else
      read = p->codec->read(msg, p->member(object));
    if (read)
      ++consumed;
    else if (p->codec->fieldId())
      absent = true;
  }
  warnLeftovers(msg, mask, consumed, absent);
}

void ObjectInterface::warnLeftovers(ob::message const& msg, uint32_t mask, uint32_t consumed,
                                    bool absent) const {
  // A field held in the wrong kind is a message field nobody read: only then are the keys looked
  // at, so the usual whole-object message costs nothing more.
  if (absent && consumed < msg.fieldCount())
    warnWrongKinds(msg, mask);
  if (!unknownWarned_ && consumed < msg.fieldCount())
    warnUnknownFields(msg);
}

void ObjectInterface::warnUnknownFields(ob::message const& msg) const {
  if (knownIdsFor_ != properties.size()) {
    knownIdsFor_ = properties.size();
    knownIds_.clear();
    for (ObjectProperty const* p : properties)
      if (uint32_t id = p->codec->fieldId())
        knownIds_.push_back(id);
    shellSort(knownIds_.data(), knownIds_.size());
  }
  string unknown;
  for (uint32_t key : msg.keys()) {
    uint32_t id = key & ob::ID_MASK;
    if (id >= 0xFE0000)
      continue;
    uint32_t* end = knownIds_.data() + knownIds_.size();
    uint32_t* at = ::lower_bound(knownIds_.data(), end, id, [](uint32_t a, uint32_t b) { return a < b; });
    if (at != end && *at == id)
      continue;
    char text[16];
    std::snprintf(text, sizeof text, unknown.empty() ? "0x%06X" : ", 0x%06X", id);
    unknown += text;
  }
  if (unknown.empty())
    return;
  unknownWarned_ = true;
  debugLog("ObjectInterface(" + typeName +
           "): the message holds fields the type does not know, left out: " + unknown);
}

void ObjectInterface::takeFields(BaseObject* object, ob::message& msg, uint32_t mask) const {
  if (readFew(object, msg, mask,
              [&](IQenField const* codec, void* member) { return codec->take(msg, member); }))
    return;
  uint32_t consumed = 0;
  bool absent = false;
  for (ObjectProperty const* p : properties) {
    if (!p->inMask(mask))
      continue;
    if (p->codec->take(msg, p->member(object)))
      ++consumed;
    else if (p->codec->fieldId())
      absent = true;
  }
  warnLeftovers(msg, mask, consumed, absent);
}

void ObjectInterface::warnWrongKinds(ob::message const& msg, uint32_t mask) const {
  vector<uint32_t> keys = msg.keys();
  shellSort(keys.data(), keys.size());
  vector<uint32_t> ids;
  for (uint32_t key : keys)
    ids.push_back(key & ob::ID_MASK);
  shellSort(ids.data(), ids.size());
  auto holds = [](vector<uint32_t> const& v, uint32_t x) {
    uint32_t const* at =
        ::lower_bound(v.data(), v.data() + v.size(), x, [](uint32_t a, uint32_t b) { return a < b; });
    return at != v.data() + v.size() && *at == x;
  };
  for (ObjectProperty const* p : properties) {
    uint32_t id = p->codec->fieldId();
    if (!p->inMask(mask) || !id || p->kindWarned)
      continue;
    if (!holds(keys, ob::storageKey(p->codec->kind(), id)) && holds(ids, id)) {
      p->kindWarned = true;
      debugLog(p->logPrefix() + "the message holds the field in another value kind; the value is kept");
    }
  }
}

void ObjectInterface::dump(BaseObject const* object, ostream& out) const {
  int& depth = dumpDepth();
  out << string(unsigned(depth), ' ') << typeName << ":";
  depth += 2;
  for (ObjectProperty const* p : properties) {
    // Texts are made at the raised depth: a held object's dump indents inside the field.
    depth += 2;
    string text = p->text(object);
    bool same = prototype && text == p->text(prototype.get());
    depth -= 2;
    if (same)
      continue;
    // Dumps end up in logs and crash reports: passwords and communities are never written there.
    if (p->secret)
      text = "(hidden)";
    out << "\n" << string(unsigned(depth), ' ') << p->name << "=" << text;
  }
  depth -= 2;
}

ObjectProperty* ObjectInterface::find(char const* name) const {
  for (ObjectProperty* p : properties)
    if (p->name == name)
      return p;
  return nullptr;
}
