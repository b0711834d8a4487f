// ObjectInterface: the run-time description of one object type: how to make an instance, its
// base, type id and name, and its fields in order (the base's first). Encoding, decoding, masks
// and dumps are done here once for every type, field by field.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectProperty.h"
#include "common/object/ValueCodes.h"
#include "message/Message.h"
#include "runtime/Addr6.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Per-type answers of isEditable and isEnabled/setEnabled that differ from the root's, as data.
struct TypeRules {
  enum class Editable : uint8_t { always, never, unlessField };
  enum class Enabled : uint8_t { always, field, notField, fieldEquals };
  Editable editable = Editable::always;
  Enabled enabled = Enabled::always;
  // The bool field that blocks editing, or that enables; the u32 field compared for fieldEquals.
  ObjectProperty* editableField = nullptr;
  ObjectProperty* enabledField = nullptr;
  uint32_t enabledValue = 0;
};

class ObjectInterface {
 public:
  using Factory = BaseObject* (*)();

  // Builds the descriptor: the prototype from the factory, the base's fields (shared records)
  // and, when it has a name, its registration under the name and the name without blanks. A
  // null factory makes a run-time descriptor: no prototype, no base fields, not registered.
  ObjectInterface(Factory factory, ObjectInterface* base, uint32_t typeId, char const* typeName);
  ~ObjectInterface();
  ObjectInterface(ObjectInterface const&) = delete;
  ObjectInterface& operator=(ObjectInterface const&) = delete;

  // Appends a field. A null codec becomes a NullQenField; a null convertor the code's default.
  // An unknown code is a broken invariant.
  ObjectProperty* add(char const* name, MemberAccess access, IQenField* codec, uint32_t typeCode,
                      IConvertor* convertor, uint32_t flags);
  // The typed form: the field lives in a data member (a member pointer of the object's class),
  // whose type picks the codec; a type code of 0xFFFFFFFF picks the member type's default code
  // (bool 1000, u32 1001, u64 1003, string 1004, bytes 1005, u32 vector 1006, text vector 1008,
  // addr6 1018). Object ids, addresses and times are u32 members given their code.
  template <auto Member>
  ObjectProperty* addMember(char const* name, uint32_t fieldId, uint32_t typeCode = 0xFFFFFFFF,
                            IConvertor* convertor = nullptr, uint32_t flags = field::stored);

  // For run-time descriptors: drops the prototype and renames; not registered.
  void setTypeName(string const& name);

  // Every field whose flags share a bit with the mask, in order, into or out of the message.
  // Fields absent from the message keep their values; a field held in the wrong value kind keeps
  // its value and is logged once.
  void writeFields(BaseObject const* object, ob::message& msg, uint32_t mask) const;
  void readFields(BaseObject* object, ob::message const& msg, uint32_t mask) const;
  // readFields for a message the caller holds alone and drops next (a decoded reply): texts,
  // byte blocks and lists change places with the members instead of being copied, so the
  // message is left holding the members' old values. The descriptor's fields only: a class whose
  // own readFields does more (Device forgets the password copy, Config sets its clock) must be
  // read through that readFields instead.
  void takeFields(BaseObject* object, ob::message& msg, uint32_t mask) const;
  // The bytes of the object's field values (IQenField::valueBytes summed): what a mirror counts
  // the object as holding. The fields whose size varies are found once per type, so a call
  // walks only those.
  uint64_t valueBytes(BaseObject const* object) const;
  // "<type>:" and one indented line "<field>=<text>" per field whose text differs from the
  // prototype's; indented by the dump depth. No line end after the last. A secret field that is
  // set shows "(hidden)" instead of its value.
  void dump(BaseObject const* object, ostream& out) const;

  // The field of that name, or null.
  ObjectProperty* find(char const* name) const;
  // The next message with fields the type does not know is logged again, as for a type not seen
  // yet: a test that reads the log must not depend on what earlier tests fed the type.
  void rearmUnknownFieldsWarning() const { unknownWarned_ = false; }

  ref_ptr<BaseObject> prototype;
  Factory factory;
  string typeName;
  string strippedTypeName;
  vector<ref_ptr<ObjectProperty>> properties;
  uint32_t typeId;
  ObjectInterface* base;
  TypeRules rules;

 private:
  // Logs, once per field, the fields in the mask that the message holds only in another kind.
  // After a read: `consumed` fields were taken, `absent` if a known field was missing.
  void warnLeftovers(ob::message const& msg, uint32_t mask, uint32_t consumed, bool absent) const {
    warnLeftovers(msg, mask, consumed, absent, msg.fieldCount());
  }
  // The same, for a caller that counted the message's fields (`fields`) already.
  void warnLeftovers(ob::message const& msg, uint32_t mask, uint32_t consumed, bool absent,
                     uint32_t fields) const;
  void warnWrongKinds(ob::message const& msg, uint32_t mask) const;
  // Logs, once per type, the message fields that no field of the type reads (protocol fields,
  // 0xFE0000 and up, are not counted). Nothing reads them, so they never reach the object.
  void warnUnknownFields(ob::message const& msg) const;

  // The message ids of the fields, ascending; made when first needed and again when fields
  // were added since.
  mutable vector<uint32_t> knownIds_;
  mutable unsigned knownIdsFor_ = 0;
  mutable bool unknownWarned_ = false;
  // Whether no two fields share a message key; found again whenever fields were added.
  bool keysDistinct() const;

  mutable unsigned fieldsChecked_ = ~0u;
  mutable bool distinctKeys_ = false;

  // The fields of one mask, packed so that a walk over them touches one array, and what a
  // write with the mask into an empty message ends up as: the room its nodes and tables need,
  // and the final slot layout of its u32 table (the order those fields go on the wire in).
  // Such a write copies the layout and stores each u32 member straight into its slot, instead
  // of growing the table step by step and probing every key. Made on first use of a mask.
  enum StepForm : uint8_t {
    byCodec,    // read through the codec
    inNode,     // a value in the message's lists
    plainU32,   // a u32 member copied to and from the u32 table as it stands
    plainBool,  // a bool member, likewise with the bools
  };
  struct FieldStep {
    MemberAccess access;  // null: the field works on the object itself
    IQenField const* codec;
    uint32_t index;  // in properties
    uint32_t slot;   // in the plan's u32 or bool layout, or noSlot
    uint32_t key;    // the message key, 0 for none
    // The member's distance from the object, for a plain data member found once on the
    // prototype; noOffset otherwise (access is asked each time).
    int32_t offset;
    StepForm form;
    bool hasId;       // the codec has a message field
    bool memberOnly;  // the codec's memberOnly()
  };
  struct MaskPlan {
    unsigned fields = ~0u;  // the field count it was made for; ~0u for an unused plan
    uint32_t mask = 0;
    vector<FieldStep> steps;
    ob::RoomPlan room;
    // Empty when the write cannot copy a layout (fields share keys, or a u32 field has a codec
    // of its own): then every field is added through its codec.
    vector<ob::FieldTable::Entry> u32Layout;
    uint32_t u32Count = 0;
    // Likewise for the bool table, which a message makes from its second bool on.
    vector<ob::FieldTable::Entry> boolLayout;
    uint32_t boolCount = 0;
    // The write into a fresh body as three lists, when every field of the mask is a plain
    // member of known distance moved unchanged by a codec of ours: u32 fields (into their
    // layout slots, or inserted in field order without a layout), bools likewise, and the
    // node fields in field order. Each table and each node list only sees its own fields'
    // order, so the lists may go one after the other.
    struct WriteOp {
      int32_t offset;
      uint32_t slot;  // in the layout, or noSlot
      uint32_t key;
    };
    bool programmed = false;
    vector<WriteOp> u32Ops, boolOps, nodeOps;
    // Whether a read may take the fields in the order the message holds them (readInPlace):
    // no two fields share a key or a member, and every codec touches only its member.
    bool inPlace = false;
    uint32_t idSteps = 0;     // steps with a message field
    vector<uint32_t> stepOf;  // per field (index in properties): its step, or noSlot
    // Per position in the message's node lists, u32 table and bool table: the key met there
    // last and its step (noSlot: no field of the mask), so that messages of one shape find
    // each field with one comparison; with the step's member distance and form beside it.
    struct Seen {
      uint32_t key;
      uint32_t step;
      int32_t offset;
      StepForm form;
    };
    mutable vector<Seen> seenNodes, seenU32s, seenBools;
    // Whether no two positions of seenNodes name one step. Then a message whose node keys all
    // sit where seenNodes has them holds no key twice, and its walk keeps no record of the
    // steps it has met.
    mutable bool seenNodesDistinct = true;
  };
  static constexpr uint32_t noSlot = 0xFFFFFFFF;
  static constexpr int32_t noOffset = INT32_MIN;
  static constexpr unsigned maskPlanCount = 4;
  mutable MaskPlan maskPlans_[maskPlanCount];
  mutable unsigned nextMaskPlan_ = 0;
  MaskPlan const& maskPlan(uint32_t mask) const;
  static void* memberOf(FieldStep const& step, BaseObject* object) {
    if (step.offset != noOffset)
      return reinterpret_cast<char*>(object) + step.offset;
    return step.access ? step.access(object) : object;
  }
  // Whether the steps of seenNodes are pairwise distinct.
  static bool distinctSteps(vector<MaskPlan::Seen> const& seen, uint32_t stepCount);

  // A message of a few fields (a notification of one change) is read by looking its keys up
  // here instead of asking every field of the type whether the message holds it. Sorted by
  // message key; made again whenever fields were added since.
  struct KeyedField {
    uint32_t key;
    uint32_t index;  // in properties
  };
  mutable vector<KeyedField> byKey_;
  mutable unsigned byKeyFor_ = ~0u;
  // For valueBytes: the fields whose size varies, and what the others come to together; made
  // again whenever fields were added since. A member of the kind's own type at a known distance
  // is sized in place; the others through their codec.
  enum class SizedForm : uint8_t { byCodec, text, block, u32List };
  struct SizedField {
    ObjectProperty const* property;
    int32_t offset;  // noOffset: asked of the property
    SizedForm form;
  };
  mutable vector<SizedField> sizedFields_;
  mutable uint64_t fixedValueBytes_ = 0;
  mutable unsigned sizedFor_ = ~0u;
  // Makes byKey_ again when fields were added since.
  void indexKeys() const;
  // Where the fields of the last messages read sat: per node position, u32 slot and bool slot,
  // the key found there and its fields' range in byKey_. Messages of one type mostly come in
  // one shape, so a key is mostly matched by one comparison instead of a search.
  struct SeenKey {
    uint32_t key;
    uint32_t first;  // in byKey_
    uint32_t count;
  };
  mutable vector<SeenKey> seenNodes_, seenU32s_, seenBools_;
  // The fields of the key at position `at` of one of those lists: remembered when the key is
  // the one seen there last, else searched for (and remembered for the first positions).
  SeenKey fieldsOf(vector<SeenKey>& seen, uint32_t at, uint32_t key) const;
  // How many fields of the last mask asked have a message field.
  mutable uint32_t countedMask_ = 0;
  mutable uint32_t idFieldsInMask_ = 0;
  // Reads (or takes) only the fields whose keys the message holds; false, nothing read, when
  // the message holds too many fields for that to pay.
  template <class Read>
  bool readFew(BaseObject* object, ob::message const& msg, uint32_t mask, Read&& read) const;
  // The walk over every field of the mask; fields held in the message's lists are found in one
  // pass over the lists and handed to readNode(step, node, member), the others to read(codec,
  // member).
  template <class Read, class ReadNode>
  void readAll(MaskPlan const& plan, BaseObject* object, ob::message const& msg, uint32_t mask, Read&& read,
               ReadNode&& readNode) const;
  // readAll for a plan whose fields may be read in any order: each field of the message is
  // handed to its field as the walk over the message meets it.
  template <class Read, class ReadNode>
  void readInPlace(MaskPlan const& plan, BaseObject* object, ob::message const& msg, uint32_t mask,
                   Read&& read, ReadNode&& readNode) const;
  // The step of the message key at `at` of one of a plan's position lists, remembered there.
  MaskPlan::Seen stepAt(MaskPlan const& plan, vector<MaskPlan::Seen>& seen, uint32_t at, uint32_t key) const;
  // Sets plan.inPlace and what it needs.
  void planInPlace(MaskPlan& plan) const;
  // Sets plan.programmed and its lists.
  static void planWrite(MaskPlan& plan);
  // The write of a programmed plan into a body prepare has just made; the slots are those of the
  // adopted layouts, null where there are none.
  static void writeProgrammed(MaskPlan const& plan, char const* from, ob::MessageBody& body,
                              ob::FieldTable::Entry* u32Slots, ob::FieldTable::Entry* boolSlots);
};

namespace object_detail {
template <class T>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
  using Class = C;
  using Type = M;
};
template <class M>
constexpr QenKind kindOf() {
  if constexpr (std::is_same_v<M, bool>)
    return QenKind::boolean;
  else if constexpr (std::is_same_v<M, uint32_t>)
    return QenKind::u32;
  else if constexpr (std::is_same_v<M, uint64_t>)
    return QenKind::u64;
  else if constexpr (std::is_same_v<M, string>)
    return QenKind::text;
  else if constexpr (std::is_same_v<M, vector<uint8_t>>)
    return QenKind::raw;
  else if constexpr (std::is_same_v<M, vector<uint32_t>>)
    return QenKind::u32List;
  else if constexpr (std::is_same_v<M, vector<string>>)
    return QenKind::textList;
  else if constexpr (std::is_same_v<M, addr6>)
    return QenKind::ipv6;
  else
    static_assert(sizeof(M) == 0, "no message codec for this member type");
}
constexpr uint32_t defaultCode(QenKind kind) {
  switch (kind) {
    case QenKind::boolean:
      return 1000;
    case QenKind::u64:
      return 1003;
    case QenKind::text:
      return 1004;
    case QenKind::raw:
      return 1005;
    case QenKind::u32List:
      return 1006;
    case QenKind::textList:
      return 1008;
    case QenKind::ipv6:
      return 1018;
    default:
      return 1001;
  }
}
}  // namespace object_detail

template <auto Member>
ObjectProperty* ObjectInterface::addMember(char const* name, uint32_t fieldId, uint32_t typeCode,
                                           IConvertor* convertor, uint32_t flags) {
  using Info = object_detail::MemberOf<decltype(Member)>;
  using C = typename Info::Class;
  static_assert(std::is_base_of_v<BaseObject, C>, "fields live in objects");
  constexpr QenKind kind = object_detail::kindOf<typename Info::Type>();
  MemberAccess access = [](BaseObject* o) -> void* { return &(static_cast<C*>(o)->*Member); };
  ObjectProperty* p =
      add(name, access, newQenField(kind, fieldId),
          typeCode == 0xFFFFFFFF ? object_detail::defaultCode(kind) : typeCode, convertor, flags);
  p->plainMember = true;
  return p;
}

// Every blank (0x20) removed; other white space stays.
string stripSpaces(string const& text);
// The depth dumps indent by (the base context's trace depth when there is one).
int& dumpDepth();
