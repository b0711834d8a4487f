// The read-only windows of SNMP table rows: interfaces (tabbed: general, counters, rates),
// storage, routes, wireless stations, registrations and queues. Each shows first how long ago the
// server read the row; interface indexes are shown by the name among the interfaces polled from
// the row's own agent and address.
#pragma once

#include "client/object/ObjectWindow.h"

class SnmpInterfaceDialog final : public ObjectWindow {
 public:
  SnmpInterfaceDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class SnmpStorageDialog final : public ObjectWindow {
 public:
  SnmpStorageDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class SnmpRouteDialog final : public ObjectWindow {
 public:
  SnmpRouteDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class SnmpWirelessStationDialog final : public ObjectWindow {
 public:
  SnmpWirelessStationDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class SnmpRegistrationEntryDialog final : public ObjectWindow {
 public:
  SnmpRegistrationEntryDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class SnmpQueueDialog final : public ObjectWindow {
 public:
  SnmpQueueDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};
