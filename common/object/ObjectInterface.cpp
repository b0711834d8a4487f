// Building descriptors and the field-wise operations over an object: messages, masks, dumps.
#include "common/object/ObjectInterface.h"

#include <cstdio>
#include <cstring>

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

namespace {

// Room in a message body is taken in multiples of 16 bytes.
size_t roundedRoom(size_t bytes) {
  return (bytes + 15) & ~size_t(15);
}

// What message::add does for a node field, on a body the caller holds alone: the member is of
// the kind's value type. An empty value leaves the new node without a block of its own.
template <class Tag>
void addPlainValue(ob::MessageBody& body, uint32_t key, void const* member) {
  using V = typename Tag::value;
  V const& value = *static_cast<V const*>(member);
  V& slot = body.addNode<Tag>(key);
  if constexpr (requires { value.empty(); }) {
    if (value.empty())
      return;
  }
  slot = value;
}

void addPlainNode(ob::MessageBody& body, uint32_t key, void const* member) {
  ob::visitNodeKind(key, [&](auto tag) { addPlainValue<decltype(tag)>(body, key, member); });
}

// The member, of the node kind's value type, and the node's value change places (a number or
// an address is copied).
void swapPlainNode(ob::Node* node, void* member) {
  ob::visitNodeKind(node->key, [&](auto tag) {
    using V = typename decltype(tag)::value;
    V& value = static_cast<ob::ValueNode<V>*>(node)->value;
    if constexpr (requires(V & v) { v.swap(v); })
      value.swap(*static_cast<V*>(member));
    else
      *static_cast<V*>(member) = value;
  });
}

// A whole-object read keeps one word per field on the stack: types with more fields are read
// field by field.
constexpr uint32_t fieldLimit = 256;

// The bytes of the member a codec of that kind reads and writes.
size_t memberBytes(ob::Kind kind) {
  if (kind == ob::KIND_BOOL)
    return sizeof(bool);
  if (kind == ob::KIND_U32)
    return sizeof(uint32_t);
  size_t bytes = 0;
  ob::visitNodeKind(kind, [&](auto tag) { bytes = sizeof(typename decltype(tag)::value); });
  return bytes;
}

}  // namespace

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
  MaskPlan const& plan = maskPlan(mask);
  BaseObject* from = const_cast<BaseObject*>(object);  // members are only read
  // Into an empty message every field is new, so none is searched for first; that holds only
  // while no two fields share a key, which a descriptor built at run time may break.
  if (msg.empty() && keysDistinct()) {
    // The nodes and tables of the fields come from the body's own block.
    bool fresh = msg.usesSharedEmpty();
    msg.prepare(plan.room);
    ob::FieldTable::Entry* u32Slots = nullptr;
    ob::FieldTable::Entry* boolSlots = nullptr;
    if (fresh) {
      // A body prepare has just made is this handle's alone, so its tables may be set up here,
      // in the room the plan asked for.
      ob::MessageBody& body = const_cast<ob::MessageBody&>(msg.body());
      if (plan.u32Count) {
        uint32_t capacity = plan.u32Layout.size();
        if (void* room = body.fromRoom(roundedRoom(sizeof(ob::FieldTable::Entry) * capacity)))
          body.u32s.lendStorage(static_cast<ob::FieldTable::Entry*>(room), capacity);
        u32Slots = body.u32s.adoptLayout(plan.u32Layout.data(), capacity, plan.u32Count);
      }
      if (plan.boolCount) {
        // The table a second bool would make; the room holds it and its entries.
        uint32_t capacity = plan.boolLayout.size();
        void* table = body.fromRoom(roundedRoom(sizeof(ob::FieldTable)));
        void* room = table ? body.fromRoom(roundedRoom(sizeof(ob::FieldTable::Entry) * capacity)) : nullptr;
        if (room) {
          body.boolTable = ::new (table) ob::FieldTable();
          body.boolTable->lendStorage(static_cast<ob::FieldTable::Entry*>(room), capacity);
          boolSlots = body.boolTable->adoptLayout(plan.boolLayout.data(), capacity, plan.boolCount);
        }
      }
    }
    // A body made here is this handle's alone: plain values go straight into new nodes.
    ob::MessageBody* own = fresh ? &const_cast<ob::MessageBody&>(msg.body()) : nullptr;
    if (own && plan.programmed) {
      writeProgrammed(plan, reinterpret_cast<char const*>(from), *own, u32Slots, boolSlots);
      return;
    }
    for (FieldStep const& step : plan.steps) {
      if (u32Slots && step.form == plainU32 && step.slot != noSlot)
        u32Slots[step.slot].value = *static_cast<uint32_t const*>(memberOf(step, from));
      else if (boolSlots && step.form == plainBool && step.slot != noSlot)
        boolSlots[step.slot].value = *static_cast<uint8_t const*>(memberOf(step, from)) != 0;
      else if (own && step.form == inNode && step.memberOnly)
        addPlainNode(*own, step.key, memberOf(step, from));
      else if (step.hasId || !step.memberOnly)
        step.codec->add(msg, memberOf(step, from));
    }
    return;
  }
  for (FieldStep const& step : plan.steps)
    step.codec->write(msg, memberOf(step, from));
}

ObjectInterface::MaskPlan const& ObjectInterface::maskPlan(uint32_t mask) const {
  for (MaskPlan const& plan : maskPlans_)
    if (plan.fields == properties.size() && plan.mask == mask)
      return plan;
  MaskPlan& plan = maskPlans_[nextMaskPlan_];
  nextMaskPlan_ = (nextMaskPlan_ + 1) % maskPlanCount;
  plan.fields = properties.size();
  plan.mask = mask;
  plan.steps.clear();
  plan.room = ob::RoomPlan();
  plan.u32Layout.clear();
  plan.u32Count = 0;
  plan.boolLayout.clear();
  plan.boolCount = 0;
  bool copyLayout = keysDistinct();
  for (uint32_t i = 0; i < properties.size(); ++i) {
    ObjectProperty const* p = properties[i];
    if (!p->inMask(mask))
      continue;
    IQenField const* codec = p->codec.get();
    uint32_t id = codec->fieldId();
    FieldStep step{p->access, codec, i, noSlot, 0, noOffset, byCodec, id != 0, codec->memberOnly()};
    if (p->plainMember && p->access && prototype) {
      // A data member lies at one distance from every object the accessor is given (the cast
      // to its class is a fixed adjustment), so the prototype's shows it for all.
      BaseObject* proto = prototype.get();
      ptrdiff_t distance = static_cast<char*>(p->access(proto)) - reinterpret_cast<char*>(proto);
      if (distance > INT32_MIN && distance <= INT32_MAX)
        step.offset = int32_t(distance);
    }
    if (step.hasId) {
      ob::Kind kind = codec->kind();
      step.key = ob::storageKey(kind, id);
      if (kind == ob::KIND_U32)
        step.form = codec->plainU32() ? plainU32 : byCodec;
      else if (kind == ob::KIND_BOOL)
        step.form = codec->plainBool() ? plainBool : byCodec;
      else
        step.form = inNode;
      if (kind == ob::KIND_U32 && !codec->plainU32())
        copyLayout = false;
    }
    plan.steps.push_back(step);
  }
  // The tables go through the inserts the general write makes, in field order: their final
  // layouts are theirs. The bools make a table only from the second one on.
  uint32_t bools = 0;
  bool plainBools = true;
  for (FieldStep const& step : plan.steps) {
    if (step.hasId && step.codec->kind() == ob::KIND_BOOL) {
      ++bools;
      plainBools = plainBools && step.form == plainBool;
    }
  }
  bool boolLayout = copyLayout && plainBools && bools > 1;
  ob::FieldTable u32Table, boolTable;
  for (FieldStep const& step : plan.steps) {
    if (!step.hasId)
      continue;
    uint32_t key = ob::storageKey(step.codec->kind(), step.codec->fieldId());
    if (copyLayout && step.form == plainU32)
      u32Table.findOrCreate(key);
    else if (boolLayout && step.form == plainBool)
      boolTable.findOrCreate(key);
    else
      plan.room.add(key);
  }
  auto keep = [&](ob::FieldTable const& table, vector<ob::FieldTable::Entry>& layout, uint32_t& count,
                  StepForm form) {
    if (!table.count())
      return;
    for (ob::FieldTable::Entry const& e : table)
      layout.push_back(e);
    count = table.count();
    for (FieldStep& step : plan.steps) {
      if (step.form != form)
        continue;
      uint32_t key = ob::storageKey(step.codec->kind(), step.codec->fieldId());
      for (uint32_t j = 0; j < layout.size(); ++j)
        if (layout[j].key == key)
          step.slot = j;
    }
  };
  keep(u32Table, plan.u32Layout, plan.u32Count, plainU32);
  keep(boolTable, plan.boolLayout, plan.boolCount, plainBool);
  if (plan.u32Count)
    plan.room.nodes += roundedRoom(sizeof(ob::FieldTable::Entry) * plan.u32Layout.size());
  if (plan.boolCount)
    plan.room.nodes += roundedRoom(sizeof(ob::FieldTable)) +
                       roundedRoom(sizeof(ob::FieldTable::Entry) * plan.boolLayout.size());
  planWrite(plan);
  planInPlace(plan);
  return plan;
}

void ObjectInterface::planWrite(MaskPlan& plan) {
  plan.programmed = false;
  plan.u32Ops.clear();
  plan.boolOps.clear();
  plan.nodeOps.clear();
  for (FieldStep const& step : plan.steps) {
    if (!step.hasId && step.memberOnly)
      continue;  // writes nothing
    if (!step.hasId || step.offset == noOffset)
      return;
    MaskPlan::WriteOp op{step.offset, step.slot, step.key};
    if (step.form == plainU32)
      plan.u32Ops.push_back(op);
    else if (step.form == plainBool)
      plan.boolOps.push_back(op);
    else if (step.form == inNode && step.memberOnly)
      plan.nodeOps.push_back(op);
    else
      return;
  }
  plan.programmed = true;
}

void ObjectInterface::writeProgrammed(MaskPlan const& plan, char const* from, ob::MessageBody& body,
                                      ob::FieldTable::Entry* u32Slots, ob::FieldTable::Entry* boolSlots) {
  if (u32Slots) {
    for (MaskPlan::WriteOp const& op : plan.u32Ops)
      u32Slots[op.slot].value = *reinterpret_cast<uint32_t const*>(from + op.offset);
  } else {
    for (MaskPlan::WriteOp const& op : plan.u32Ops)
      body.u32s.findOrCreate(op.key) = *reinterpret_cast<uint32_t const*>(from + op.offset);
  }
  // A bool member may hold any non-zero byte as true.
  if (boolSlots) {
    for (MaskPlan::WriteOp const& op : plan.boolOps)
      boolSlots[op.slot].value = *reinterpret_cast<uint8_t const*>(from + op.offset) != 0;
  } else {
    for (MaskPlan::WriteOp const& op : plan.boolOps)
      body.setBool(op.key, *reinterpret_cast<uint8_t const*>(from + op.offset) != 0);
  }
  for (MaskPlan::WriteOp const& op : plan.nodeOps)
    addPlainNode(body, op.key, from + op.offset);
}

void ObjectInterface::planInPlace(MaskPlan& plan) const {
  plan.inPlace = false;
  plan.idSteps = 0;
  plan.stepOf.clear();
  plan.seenNodes.clear();
  plan.seenU32s.clear();
  plan.seenBools.clear();
  plan.seenNodesDistinct = true;
  // The members are told apart on the prototype: a run-time descriptor has none.
  if (!prototype || properties.size() > fieldLimit || !keysDistinct())
    return;
  plan.stepOf.resize(properties.size(), noSlot);
  struct Span {
    char const* begin;
    char const* end;
  };
  vector<Span> spans;
  for (uint32_t s = 0; s < plan.steps.size(); ++s) {
    FieldStep const& step = plan.steps[s];
    if (!step.codec->memberOnly())
      return;
    if (!step.hasId)
      continue;  // reads nothing
    if (!step.access)
      return;
    plan.stepOf[step.index] = s;
    ++plan.idSteps;
    char const* member = static_cast<char const*>(step.access(prototype.get()));
    spans.push_back(Span{member, member + memberBytes(step.codec->kind())});
  }
  // Fields whose members overlap must be read in field order, the later one winning.
  shellSort(spans.data(), spans.size(), [](Span const& a, Span const& b) { return a.begin < b.begin; });
  for (uint32_t i = 1; i < spans.size(); ++i)
    if (spans[i].begin < spans[i - 1].end)
      return;
  plan.inPlace = true;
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
  // A whole object's message has more table fields alone than that: no need to look further.
  if (body.boolCount() + body.u32s.count() > limit)
    return limit + 1;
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
  seenNodes_.clear();
  seenU32s_.clear();
  seenBools_.clear();
  countedMask_ = 0;
  for (uint32_t i = 0; i < properties.size(); ++i) {
    uint32_t id = properties[i]->codec->fieldId();
    ob::Kind kind = properties[i]->codec->kind();
    if (id)
      byKey_.push_back({ob::storageKey(kind, id), i});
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

ObjectInterface::SeenKey ObjectInterface::fieldsOf(vector<SeenKey>& seen, uint32_t at, uint32_t key) const {
  // Positions past this are searched every time: a message of thousands of fields would
  // otherwise leave a list that long behind.
  constexpr uint32_t seenLimit = 256;
  if (at < seen.size() && seen[at].key == key)
    return seen[at];
  KeyedField const* begin = byKey_.data();
  KeyedField const* end = begin + byKey_.size();
  KeyedField const* first =
      ::lower_bound(begin, end, key, [](KeyedField const& a, uint32_t k) { return a.key < k; });
  uint32_t count = 0;
  while (first + count != end && first[count].key == key)
    ++count;
  SeenKey found{key, uint32_t(first - begin), count};
  if (at < seenLimit) {
    // Key 0 is no field's (fields without an id are not indexed): a gap matches nothing.
    while (seen.size() <= at)
      seen.push_back(SeenKey{0, 0, 0});
    seen[at] = found;
  }
  return found;
}

template <class Read, class ReadNode>
void ObjectInterface::readAll(MaskPlan const& plan, BaseObject* object, ob::message const& msg, uint32_t mask,
                              Read&& read, ReadNode&& readNode) const {
  uint32_t n = properties.size();
  uint32_t consumed = 0;
  bool absent = false;
  if (n > fieldLimit) {
    for (FieldStep const& step : plan.steps) {
      if (read(step.codec, memberOf(step, object)))
        ++consumed;
      else if (step.hasId)
        absent = true;
    }
    warnLeftovers(msg, mask, consumed, absent);
    return;
  }
  // First, where the message holds each field: its node, its u32 value or its bool, found in
  // one pass over the lists and tables (a search per field costs a list walk or a hash probe
  // each). Then the fields are read in field order, as fields sharing a member need.
  indexKeys();
  void const* at[fieldLimit];
  for (uint32_t i = 0; i < n; ++i)
    at[i] = nullptr;
  auto place = [&](vector<SeenKey>& seen, uint32_t position, uint32_t key, void const* where) {
    SeenKey k =
        position < seen.size() && seen[position].key == key ? seen[position] : fieldsOf(seen, position, key);
    for (uint32_t j = 0; j < k.count; ++j) {
      uint32_t index = byKey_[k.first + j].index;
      // The first node of a key is the one a search finds.
      if (!at[index])
        at[index] = where;
    }
  };
  static bool const truth[2] = {false, true};
  ob::MessageBody const& body = msg.body();
  uint32_t position = 0;
  for (ob::Node const* list : {body.scalars, body.arrays})
    for (ob::Node const* node = list; node; node = node->next)
      place(seenNodes_, position++, node->key, node);
  position = 0;
  for (ob::FieldTable::Entry const& e : body.u32s) {
    if (ob::FieldTable::isLive(e.key))
      place(seenU32s_, position, e.key, &e.value);
    ++position;
  }
  if (body.boolTable) {
    position = 0;
    for (ob::FieldTable::Entry const& e : *body.boolTable) {
      if (ob::FieldTable::isLive(e.key))
        place(seenBools_, position, e.key, &truth[(e.value & 0xFF) != 0]);
      ++position;
    }
  } else if (body.inlineBoolKey != ob::MessageBody::NO_BOOL) {
    place(seenBools_, 0, body.inlineBoolKey, &truth[body.inlineBoolValue ? 1 : 0]);
  }
  for (FieldStep const& step : plan.steps) {
    void const* where = at[step.index];
    bool got = true;
    if (!step.hasId) {
      got = read(step.codec, memberOf(step, object));
    } else if (!where) {
      // Not in the message (or only in another kind): nothing is read.
      got = false;
    } else if (step.form == plainU32) {
      *static_cast<uint32_t*>(memberOf(step, object)) = *static_cast<uint32_t const*>(where);
    } else if (step.form == plainBool) {
      *static_cast<bool*>(memberOf(step, object)) = *static_cast<bool const*>(where);
    } else if (step.form == inNode) {
      got = readNode(step, static_cast<ob::Node const*>(where), memberOf(step, object));
    } else {
      got = read(step.codec, memberOf(step, object));
    }
    if (got)
      ++consumed;
    else if (step.hasId)
      absent = true;
  }
  warnLeftovers(msg, mask, consumed, absent);
}

ObjectInterface::MaskPlan::Seen ObjectInterface::stepAt(MaskPlan const& plan, vector<MaskPlan::Seen>& seen,
                                                        uint32_t at, uint32_t key) const {
  // Positions past this are searched every time: a message of thousands of fields would
  // otherwise leave a list that long behind.
  constexpr uint32_t seenLimit = 256;
  KeyedField const* begin = byKey_.data();
  KeyedField const* end = begin + byKey_.size();
  KeyedField const* found =
      ::lower_bound(begin, end, key, [](KeyedField const& a, uint32_t k) { return a.key < k; });
  MaskPlan::Seen entry{key, noSlot, noOffset, byCodec};
  if (found != end && found->key == key && plan.stepOf[found->index] != noSlot) {
    entry.step = plan.stepOf[found->index];
    entry.offset = plan.steps[entry.step].offset;
    entry.form = plan.steps[entry.step].form;
  }
  if (at < seenLimit) {
    // Key 0 is no field's (fields without an id have no key): a gap matches nothing.
    while (seen.size() <= at)
      seen.push_back(MaskPlan::Seen{0, noSlot, noOffset, byCodec});
    seen[at] = entry;
  }
  return entry;
}

bool ObjectInterface::distinctSteps(vector<MaskPlan::Seen> const& seen, uint32_t stepCount) {
  uint64_t met[fieldLimit / 64] = {};
  for (MaskPlan::Seen const& at : seen) {
    if (at.step == noSlot)
      continue;
    if (at.step >= stepCount || at.step >= fieldLimit)
      return false;
    uint64_t bit = uint64_t(1) << (at.step & 63);
    if (met[at.step >> 6] & bit)
      return false;
    met[at.step >> 6] |= bit;
  }
  return true;
}

template <class Read, class ReadNode>
void ObjectInterface::readInPlace(MaskPlan const& plan, BaseObject* object, ob::message const& msg,
                                  uint32_t mask, Read&& read, ReadNode&& readNode) const {
  ob::MessageBody const& body = msg.body();
  auto memberAt = [&](MaskPlan::Seen const& at) -> void* {
    if (at.offset != noOffset)
      return reinterpret_cast<char*>(object) + at.offset;
    return memberOf(plan.steps[at.step], object);
  };
  // A message may hold a node key twice, and only the first node counts, as a search would
  // find it. While every node sits where the last messages had its key, and those held no key
  // twice, none can repeat; from the first node met elsewhere on, the steps met are recorded
  // (those before it are the remembered ones).
  uint64_t done[fieldLimit / 64];
  bool tracking = !plan.seenNodesDistinct;
  if (tracking)
    std::memset(done, 0, sizeof done);
  bool moved = false;
  uint32_t got = 0;
  uint32_t position = 0;
  vector<MaskPlan::Seen>& seenNodes = plan.seenNodes;
  for (ob::Node const* list : {body.scalars, body.arrays}) {
    for (ob::Node const* node = list; node; node = node->next, ++position) {
      uint32_t key = node->key;
      MaskPlan::Seen at;
      if (position < seenNodes.size() && seenNodes[position].key == key) {
        at = seenNodes[position];
      } else {
        if (!tracking) {
          std::memset(done, 0, sizeof done);
          for (uint32_t p = 0; p < position; ++p)
            if (seenNodes[p].step != noSlot)
              done[seenNodes[p].step >> 6] |= uint64_t(1) << (seenNodes[p].step & 63);
          tracking = true;
        }
        moved = true;
        at = stepAt(plan, seenNodes, position, key);
      }
      if (at.step == noSlot)
        continue;
      if (tracking) {
        uint64_t bit = uint64_t(1) << (at.step & 63);
        if (done[at.step >> 6] & bit)
          continue;
        done[at.step >> 6] |= bit;
      }
      got += readNode(plan.steps[at.step], node, memberAt(at)) ? 1 : 0;
    }
  }
  if (moved)
    plan.seenNodesDistinct = distinctSteps(seenNodes, plan.steps.size());
  uint32_t fields = position + body.u32s.count() + body.boolCount();
  // A table holds each key once, and its keys are of its own kind: no step is met twice there.
  auto stepFor = [&](vector<MaskPlan::Seen>& seen, uint32_t at, uint32_t key) {
    return at < seen.size() && seen[at].key == key ? seen[at] : stepAt(plan, seen, at, key);
  };
  position = 0;
  for (ob::FieldTable::Entry const& e : body.u32s) {
    if (ob::FieldTable::isLive(e.key)) {
      MaskPlan::Seen at = stepFor(plan.seenU32s, position, e.key);
      if (at.form == plainU32) {
        *static_cast<uint32_t*>(memberAt(at)) = e.value;
        ++got;
      } else if (at.step != noSlot) {
        got += read(plan.steps[at.step].codec, memberAt(at)) ? 1 : 0;
      }
    }
    ++position;
  }
  auto putBool = [&](MaskPlan::Seen const& at, bool value) {
    if (at.form == plainBool) {
      *static_cast<bool*>(memberAt(at)) = value;
      ++got;
    } else if (at.step != noSlot) {
      got += read(plan.steps[at.step].codec, memberAt(at)) ? 1 : 0;
    }
  };
  if (body.boolTable) {
    position = 0;
    for (ob::FieldTable::Entry const& e : *body.boolTable) {
      if (ob::FieldTable::isLive(e.key))
        putBool(stepFor(plan.seenBools, position, e.key), (e.value & 0xFF) != 0);
      ++position;
    }
  } else if (body.inlineBoolKey != ob::MessageBody::NO_BOOL) {
    putBool(stepFor(plan.seenBools, 0, body.inlineBoolKey), body.inlineBoolValue);
  }
  // Every field read counts as consumed; a field of the mask that was not handed one is absent.
  warnLeftovers(msg, mask, got, got < plan.idSteps, fields);
}

void ObjectInterface::readFields(BaseObject* object, ob::message const& msg, uint32_t mask) const {
  auto read = [&](IQenField const* codec, void* member) { return codec->read(msg, member); };
  if (readFew(object, msg, mask, read))
    return;
  auto readNode = [&](FieldStep const& step, ob::Node const* node, void* member) {
    return step.codec->readNode(msg, node, member);
  };
  MaskPlan const& plan = maskPlan(mask);
  if (plan.inPlace) {
    indexKeys();
    readInPlace(plan, object, msg, mask, read, readNode);
  } else {
    readAll(plan, object, msg, mask, read, readNode);
  }
}

void ObjectInterface::warnLeftovers(ob::message const& msg, uint32_t mask, uint32_t consumed, bool absent,
                                    uint32_t fields) const {
  // A field held in the wrong kind is a message field nobody read: only then are the keys looked
  // at, so the usual whole-object message costs nothing more.
  if (absent && consumed < fields)
    warnWrongKinds(msg, mask);
  if (!unknownWarned_ && consumed < fields)
    warnUnknownFields(msg);
}

uint64_t ObjectInterface::valueBytes(BaseObject const* object) const {
  // A mirror asks this at every change of an object that carries texts or lists: the walk
  // touches only the fields whose size varies, most of them read in place.
  if (sizedFor_ != properties.size()) {
    sizedFor_ = properties.size();
    sizedFields_.clear();
    fixedValueBytes_ = 0;
    for (ObjectProperty const* p : properties) {
      // A field without a member of its own holds no value.
      if (!p->access)
        continue;
      IQenField const* codec = p->codec.get();
      if (!codec->sizeVaries()) {
        fixedValueBytes_ += codec->valueBytes(p->member(object));
        continue;
      }
      SizedField field{p, noOffset, SizedForm::byCodec};
      if (codec->memberOnly()) {
        ob::Kind kind = codec->kind();
        if (kind == ob::KIND_STRING)
          field.form = SizedForm::text;
        else if (kind == ob::KIND_RAW || kind == ob::KIND_MESSAGE)
          field.form = SizedForm::block;
        else if (kind == ob::KIND_U32_ARRAY)
          field.form = SizedForm::u32List;
      }
      if (p->plainMember && prototype) {
        BaseObject* proto = prototype.get();
        ptrdiff_t distance = static_cast<char*>(p->access(proto)) - reinterpret_cast<char*>(proto);
        if (distance > INT32_MIN && distance <= INT32_MAX)
          field.offset = int32_t(distance);
      }
      sizedFields_.push_back(field);
    }
  }
  uint64_t sum = fixedValueBytes_;
  char const* base = reinterpret_cast<char const*>(object);
  for (uint32_t i = 0; i < sizedFields_.size(); ++i) {
    SizedField const& f = sizedFields_[i];
    void const* member = f.offset != noOffset ? base + f.offset : f.property->member(object);
    switch (f.form) {
      case SizedForm::text:
        sum += static_cast<string const*>(member)->size();
        break;
      case SizedForm::block:
        sum += static_cast<ob::bytes const*>(member)->size();
        break;
      case SizedForm::u32List:
        sum += uint64_t(static_cast<vector<uint32_t> const*>(member)->size()) * 4;
        break;
      case SizedForm::byCodec:
        sum += f.property->codec->valueBytes(member);
        break;
    }
  }
  return sum;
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
  auto take = [&](IQenField const* codec, void* member) { return codec->take(msg, member); };
  if (readFew(object, msg, mask, take))
    return;
  // The body is the taker's: while no other handle shares it, a plain member changes places
  // with its node here, as the codec's takeNode would do it.
  bool alone = msg.body().refs == 1;
  MaskPlan const& plan = maskPlan(mask);
  if (plan.inPlace) {
    indexKeys();
    // Every codec of such a plan is memberOnly.
    readInPlace(plan, object, msg, mask, take,
                [&](FieldStep const& step, ob::Node const* node, void* member) {
                  if (alone) {
                    swapPlainNode(const_cast<ob::Node*>(node), member);
                    return true;
                  }
                  return step.codec->takeNode(msg, node, member);
                });
    return;
  }
  readAll(plan, object, msg, mask, take, [&](FieldStep const& step, ob::Node const* node, void* member) {
    if (alone && step.memberOnly) {
      swapPlainNode(const_cast<ob::Node*>(node), member);
      return true;
    }
    return step.codec->takeNode(msg, node, member);
  });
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
