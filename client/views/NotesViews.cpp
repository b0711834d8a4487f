// The notes window, list and dialog.
#include "client/views/NotesViews.h"

#include "base/MemberListener.h"
#include "client/views/NoteTextConvertor.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ObjectInterface.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/view/EditViews.h"
#include "gui/view/InfoViews.h"

namespace {

// Shows the notes attached to an object: a top window holds the list, and the list builds the
// dialog for the notes being opened. The object's id passes from the window to the list, which
// filters its rows by it and stamps it on new notes; with noId the list shows every note and adds
// an id column instead. The dialog edits the text through the code point convertor, and the time
// too when the session has a config.
constexpr int noteColumns = 20;
constexpr int noteLines = 5;

string typeNameOf(BaseObject const* object) {
  ObjectInterface* iface = object ? object->getIface() : nullptr;
  return iface ? iface->typeName : string();
}

}  // namespace

NotesListView::NotesListView(Session* session, IBase* parent, ObjectList*, uint32_t objectId)
    : ListPanel(parent, session, session ? session->getMirror<Note>() : nullptr, nullptr),
      objectId_(objectId) {
  addStandardActions();
  if (objectId_ == BaseObject::noId)
    addColumn(createIntegerColumn(memberAccess<&Note::objID>(), 10), "Object ID", 80, true, false);
  addColumn(createServerTimeColumn(memberAccess<&Note::timeAdded>(), session), "Time Added", 110, true,
            false);
  addColumn(createFieldColumn(&BaseObject::nameMember, newSingleLineTextConvertor(), nullptr, true), "Note",
            400, true, false);
  if (objectId_ != BaseObject::noId)
    setFilter(filterEquals(memberAccess<&Note::objID>(), objectId_));
}

IBase* NotesListView::createWindow(ObjectArray* objects) {
  // The test for an empty array guards at(0) below.
  if (!objects || objects->empty() || !collection())
    return nullptr;
  auto* note = dynamic_cast<Note*>(objects->at(0));
  // A note whose own id is noId is taken as new; one that already has an id keeps the object it
  // belongs to.
  if (note && note->getId() == BaseObject::noId && objectId_ != BaseObject::noId)
    note->objID = objectId_;
  return static_cast<IBase*>(new NoteSettingsDialog(paneWindow(), session(), collection(), objects));
}

NotesWindow::NotesWindow(Session* session, IWindow* parent, BaseObject* object) {
  string title = object->name() + " " + typeNameOf(object) + " Notes";
  top_ = createTopWindow(parent, title, nullptr, 0, 0, true, Point{500, 300});
  // list_ and the subscription then stay null, which getInterface() and onFocus() allow for.
  if (!top_)
    return;
  list_ = new NotesListView(session, top_, nullptr, object->getId());
  top_->setCenter(list_);
  focusSubscription_ =
      subscribe(top_->getWindow()->setFocusEvent(), makeListener(this, &NotesWindow::onFocus));
}

NotesWindow::~NotesWindow() {
  // The subscription goes first, so that no focus event reaches a window being taken apart; the
  // list goes before the top window that is its parent.
  focusSubscription_ = nullptr;
  list_ = nullptr;
  top_ = nullptr;
}

void* NotesWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

void NotesWindow::onFocus(IEvent*) {
  // Hands the keyboard focus on from the top window to the table's own window, when there is one.
  Table* table = list_ ? list_->table() : nullptr;
  if (auto* window = table ? static_cast<IWindow*>(table->getInterface(iid::window)) : nullptr)
    SetFocus(window->getHandle());
}

IBase* createNotesWindow(Session* session, IWindow* parent, BaseObject* object) {
  // The constructor reads the object's name and id unchecked, so null is turned away here.
  if (!object)
    return nullptr;
  return new NotesWindow(session, parent, object);
}

NoteSettingsDialog::NoteSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, false, true) {
  auto* note = static_cast<Note*>(editObject());
  if (Form* f = form()) {
    Config* config = session ? session->getConfig() : nullptr;
    // The convertor needs server settings to turn wall clock time into UTC, and the config serves
    // as them; without one the time is put in an info view instead.
    if (config)
      f->addView(createEditView("Time Added", &note->timeAdded, newServerDateTimeEditConvertor(config), 0, 1,
                                false, nullptr));
    else
      f->addView(createServerTimeInfoView("Time Added", &note->timeAdded, session));
    // Counted in characters: a byte count refused notes in two-byte scripts at half the length.
    f->addView(createEditView("Note", BaseObject::nameMember(note),
                              newCodePointTextConvertor(0, maxNoteLength), noteColumns, noteLines, false,
                              nullptr));
  }
  loadForm();
}
