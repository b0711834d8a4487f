// The history list: time and action.
#include "client/views/HistoryActionListView.h"

#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"

// Lists the session's history actions through the standard list panel, with a null mirror when
// there is no session; the time column also takes the session, and the action's text is the
// object's name.
HistoryActionListView::HistoryActionListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<HistoryAction>() : nullptr, nullptr) {
  addStandardActions();
  addColumn(createServerTimeColumn(memberAccess<&HistoryAction::time>(), session), "Time", 100, true, false);
  addColumn(createTextColumn(&BaseObject::nameMember), "Action", 400, true, false);
}
