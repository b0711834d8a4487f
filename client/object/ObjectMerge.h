// The rules by which one settings window edits several objects of a type through a single edit
// object: the shown value of each field (the objects' common value, else a default), the
// window's title, and which fields an apply writes back into every object. Plain functions over
// the type's field list, so that the window and its tests share them.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "client/object/ObjectArray.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectProperty.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace objectmerge {

// Whether the field is the object id, which an edit never writes into the objects: the edit
// object's id only tells "new" (-1) from "existing" (0).
bool isIdField(ObjectProperty const* property);

// The first object's encoded value when every object encodes the same bytes; else fallback.
string commonValue(ObjectProperty const* property, ObjectArray const* objects, string const& fallback);

// For every field of the edit object's type: the common value of the objects, with the edit
// object's current value where they disagree. Then the edit object's id becomes 0 when the
// first object exists on the server (its id is not -1), else it stays as merged.
void mergeObjects(BaseObject* edit, ObjectArray const* objects);

// "a, b - 2 Devices" for several, "New Device" for a new one, "gw - Device" for one named
// other than its type, else the type name.
string makeTitle(string const& typeName, BaseObject const* edit, ObjectArray const* objects);

// The fields (by index in the type's field list) that the given store writes, whatever value it
// writes: it is run on two states of the edit object that differ in every field on which the
// objects disagree, and a field it sets alike in both is one it wrote. Fields on which the
// objects agree are never reported (writing their common value back changes nothing). The edit
// object is left as it was.
vector<bool> writtenFields(BaseObject* edit, ObjectArray const* objects, function<void()> const& store);

// Decodes the value into the field of every object.
void setInAll(ObjectProperty const* property, ObjectArray* objects, string const& value);

// The fields (by index in the type's field list) the user changed: those whose edit value
// differs from what the window showed (the objects' common value, else the fresh object's
// default), and those marked in `touched` (indexed like the field list; may be shorter). Never
// the id.
vector<bool> changedFields(BaseObject const* edit, BaseObject const* fresh, ObjectArray const* objects,
                           vector<bool> const& touched);

// Writes each changed field (changedFields) into every object with its edit value. The id is
// never written. Answers how many fields were written.
uint32_t propagateChanges(BaseObject const* edit, BaseObject const* fresh, ObjectArray* objects,
                          vector<bool> const& touched);

}  // namespace objectmerge
