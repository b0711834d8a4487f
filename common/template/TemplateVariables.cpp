// A list of template variables and how fields are added to it.
#include "common/template/TemplateVariables.h"

#include "runtime/Ostream.h"

TemplateVariables::TemplateVariables(IServerSettings* settings) : settings_(settings) {
  addVariable(new TimeVariable(string("Time"), settings));
  addVariable(new TimeAndDateVariable(string("TimeAndDate"), settings));
}

void TemplateVariables::setClass(ObjectInterface* objectClass, string const& className) {
  objectClass_ = objectClass;
  className_ = className;
}

bool TemplateVariables::addField(string const& name, IConvertor* convertor, MemberAccess access,
                                 bool secret) {
  // A password expanded into a command line is readable by every local user through the
  // process table, and into a label by whoever looks at the screen.
  ref_ptr<IConvertor> hold(convertor);
  if (secret || !access) {
    cout << "TemplateVariables: " << className_ << "." << name << " not offered\n";
    return false;
  }
  string full = className_;
  full.append(".");
  full.append(name);
  addVariable(new FieldVariable(full, objectClass_, name, convertor, access));
  return true;
}

bool TemplateVariables::addNamedField(string const& name, char const* fieldName, IConvertor* convertor) {
  ObjectProperty* p = objectClass_ ? objectClass_->find(fieldName) : nullptr;
  if (!p) {
    ref_ptr<IConvertor> drop(convertor);
    cout << "TemplateVariables: " << className_ << " has no field " << fieldName << '\n';
    return false;
  }
  return addField(name, convertor, p->access, p->secret);
}

void TemplateVariables::addVariable(TemplateVariable* variable) {
  ref_ptr<TemplateVariable> hold(variable);
  variable->setId(BaseObject::noId);
  if (!add(variable))
    cout << "TemplateVariables: " << variable->name() << " not added\n";
}
