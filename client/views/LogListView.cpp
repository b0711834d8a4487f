// The log list: time and message.
#include "client/views/LogListView.h"

#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"

// Fills a list panel from the session's LogEntry mirror with two columns, the entry's time and its
// name as the message; a null session gives the panel a null mirror.
LogListView::LogListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<LogEntry>() : nullptr, nullptr) {
  addStandardActions();
  addColumn(createServerTimeColumn(memberAccess<&LogEntry::time>(), session), "Time", 120, true, false);
  addColumn(createTextColumn(&BaseObject::nameMember), "Message", 400, true, false);
}
