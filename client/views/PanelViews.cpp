// The panels' list and dialog.
#include "client/views/PanelViews.h"

#include "client/panel/ViewRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"

// Lists the session's Panel mirror, or gets a null mirror without a session. The ObjectList
// argument is not used.
PanelListView::PanelListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<Panel>() : nullptr, nullptr) {
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 150, true, false);
  addNotesColumn();
}

PanelSettingsDialog::PanelSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                         ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* panel = static_cast<Panel*>(editObject());
  if (Form* f = form()) {
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(panel)), 1, 0xFFFFFFFF));
    // The administrator is shown as information and has no edit field here.
    f->addView(createTextInfoView("Admin", &panel->admin));
    // A panel that belongs to an administrator is locked by that rule, not by the box.
    if (panel->admin.empty())
      f->addView(createCheckView("Locked", &panel->locked));
    f->addView(createCheckView("Title Bars", &panel->titleBars));
    f->addView(createHeadingRow(string(), nullptr));
    if (FormPane* rows = f->getFormPane()) {
      // The registry picks the view for this panel. When it returns null the dialog keeps its
      // plain fields and contents() stays null.
      contents_ = ViewRegistry::instance()->createView(session, rows, panel);
      if (contents_)
        f->addWideRow(contents_);
    }
  }
  // Runs after the last view is added, so the form is complete when it loads.
  loadForm();
}

// The reference is dropped here, before the base class destructor runs and takes down the window
// whose form holds the view.
PanelSettingsDialog::~PanelSettingsDialog() {
  contents_ = nullptr;
}
