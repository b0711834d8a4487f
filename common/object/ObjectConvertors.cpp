// The display-only convertor kinds of ObjectConvertors.h.
#include "common/object/ObjectConvertors.h"

#include <utility>

#include "base/Debug.h"
#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "runtime/StringBuf.h"

namespace {

// Either function may be empty. Without a text function every value shows as empty text, and
// without an order function the texts decide; with neither, no value orders before another.
class FunctionConvertor final : public Convertor {
 public:
  FunctionConvertor(function<string(void const*)> text, function<bool(void const*, void const*)> less)
      : text_(static_cast<function<string(void const*)>&&>(text)),
        less_(static_cast<function<bool(void const*, void const*)>&&>(less)) {}
  string toString(void const* value) const override { return text_ ? text_(value) : string(); }
  bool compare(void const* a, void const* b) const override {
    return less_ ? less_(a, b) : toString(a) < toString(b);
  }

 private:
  function<string(void const*)> text_;
  function<bool(void const*, void const*)> less_;
};

// Collects the whole dump in memory, so that the convertors can return it as one string.
string dumpText(BaseObject const* object) {
  ostringstream out;
  printObject(out, object);
  return out.str();
}

class ObjectPointerConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    // The value is the address of the ref_ptr member, not of the object. The pointer is only
    // borrowed for this call, which relies on the member keeping the object alive.
    BaseObject const* object = static_cast<ref_ptr<BaseObject> const*>(value)->get();
    return object ? "\n" + dumpText(object) : string("NULL");
  }
};

class ObjectVectorConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    string out("\n");
    // The elements follow each other with nothing added between them, and a null one leaves its
    // NULL in place. An empty vector gives just the line break.
    for (BaseObject const* object : *static_cast<vector<ref_ptr<BaseObject>> const*>(value))
      out.append(object ? dumpText(object) : string("NULL"));
    return out;
  }
};

// Writing the file here (as parsing once did) let a pasted text choose a path and overwrite
// files next to the program; the bytes go to the sink instead.
class FileDataConvertor final : public Convertor {
 public:
  explicit FileDataConvertor(FileDataSink sink) : sink_(std::move(sink)) {}
  // The value here is the whole file object and not one of its members, so the caller must pass
  // the object's BaseObject address. This method changes nothing in the object itself; what
  // happens to the bytes is up to the sink.
  void fromString(void* value, string const& text) const override {
    BaseObject* file = static_cast<BaseObject*>(value);
    // An empty function must not be called, so the missing sink is tested first and the loss is
    // logged with the object's prefix.
    if (sink_)
      sink_(file, text);
    else
      debugLog(objectLogPrefix(file) + "file data without a receiver dropped");
  }
  // The text is passed on as plain bytes and never parsed, so there is no form it could violate,
  // and an empty text is accepted as well.
  bool isValid(string const&) const override { return true; }

 private:
  FileDataSink sink_;
};

}  // namespace

IConvertor* newFunctionConvertor(function<string(void const*)> textFunction,
                                 function<bool(void const*, void const*)> lessFunction) {
  // The casts do the work of std::move: both functions are handed on to the convertor, which keeps
  // them for its lifetime, along with whatever they captured.
  return new FunctionConvertor(static_cast<function<string(void const*)>&&>(textFunction),
                               static_cast<function<bool(void const*, void const*)>&&>(lessFunction));
}
IConvertor* newObjectPointerConvertor() {
  return new ObjectPointerConvertor;
}
IConvertor* newObjectVectorConvertor() {
  return new ObjectVectorConvertor;
}
IConvertor* newFileDataConvertor(FileDataSink sink) {
  return new FileDataConvertor(std::move(sink));
}
