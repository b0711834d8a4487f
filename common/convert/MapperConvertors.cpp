// The two mapper kinds: the names of the source objects that refer to an id. FastMapper walks the
// whole source enumeration for every text; MultiMapper keeps an index from referenced id to the
// ascending ids of the sources that refer to it, kept up to date from the enumerations' events.
#include <algorithm>
#include <map>
#include <vector>

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ValueCells.h"
#include "runtime/Vector.h"

namespace {

using convert_cells::u32;

// What both kinds need to get from an id to a text. The ref_ptr members keep the enumerations and
// the name convertor alive as long as the mapper.
struct MapperFields {
  ref_ptr<IEnum> targets;
  ref_ptr<IEnum> sources;
  MemberAccess reference;
  MemberAccess name;
  ref_ptr<IConvertor> nameConvertor;
  bool multiLine;
  bool referenceIsList;

  char const* separator() const { return multiLine ? "\r\n" : ", "; }
  // Calls f for each id the object refers to.
  template <class F>
  void eachReference(BaseObject* object, F f) const {
    // The accessor yields the address of the field, and referenceIsList alone decides how it is
    // read. The flag must match the real type of the field, because nothing checks the cast.
    void* at = reference(object);
    if (referenceIsList) {
      for (uint32_t id : *static_cast<vector<uint32_t> const*>(at))
        f(id);
    } else {
      f(*static_cast<uint32_t const*>(at));
    }
  }
  void appendName(string& out, BaseObject* object) const {
    // An empty text marks the first name, so callers must pass the same string for the whole list
    // and start it empty.
    if (!out.empty())
      out.append(separator());
    out.append(nameConvertor->toString(name(object)));
  }
};

// The shared part of both kinds: the value 0xFFFFFFFF is "no id", nothing can be typed.
class MapperBase : public Convertor {
 public:
  explicit MapperBase(MapperFields fields) : f_(std::move(fields)) {}
  void fromString(void* value, string const&) const override { *static_cast<uint32_t*>(value) = 0xFFFFFFFFu; }
  bool isValid(string const&) const override { return false; }
  bool isSet(void const* value) const override { return u32(value) != 0xFFFFFFFFu; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0xFFFFFFFFu; }

 protected:
  MapperFields f_;
};

class FastMapperConvertor final : public MapperBase {
 public:
  using MapperBase::MapperBase;
  // Keeps no state, so each text reflects the sources as they are at that moment, in the order of
  // their enumeration, at the price of a full walk.
  string toString(void const* value) const override {
    uint32_t target = u32(value);
    string out;
    for (BaseObject* s = f_.sources->next(nullptr); s; s = f_.sources->next(s)) {
      // The whole list is examined before the name is appended, so a source referring to {5, 7, 5}
      // appears once for target 5.
      bool match = false;
      f_.eachReference(s, [&](uint32_t id) { match = match || id == target; });
      if (match)
        f_.appendName(out, s);
    }
    return out;
  }
  string typeName() const override { return string("fast mapper"); }
};

// The subscriptions keep index_ in step with the sources, toString reads it, and changeEvent tells
// views when to ask again. The work moves from each text to each event.
class MultiMapperConvertor final : public MapperBase {
 public:
  // changes_ is made in the initialiser, ahead of both subscriptions, because their callbacks fire
  // it.
  explicit MultiMapperConvertor(MapperFields fields) : MapperBase(std::move(fields)), changes_(new Dependee) {
    targetsSubscription_ = f_.targets->subscribe([this](unsigned kind, BaseObject*) {
      if (kind == enum_change::reset)
        rebuild();
      changes_->fire(nullptr);
    });
    sourcesSubscription_ =
        f_.sources->subscribe([this](unsigned kind, BaseObject* entry) { onSource(kind, entry); });
    // Picks up the sources that existed before the subscription; later ones arrive as events.
    rebuild();
  }
  string toString(void const* value) const override {
    string out;
    // Uses find because operator[] would insert an empty list for each id that is merely looked
    // up.
    auto it = index_.find(u32(value));
    if (it == index_.end())
      return out;
    for (uint32_t id : it->second) {
      // The index holds ids, not objects, so a source that its enumeration no longer finds is
      // skipped. Names are read now, not taken from the index.
      if (BaseObject* s = f_.sources->find(id))
        f_.appendName(out, s);
    }
    return out;
  }
  string typeName() const override { return string("multi mapper"); }
  IDependee* changeEvent() const override { return changes_.get(); }

 private:
  // Inserts at the sorted place and reports whether anything was new. With {3, 9} and id 5,
  // lower_bound stops at 9 and the list becomes {3, 5, 9}; a second call finds 5 and changes
  // nothing.
  bool add(BaseObject* s) {
    bool changed = false;
    uint32_t id = s->getId();
    f_.eachReference(s, [&](uint32_t target) {
      std::vector<uint32_t>& ids = index_[target];
      auto at = std::lower_bound(ids.begin(), ids.end(), id);
      if (at == ids.end() || *at != id) {
        ids.insert(at, id);
        changed = true;
      }
    });
    return changed;
  }
  // Looks under the references the object holds at this moment, so the entry of a removal event
  // must still be readable. The binary search relies on the ascending order that add keeps.
  bool remove(BaseObject* s) {
    bool changed = false;
    uint32_t id = s->getId();
    f_.eachReference(s, [&](uint32_t target) {
      auto list = index_.find(target);
      if (list == index_.end())
        return;
      auto at = std::lower_bound(list->second.begin(), list->second.end(), id);
      if (at != list->second.end() && *at == id) {
        list->second.erase(at);
        changed = true;
        // Lists that run empty are dropped, so each key in the index has at least one source. The
        // iterator is not used after the erase.
        if (list->second.empty())
          index_.erase(list);
      }
    });
    return changed;
  }
  // Sources may come in any order, since add sorts each id into its list.
  void rebuild() {
    index_.clear();
    for (BaseObject* s = f_.sources->next(nullptr); s; s = f_.sources->next(s))
      add(s);
  }
  // A changed source is added under its present reference; an old reference it left keeps it
  // (and shows its name) until the next rebuild.
  void onSource(unsigned kind, BaseObject* entry) {
    bool changed = false;
    // Tested before the null check, as a reset concerns the whole enumeration and needs no entry.
    if (kind == enum_change::reset) {
      rebuild();
      changed = true;
    } else if (!entry) {
      // add and remove both call getId on the entry, so an event without one must end here.
      return;
    } else if (kind == enum_change::removed) {
      changed = remove(entry);
    } else {
      changed = add(entry);
    }
    if (changed)
      changes_->fire(nullptr);
  }

  ref_ptr<Dependee> changes_;
  ref_ptr<IBase> targetsSubscription_;
  ref_ptr<IBase> sourcesSubscription_;
  std::map<uint32_t, std::vector<uint32_t>> index_;
};

MapperFields fields(IEnum* targets, IEnum* sources, MemberAccess reference, MemberAccess name,
                    IConvertor* nameConvertor, bool multiLine, bool referenceIsList) {
  // The values must follow the member order of MapperFields. Targets and sources share a type, as
  // do the two accessors and the two flags, so a swapped pair would still compile.
  return MapperFields{targets, sources, reference, name, nameConvertor, multiLine, referenceIsList};
}

}  // namespace

IConvertor* newFastMapperConvertor(IEnum* targets, IEnum* sources, MemberAccess referenceAccess,
                                   MemberAccess nameAccess, IConvertor* nameConvertor, bool multiLine,
                                   bool referenceIsList) {
  return new FastMapperConvertor(
      fields(targets, sources, referenceAccess, nameAccess, nameConvertor, multiLine, referenceIsList));
}
IConvertor* newMultiMapperConvertor(IEnum* targets, IEnum* sources, MemberAccess referenceAccess,
                                    MemberAccess nameAccess, IConvertor* nameConvertor, bool multiLine,
                                    bool referenceIsList) {
  return new MultiMapperConvertor(
      fields(targets, sources, referenceAccess, nameAccess, nameConvertor, multiLine, referenceIsList));
}
