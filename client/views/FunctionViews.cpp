// The functions' list and dialog.
#include "client/views/FunctionViews.h"

#include "common/filter/ObjectFilter.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/draw/GdiObjects.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/view/EditViews.h"
#include "gui/view/InfoViews.h"

namespace {

// Shows the session's functions as a table and a single function as a form. The dialog binds its
// rows to members of the edit object and picks display rows or edit fields by the builtin mark.
// Both kinds of code row use the column and line counts below, so they ask for the same space.
constexpr int codeColumns = 50;
constexpr int codeLines = 8;
constexpr int codeFontHeight = 11;

}  // namespace

FunctionListView::FunctionListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<Function>() : nullptr, nullptr) {
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 150, true, false);
  addColumn(createTextColumn(memberAccess<&Function::error>()), "Error", 150, true, false);
  addColumn(createTextColumn(memberAccess<&Function::descr>()), "Description", 300, true, false);
  addNotesColumn();
}

FunctionSettingsDialog::FunctionSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                               ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* function = static_cast<Function*>(editObject());
  // The cast must match the type of the name member, because the form's rows work through this
  // pointer.
  auto* name = static_cast<string*>(BaseObject::nameMember(function));
  if (Form* f = form()) {
    if (function->builtin) {
      f->addView(createTextInfoView("Name", name));
      f->addView(createTextInfoView("Description", &function->descr));
      f->addView(
          createInfoView("Code", &function->code, newTextConvertor(0, 0xFFFFFFFF), codeColumns, codeLines));
    } else {
      f->addView(createTextView("Name", name, 1, 0xFFFFFFFF));
      f->addView(createTextView("Description", &function->descr, 0, 0xFFFFFFFF));
      // The reference keeps the font alive while the edit view is being made.
      ref_ptr<Font> fixed = createFont(codeFontHeight, false, true, 0);
      f->addView(createEditView("Code", &function->code, newTextConvertor(0, 0xFFFFFFFF), codeColumns,
                                codeLines, false, fixed));
    }
  }
  // Comes after both branches, so that the rows of either are on the form when it loads.
  loadForm();
}
