// Template variables: named values that user-written texts (map labels, tool commands, previews)
// refer to as "[Device.Name]". A variable reads one field of an object through a convertor, or a
// value of the session (the time, the user's name). Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/convert/ServerSettings.h"
#include "common/object/BaseObject.h"
#include "common/object/IConvertor.h"
#include "common/object/ObjectInterface.h"
#include "runtime/String.h"

class TemplateVariable : public BaseObject {
 public:
  TemplateVariable() = default;
  explicit TemplateVariable(string const& name) : BaseObject(noId, name) {}

  // The variable's text for the object; empty here.
  virtual string value(BaseObject* object);

 protected:
  ~TemplateVariable() override = default;
};

// One field of objects of a class. The member is reached through an accessor, never an offset;
// an accessor answering null (a member of a client subclass the object is not) shows "?".
class FieldVariable final : public TemplateVariable {
 public:
  // objectClass: the descriptor the objects must be of (or derive from); reading another
  // class's object through the accessor would read some other member.
  FieldVariable(string const& name, ObjectInterface* objectClass, string const& fieldName,
                IConvertor* convertor, MemberAccess access);

  // "?" for a null object or one of another class; else the convertor's text of the member.
  string value(BaseObject* object) override;

  string const& className() const { return className_; }
  string const& fieldName() const { return fieldName_; }

 private:
  ObjectInterface* objectClass_;
  string className_;
  string fieldName_;
  ref_ptr<IConvertor> convertor_;
  MemberAccess access_;
};

// The server's present wall-clock time: the time of day only (TimeVariable), or with the date
// (TimeAndDateVariable).
class ClockVariable : public TemplateVariable {
 public:
  string value(BaseObject* object) override;

 protected:
  // settings may be null: the local clock is then "now".
  ClockVariable(string const& name, IServerSettings* settings, bool withDate);
  ~ClockVariable() override = default;

 private:
  ref_ptr<IServerSettings> settings_;
  bool withDate_;
};

class TimeVariable final : public ClockVariable {
 public:
  TimeVariable(string const& name, IServerSettings* settings) : ClockVariable(name, settings, false) {}
};

class TimeAndDateVariable final : public ClockVariable {
 public:
  TimeAndDateVariable(string const& name, IServerSettings* settings) : ClockVariable(name, settings, true) {}
};

// A fixed text, whatever the object (the session's user name).
class SConvertor final : public TemplateVariable {
 public:
  SConvertor(string const& name, string const& text) : TemplateVariable(name), text_(text) {}
  // Logs "SConvertor get value " (never the text).
  string value(BaseObject* object) override;

 private:
  string text_;
};
