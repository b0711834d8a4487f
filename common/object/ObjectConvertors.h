// The convertor kinds that show rather than edit: a value through given functions, held objects
// through their dump, and the "data" field of a file object.
#pragma once

#include "base/Function.h"
#include "common/object/IConvertor.h"

class BaseObject;

// Display-only: the text is textFunction's; the order lessFunction's when given, else the texts'.
IConvertor* newFunctionConvertor(function<string(void const*)> textFunction,
                                 function<bool(void const*, void const*)> lessFunction = {});
// A ref_ptr<BaseObject> member: "NULL", or a line break and the object's dump.
IConvertor* newObjectPointerConvertor();
// A vector<ref_ptr<BaseObject>> member: a line break, then each element's dump or "NULL".
IConvertor* newObjectVectorConvertor();
// The "data" field of a file object (the whole object is the value). It shows nothing and
// accepts any text, and it never writes a file: parsing hands the file object and the bytes to
// the sink, whose owner decides where (and whether) they are stored. Without a sink the bytes
// are dropped and logged.
using FileDataSink = function<void(BaseObject* file, string const& data)>;
IConvertor* newFileDataConvertor(FileDataSink sink = {});
