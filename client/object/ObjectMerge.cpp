// Merging several objects into one edit object and writing the edit back.
#include "client/object/ObjectMerge.h"

#include "base/Text.h"
#include "common/object/ObjectInterface.h"
#include "common/object/QenField.h"
#include "message/Ids.h"

namespace objectmerge {

namespace {

// Lets one edit object stand for several objects. First mergeObjects fills it with the values they
// share; after editing, writtenFields and changedFields work out which fields count as set, and
// propagateChanges copies those into the objects. Values are compared and copied in encoded form,
// so nothing here depends on a field's type. The flag vectors are indexed like the edit object's
// property list, so touched flags passed in must follow that order.
vector<ref_ptr<ObjectProperty>> const* fieldsOf(BaseObject const* object) {
  ObjectInterface* iface = object ? object->getIface() : nullptr;
  return iface ? &iface->properties : nullptr;
}

}  // namespace

bool isIdField(ObjectProperty const* property) {
  return property->codec && property->codec->fieldId() == ob::STD_ID;
}

// Compares each object's encoded value with the first one's and gives up at the first difference:
// 5, 5, 5 answers 5, while 5, 5, 7 answers the fallback. A single object answers its own value.
string commonValue(ObjectProperty const* property, ObjectArray const* objects, string const& fallback) {
  if (!objects || objects->empty())
    return fallback;
  string first = property->encodeValue(objects->at(0));
  for (uint32_t i = 1; i < objects->size(); ++i) {
    if (property->encodeValue(objects->at(i)) != first)
      return fallback;
  }
  return first;
}

void mergeObjects(BaseObject* edit, ObjectArray const* objects) {
  auto const* fields = fieldsOf(edit);
  if (!fields || !objects || objects->empty())
    return;
  for (ObjectProperty const* property : *fields) {
    // Used as the fallback, so a field the objects disagree on keeps what the edit object held
    // before.
    string current = property->encodeValue(edit);
    property->decodeValue(edit, commonValue(property, objects, current));
  }
  // Existing objects are edited under id 0. For a new object the id is left alone, because
  // makeTitle reads noId as "New".
  if (objects->at(0)->getId() != BaseObject::noId)
    edit->setId(0);
}

string makeTitle(string const& typeName, BaseObject const* edit, ObjectArray const* objects) {
  if (objects && objects->isMultiple()) {
    string names;
    for (ref_ptr<BaseObject> const& object : *objects) {
      if (object->name().empty())
        continue;
      if (!names.empty())
        names += ", ";
      names += object->name();
    }
    if (!names.empty())
      names += " - ";
    // Objects named a and b of type "Device" give "a, b - 2 Devices"; if neither has a name, "2
    // Devices" remains.
    return names + formatString("%u ", objects->size()) + typeName + "s";
  }
  if (edit->getId() == BaseObject::noId)
    return "New " + typeName;
  if (!edit->name().empty() && edit->name() != typeName)
    return edit->name() + " - " + typeName;
  return typeName;
}

// Finds the fields that store sets by running it twice from different starting values. With
// objects holding 5 and 7, a field that ends as 9 both times was written, while one that ends as 5
// and then 7 was left alone. Fields on which the objects agree are reported false, as there is no
// second value to test with.
vector<bool> writtenFields(BaseObject* edit, ObjectArray const* objects, function<void()> const& store) {
  auto const* fields = fieldsOf(edit);
  vector<bool> written;
  if (!fields || !objects || objects->empty())
    return written;
  uint32_t n = fields->size();
  written.resize(n, false);
  vector<string> saved, first, other;
  for (ObjectProperty const* property : *fields) {
    saved.push_back(property->encodeValue(edit));
    // Two values the objects hold for the field, different when the objects disagree.
    string a = property->encodeValue(objects->at(0));
    string b = a;
    for (uint32_t i = 1; i < objects->size() && b == a; ++i)
      b = property->encodeValue(objects->at(i));
    first.push_back(std::move(a));
    other.push_back(std::move(b));
  }
  bool anyDisagreement = false;
  for (uint32_t i = 0; i < n; ++i)
    anyDisagreement = anyDisagreement || first[i] != other[i];
  if (anyDisagreement && store) {
    auto storeOnto = [&](vector<string> const& base) {
      for (uint32_t i = 0; i < n; ++i)
        (*fields)[i]->decodeValue(edit, base[i]);
      store();
      vector<string> result;
      for (ObjectProperty const* property : *fields)
        result.push_back(property->encodeValue(edit));
      return result;
    };
    vector<string> fromFirst = storeOnto(first);
    vector<string> fromOther = storeOnto(other);
    for (uint32_t i = 0; i < n; ++i)
      written[i] = first[i] != other[i] && fromFirst[i] == fromOther[i];
  }
  // The trial runs leave their own values in the edit object, so the saved ones are put back.
  for (uint32_t i = 0; i < n; ++i)
    (*fields)[i]->decodeValue(edit, saved[i]);
  return written;
}

void setInAll(ObjectProperty const* property, ObjectArray* objects, string const& value) {
  for (ref_ptr<BaseObject> const& object : *objects)
    property->decodeValue(object, value);
}

vector<bool> changedFields(BaseObject const* edit, BaseObject const* fresh, ObjectArray const* objects,
                           vector<bool> const& touched) {
  auto const* fields = fieldsOf(edit);
  vector<bool> changed;
  if (!fields || !objects)
    return changed;
  changed.resize(fields->size(), false);
  for (uint32_t i = 0; i < fields->size(); ++i) {
    ObjectProperty const* property = (*fields)[i];
    // The edit object's id is 0 for existing objects: written back, it would send every set
    // command for object 0.
    if (isIdField(property))
      continue;
    // Where the objects disagree, the fresh object's value is the base for comparison, or an empty
    // string without one.
    string before = commonValue(property, objects, fresh ? property->encodeValue(fresh) : string());
    // Covers what the comparison cannot see: if the objects hold 5 and 7, fresh holds 0 and the
    // user enters 0, the edit equals the base although the objects must change. Fields past the
    // end of touched count as untouched.
    bool userSet = i < touched.size() && touched[i];
    changed[i] = userSet || property->encodeValue(edit) != before;
  }
  return changed;
}

uint32_t propagateChanges(BaseObject const* edit, BaseObject const* fresh, ObjectArray* objects,
                          vector<bool> const& touched) {
  vector<bool> changed = changedFields(edit, fresh, objects, touched);
  auto const* fields = fieldsOf(edit);
  uint32_t count = 0;
  // The list is empty when the edit object has no fields or objects is null, so neither pointer is
  // followed then.
  for (uint32_t i = 0; i < changed.size(); ++i) {
    if (changed[i]) {
      setInAll((*fields)[i], objects, (*fields)[i]->encodeValue(edit));
      ++count;
    }
  }
  return count;
}

}  // namespace objectmerge
