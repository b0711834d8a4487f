// The one factory of the view registry's entries: a view class constructed from the session, the
// parent pane and the collection (and, for a view that needs one, fixed extra arguments), handed
// out as the panel the registry returns (count 0).
#pragma once

#include "base/IBase.h"
#include "client/panel/IPanel.h"

class ObjectList;
class Session;

template <class View, auto... Extra>
IPanel* createView(Session* session, IBase* parent, ObjectList* collection) {
  return new View(session, parent, collection, Extra...);
}
