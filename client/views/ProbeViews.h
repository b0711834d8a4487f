// The probes' list and settings dialog. The dialog's cards follow the probe type, and within an
// SNMP probe the value type picks the comparisons and the value's field; the values of hidden
// cards stay in the edited copy untouched.
#pragma once

#include <cstdint>

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "client/views/ComboCards.h"
#include "common/object/IEnum.h"

class ObjectList;

class ProbeListView final : public ListPanel {
 public:
  ProbeListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Probes"; }
  uint32_t featureFlags() override { return 206; }
};

class ProbeSettingsDialog final : public ObjectWindow {
 public:
  ProbeSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

 private:
  vector<ref_ptr<ComboCards>> cards_;
};

// The comparisons an SNMP value type offers: the textual ones for octet string, object id and
// opaque, the numeric ones for the others.
IEnum* probeComparisons(uint32_t snmpValueType);
// The probe types, 1 "ICMP" to 8 "Function".
IEnum* probeTypeEnum();
