// TemplateVariables: one list of variables offered for one kind of object (a local enumeration,
// in the order of adding), and TemplateVariableSet, the eleven lists a session builds after login.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/convert/ServerSettings.h"
#include "common/mirror/LocalEnum.h"
#include "common/template/TemplateVariable.h"

class TemplateVariables final : public LocalEnum<TemplateVariable> {
 public:
  // Holds "Time" and "TimeAndDate". settings may be null (the local clock).
  explicit TemplateVariables(IServerSettings* settings);

  // Further fields are of this class: their names start with its name and ".".
  void setClass(ObjectInterface* objectClass, string const& className);
  // Adds "<class>.<name>" reading the member through access with the convertor (held). A field
  // marked secret is refused (false, nothing added): passwords never expand into texts.
  [[nodiscard]] bool addField(string const& name, IConvertor* convertor, MemberAccess access,
                              bool secret = false);
  // The same for a field of the class named fieldName, read through its own accessor; false
  // when the class has no such field or it is secret.
  [[nodiscard]] bool addNamedField(string const& name, char const* fieldName, IConvertor* convertor);
  // Adds a variable made elsewhere.
  void addVariable(TemplateVariable* variable);

  IServerSettings* settings() const { return settings_.get(); }
  string const& currentClass() const { return className_; }
  ObjectInterface* currentClassIface() const { return objectClass_; }

 private:
  ref_ptr<IServerSettings> settings_;
  ObjectInterface* objectClass_ = nullptr;
  string className_;
};

// The session's eleven lists, by index: 0 Device, 1 DeviceType, 2 Service, 3 Probe, 4 Network,
// 5 NetMap, 6 SNMP interface rows, 7 router-system interface rows, 8 Admin, 9 Device with its
// type and the user, 10 Service with its device, the device's type and its probe.
class TemplateVariableSet final : public RefCounted {
 public:
  static constexpr unsigned count = 11;
  enum Index : unsigned {
    device,
    deviceType,
    service,
    probe,
    network,
    netMap,
    snmpInterface,
    routerInterface,
    admin,
    deviceWithTypeAndAdmin,
    serviceWithDeviceAndProbe
  };
  TemplateVariables* at(unsigned index) const { return lists_[index].get(); }
  ref_ptr<TemplateVariables> lists_[count];

 protected:
  ~TemplateVariableSet() override = default;
};
