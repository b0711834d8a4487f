// The column factories of object lists whose cells depend on the session: its clock and
// settings, its mirrors and its notes, with tooltips that describe what lies behind a cell (see
// ObjectTooltips.h). Each returns a new value (count 0) for Table::addColumn; the first argument
// names the field shown, as for the plain factories of ColumnFactories.h.
#pragma once

#include "common/notes/NoteClassifier.h"
#include "gui/table/ObjectColumnValues.h"

class Session;

[[nodiscard]] ColumnValue* createOidColumn(MemberAccess field, IEnum* mibNodes);
[[nodiscard]] ColumnValue* createRegexpColumn(MemberAccess field);
// MAC addresses shown short (manufacturer and the last three bytes) while the server asks for
// manufacturers; the full text is the whole address and the manufacturer joined by " - ".
[[nodiscard]] ColumnValue* createMacColumn(MemberAccess field, Session* session);
[[nodiscard]] ColumnValue* createPhysAddressColumn(MemberAccess field, Session* session);
[[nodiscard]] ColumnValue* createIpColumn(MemberAccess field, Session* session);
[[nodiscard]] ColumnValue* createIpListColumn(MemberAccess field, Session* session);
[[nodiscard]] ColumnValue* createIpRangeColumn(MemberAccess field, Session* session);
[[nodiscard]] ColumnValue* createNetworkColumn(MemberAccess field, Session* session);
// Ages against the server's clock; they tick while shown.
[[nodiscard]] ColumnValue* createAgeColumn(MemberAccess field, Session* session);
[[nodiscard]] ColumnValue* createOptionalAgeColumn(MemberAccess field, Session* session);
// Times shown on the server's wall clock.
[[nodiscard]] ColumnValue* createServerTimeColumn(MemberAccess field, Session* session);
// A device id shown as the device's name; empty for an id that names no device.
[[nodiscard]] ColumnValue* createDeviceColumn(MemberAccess field, Session* session);

[[nodiscard]] IconColumnValue* createIconColumn(IEnum* rows);
// The notes come from a note index made for the column over the session's notes.
[[nodiscard]] NotesFlagsColumnValue* createNotesFlagsColumn(Session* session, IEnum* collection);
// The same over a note index the caller shares among its columns.
[[nodiscard]] NotesFlagsColumnValue* createNotesFlagsColumn(Session* session, IEnum* collection,
                                                            NoteClassifier* notes);
