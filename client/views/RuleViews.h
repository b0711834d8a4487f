// The syslog and SNMP trap rules' lists and settings dialogs. A rule's optional conditions (the
// source address range, the regular expression) carry a presence flag and a negation flag; the
// cells and the dialogs show both.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "client/views/ComboCards.h"
#include "gui/table/ColumnValue.h"

class ObjectList;

// A rule condition's cell: empty while the presence flag is off, else the value's text, after
// "!" while the negation flag is on.
[[nodiscard]] ColumnValue* createRuleConditionColumn(MemberAccess value, IConvertor* convertor,
                                                     MemberAccess present, MemberAccess negated);

class SyslogRuleListView final : public ListPanel {
 public:
  SyslogRuleListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Syslog Rules"; }
  uint32_t featureFlags() override { return 255; }
};

class SnmpTrapRuleListView final : public ListPanel {
 public:
  SnmpTrapRuleListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Snmp Trap Rules"; }
  uint32_t featureFlags() override { return 255; }
};

class SyslogRuleSettingsDialog final : public ObjectWindow {
 public:
  SyslogRuleSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class SnmpTrapRuleSettingsDialog final : public ObjectWindow {
 public:
  SnmpTrapRuleSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

 private:
  ref_ptr<ComboCards> actionCards_;
};
