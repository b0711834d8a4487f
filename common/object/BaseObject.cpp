// The root object's own behaviour: its text form, its marks and colours, and the per-type
// editable/enabled rules that its descriptor carries.
#include "common/object/BaseObject.h"

#include "base/RefPtr.h"
#include "base/Text.h"
#include "common/object/ObjectInterface.h"
#include "common/object/TypeRegistry.h"
#include "runtime/IntrusiveTree.h"

// Implements the root object's copying, text form, field reading and writing, and its enabled and
// editable state. Field access and the state rules go through the descriptor that the virtual
// getIface returns, so a derived type changes them by supplying its own; without a descriptor,
// fields are left alone and the object counts as editable and enabled. Row marks and text colour
// follow from isEnabled.
BaseObject::BaseObject(uint32_t id, string const& name) : id_(id), name_(name) {}

BaseObject::BaseObject(BaseObject const& other) : RefCounted(other), id_(other.id_), name_(other.name_) {}

BaseObject& BaseObject::operator=(BaseObject const& other) {
  id_ = other.id_;
  name_ = other.name_;
  return *this;
}

BaseObject::~BaseObject() {
  intrusive_tree::unlink(&idNode_);
}

string BaseObject::toString() const {
  // The cut comes before the escaping and counts raw bytes: a 31-byte name keeps 30 and gains
  // "...", and one \n among those 30 makes the text 34 characters long.
  string shown = name_.size() > 30 ? string(name_, 0, 30) + "..." : name_;
  string text;
  for (unsigned i = 0; i < shown.size(); ++i) {
    // A \r\n pair gives one \n mark, the extra step skipping its second byte; a \r on its own is
    // copied unchanged.
    if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') {
      text.append("\\n");
      ++i;
    } else if (shown[i] == '\n') {
      text.append("\\n");
    } else {
      text.push_back(shown[i]);
    }
  }
  ObjectInterface* iface = getIface();
  return formatString("%s-%p-%s(%u)", iface ? iface->typeName.c_str() : "", static_cast<void const*>(this),
                      text.c_str(), getId());
}

ObjectInterface* BaseObject::getIface() const {
  return TypeRegistry::instance().root();
}

void BaseObject::writeFields(ob::message& msg, uint32_t mask) const {
  if (ObjectInterface* iface = getIface())
    iface->writeFields(this, msg, mask);
}

namespace {

// The message takeFields hands to readFields on this thread; only the descriptor's read of
// exactly that message may take from it.
thread_local ob::message const* takenMessage = nullptr;

}  // namespace

void BaseObject::readFields(ob::message const& msg, uint32_t mask) {
  ObjectInterface* iface = getIface();
  if (!iface)
    return;
  // Matched by address, so an override that reads some other message during a take still copies
  // from that one.
  if (&msg == takenMessage)
    iface->takeFields(this, const_cast<ob::message&>(msg), mask);  // takeFields was given it writable
  else
    iface->readFields(this, msg, mask);
}

void BaseObject::takeFields(ob::message& msg, uint32_t mask) {
  // Saved and put back because a take may run inside another on this thread; the outer message
  // must be takeable again afterwards.
  ob::message const* outer = takenMessage;
  takenMessage = &msg;
  readFields(msg, mask);
  takenMessage = outer;
}

bool BaseObject::isEditable() const {
  ObjectInterface* iface = getIface();
  if (!iface)
    return true;
  switch (iface->rules.editable) {
    case TypeRules::Editable::always:
      return true;
    case TypeRules::Editable::never:
      return false;
    case TypeRules::Editable::unlessField:
      // The rule's field must be a bool member, since its storage is read through an untyped
      // pointer.
      return !*static_cast<bool const*>(iface->rules.editableField->member(this));
  }
  return true;
}

bool BaseObject::isEnabled() const {
  ObjectInterface* iface = getIface();
  if (!iface)
    return true;
  TypeRules const& r = iface->rules;
  switch (r.enabled) {
    case TypeRules::Enabled::always:
      return true;
    case TypeRules::Enabled::field:
      return *static_cast<bool const*>(r.enabledField->member(this));
    case TypeRules::Enabled::notField:
      return !*static_cast<bool const*>(r.enabledField->member(this));
    case TypeRules::Enabled::fieldEquals:
      // Here the field must be a uint32_t: with enabledValue 2, a member holding 2 means enabled
      // and any other value disabled.
      return *static_cast<uint32_t const*>(r.enabledField->member(this)) == r.enabledValue;
  }
  return true;
}

void BaseObject::setEnabled(bool enabled) {
  ObjectInterface* iface = getIface();
  if (!iface)
    return;
  TypeRules const& r = iface->rules;
  // Only the two bool rules can be written back. Under always and fieldEquals the call changes
  // nothing, so isEnabled may still return true after setEnabled(false).
  if (r.enabled == TypeRules::Enabled::field)
    *static_cast<bool*>(r.enabledField->member(this)) = enabled;
  else if (r.enabled == TypeRules::Enabled::notField)
    *static_cast<bool*>(r.enabledField->member(this)) = !enabled;
}

FlagLetter* disabledFlagLetter() {
  static ref_ptr<FlagLetter> mark = createFlagLetter('X', "disabled", 0);
  return mark.get();
}

void BaseObject::getFlagMarks(vector<FlagLetter*>& marks) const {
  if (!isEnabled())
    marks.push_back(disabledFlagLetter());
}

Color BaseObject::getTextColor() const {
  return Color{isEnabled() ? 8 : 17};
}

string objectLogPrefix(BaseObject const* object) {
  return object->toString() + ": ";
}

void printObject(ostream& out, BaseObject const* object) {
  if (!object) {
    out << "NULL";
    return;
  }
  if (ObjectInterface* iface = object->getIface())
    iface->dump(object, out);
}
