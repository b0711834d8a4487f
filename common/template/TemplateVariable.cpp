// The variable kinds: field values through their convertors, the server's clock and fixed texts.
#include "common/template/TemplateVariable.h"

#include <ctime>

#include "common/convert/text/TimeText.h"
#include "runtime/Ostream.h"

string TemplateVariable::value(BaseObject*) {
  return string();
}

FieldVariable::FieldVariable(string const& name, ObjectInterface* objectClass, string const& fieldName,
                             IConvertor* convertor, MemberAccess access)
    : TemplateVariable(name),
      objectClass_(objectClass),
      className_(objectClass ? objectClass->typeName : string()),
      fieldName_(fieldName),
      convertor_(convertor),
      access_(access) {}

namespace {
bool isOfClass(BaseObject const* object, ObjectInterface const* wanted) {
  for (ObjectInterface const* i = object->getIface(); i; i = i->base) {
    if (i == wanted)
      return true;
  }
  return false;
}
}  // namespace

string FieldVariable::value(BaseObject* object) {
  // Sets that mix classes hand each variable whatever object the caller has; a variable of
  // another class must not read its member out of it.
  if (!object || (objectClass_ && !isOfClass(object, objectClass_)))
    return string("?");
  void* member = access_(object);
  if (!member)
    return string("?");
  return convertor_->toString(member);
}

ClockVariable::ClockVariable(string const& name, IServerSettings* settings, bool withDate)
    : TemplateVariable(name), settings_(settings), withDate_(withDate) {}

string ClockVariable::value(BaseObject*) {
  uint32_t now = settings_ ? settings_->getServerLocalTime() : uint32_t(::time(nullptr));
  return formatDateTime(now, withDate_ ? 0 : now);
}

string SConvertor::value(BaseObject*) {
  cout << "SConvertor get value \n";
  return text_;
}
