// The session-aware column factories: each picks the convertors, the tooltip kind, whether the
// cell is optional and the alignment of one kind of field.
#include "gui/table/ObjectColumns.h"

#include "common/convert/AddressConvertors.h"
#include "common/convert/ClientContext.h"
#include "common/convert/CombinedConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/ManufacturerConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/session/Session.h"
#include "common/snmp/OidConvertor.h"
#include "common/types/Config.h"
#include "common/types/Device.h"

namespace object_column_factories {

constexpr bool left = true;
constexpr bool right = false;
constexpr bool optional = true;
constexpr bool plain = false;

IServerSettings* configOf(Session* session) {
  return session ? session->getConfig() : nullptr;
}

ColumnValue* sessionColumn(MemberAccess field, bool isOptional, bool align, IConvertor* display,
                           IConvertor* full, Session* session, ObjectTooltipKind kind) {
  return new SessionFieldColumnValue(align, isOptional, field, display, full, session, kind);
}

// The shell's shared manufacturer-name convertor; one of our own where no shell runs.
IConvertor* macVendorConvertor() {
  if (IClientContext* context = clientContext())
    return context->manufacturerNameConvertor();
  static IConvertor* own = [] {
    IConvertor* made = newMacManufacturerNameConvertor();
    made->addRef();
    return made;
  }();
  return own;
}

}  // namespace object_column_factories

using namespace object_column_factories;

ColumnValue* createOidColumn(MemberAccess field, IEnum* mibNodes) {
  return new FieldColumnValue(left, field, newOidConvertor(mibNodes), nullptr);
}

ColumnValue* createRegexpColumn(MemberAccess field) {
  return new FieldColumnValue(left, field, newRegExpConvertor(), nullptr);
}

ColumnValue* createMacColumn(MemberAccess field, Session* session) {
  IConvertor* full =
      newDoubleFieldConvertor(wholeValue, newMacAddressConvertor(), wholeValue, macVendorConvertor(), " - ");
  return sessionColumn(field, optional, left, newMacManufacturerConvertor(configOf(session)), full, session,
                       ObjectTooltipKind::macAddress);
}

ColumnValue* createPhysAddressColumn(MemberAccess field, Session* session) {
  IConvertor* full = newDoubleFieldConvertor(wholeValue, newPhysAddrConvertor(), wholeValue,
                                             newManufacturerConvertor(), " - ");
  return sessionColumn(field, optional, left, newPhysAddrManufacturerConvertor(configOf(session)), full,
                       session, ObjectTooltipKind::physAddress);
}

ColumnValue* createIpColumn(MemberAccess field, Session* session) {
  return sessionColumn(field, optional, left, newIpAddressConvertor(true), nullptr, session,
                       ObjectTooltipKind::ipAddress);
}

ColumnValue* createIpListColumn(MemberAccess field, Session* session) {
  IConvertor* list = newListConvertor(newU32ListAdapter(), newIpAddressConvertor(true), false, false, false);
  return sessionColumn(field, optional, left, list, nullptr, session, ObjectTooltipKind::ipList);
}

// A range and a network start with their first address, so the address tooltip reads it there.
ColumnValue* createIpRangeColumn(MemberAccess field, Session* session) {
  return sessionColumn(field, optional, left, newAddressRangeConvertor(true, true), nullptr, session,
                       ObjectTooltipKind::ipAddress);
}

ColumnValue* createNetworkColumn(MemberAccess field, Session* session) {
  return sessionColumn(field, optional, left, newNetworkAddressConvertor(true, true), nullptr, session,
                       ObjectTooltipKind::ipAddress);
}

ColumnValue* createAgeColumn(MemberAccess field, Session* session) {
  return sessionColumn(field, plain, right, newAgeConvertor(configOf(session)), nullptr, session,
                       ObjectTooltipKind::none);
}

ColumnValue* createOptionalAgeColumn(MemberAccess field, Session* session) {
  return sessionColumn(field, optional, right, newAgeConvertor(configOf(session)), nullptr, session,
                       ObjectTooltipKind::none);
}

ColumnValue* createServerTimeColumn(MemberAccess field, Session* session) {
  // The server's wall clock needs its configuration; without one (disconnected) the time is
  // shown as UTC rather than read through a null configuration.
  IServerSettings* config = configOf(session);
  IConvertor* convertor = config ? newServerDateConvertor(config, false) : newDateConvertor();
  // A time of 0 is "never" (a file, log line or note without a time): an empty cell, not the
  // first second of 1970.
  return sessionColumn(field, optional, right, convertor, nullptr, session, ObjectTooltipKind::none);
}

ColumnValue* createDeviceColumn(MemberAccess field, Session* session) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  IEnum* entries = devices ? static_cast<IEnum*>(devices) : emptyEnum();
  return sessionColumn(field, optional, left, newSelectionConvertor(entries), nullptr, session,
                       ObjectTooltipKind::device);
}

IconColumnValue* createIconColumn(IEnum* rows) {
  return new IconColumnValue(rows);
}

NotesFlagsColumnValue* createNotesFlagsColumn(Session* session, IEnum* collection) {
  ref_ptr<NoteClassifier> notes = new NoteClassifier(session);
  return new NotesFlagsColumnValue(session, collection, notes.get());
}

NotesFlagsColumnValue* createNotesFlagsColumn(Session* session, IEnum* collection, NoteClassifier* notes) {
  return new NotesFlagsColumnValue(session, collection, notes);
}
