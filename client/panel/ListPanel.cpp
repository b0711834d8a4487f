// The list panel: its object table, standard actions, keys, row menu, paste and persistence.
#include "client/panel/ListPanel.h"

#include "base/MemberListener.h"
#include "base/Text.h"
#include "client/object/NotesWindows.h"
#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ConfirmTexts.h"
#include "common/confirm/Confirmer.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/convert/EnumConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ObjectInterface.h"
#include "common/object/TextConvertors.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/xml/ObjectXml.h"
#include "gui/control/Control.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/ResourceImages.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/table/TableMenuBinder.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "gui/window/WindowManager.h"
#include "message/Ids.h"

using namespace listactions;

namespace {

// The row menu's bitmaps, loaded once and kept to the end of the program.
Bitmap* rowMenuBitmap(int id) {
  // The initializer runs on the first call only, and the reference it takes is not given back.
  static ResourceImages* images = [] {
    ResourceImages* made = createResourceImages(GetModuleHandleW(nullptr));
    made->addRef();
    return made;
  }();
  // Id 0 is what commandBitmap answers for a command without a picture; such an item gets a null
  // bitmap.
  return id ? images->getMenuBitmap(uint32_t(id)) : nullptr;
}

// A null object, or one without an interface, gives an empty name instead of failing.
string rowTypeName(BaseObject const* object) {
  ObjectInterface* iface = object ? object->getIface() : nullptr;
  return iface ? iface->typeName : string();
}

// How many names a paste question lists before "and n more".
constexpr uint32_t pasteNamesShown = 5;

}  // namespace

// The subscription list is made in the initializers because the body already adds to it. getTitle
// cannot reach a derived class's override while this constructor runs, which is why
// addStandardActions sets the table's title again.
ListPanel::ListPanel(IBase* parent, Session* session, AMirror* collection, BaseObject* owner)
    : PanelBase(parent),
      session_(session),
      subscriptions_(createSubscriptionList()),
      collection_(collection),
      owner_(owner) {
  if (collection_) {
    windowManager_ = session_ ? session_->windowManager() : nullptr;
    // The probe is made only to learn the type of the collection's objects. Its name is kept
    // without spaces because the clipboard watcher's type name is compared with it in that form.
    ref_ptr<BaseObject> probe = collection_->createObject();
    typeName_ = stripSpaces(rowTypeName(probe));
  }
  if (IWindow* window = paneWindow())
    subscriptions_->add(window->destroyEvent(), makeListener(this, &ListPanel::onPaneDestroyed));
  objectTable_ = new ObjectTable(pane(), session_, collection_, getTitle());
  if (objectTable_) {
    pane()->setCenter(objectTable_);
    subscriptions_->add(objectTable_->layoutChanged(), makeListener(this, &ListPanel::onTableLayoutChanged));
  }
}

ListPanel::~ListPanel() {
  // Withdrawn first: the closed question's answer must find nothing to act on.
  if (ref_ptr<IDialog> question = question_) {
    // Closing may deliver an answer. onRemoveAnswer and onPasteAnswer return at once when
    // question_ is null, before they would take a reference to a panel that is already being
    // destroyed.
    question_ = nullptr;
    question->close();
  }
  clipboardSubscription_ = nullptr;
  rowMenuBinding_ = nullptr;
  subscriptions_ = nullptr;
}

// Null when the object table was not made, so callers test the result before use.
Table* ListPanel::table() const {
  return objectTable_ ? objectTable_->table() : nullptr;
}

// The member is set only when the panel has a collection; without one this answers null and
// openObjects registers no window.
WindowManager* ListPanel::windowManager() const {
  return static_cast<WindowManager*>(windowManager_.get());
}

// The panel's state and the table's state share one message; save writes them in the order in
// which they are read here.
void ListPanel::load(OldMessage const& message) {
  PanelBase::load(message);
  if (objectTable_)
    objectTable_->load(message);
}

void ListPanel::save(OldMessage& message) {
  PanelBase::save(message);
  if (objectTable_)
    objectTable_->save(message);
}

void ListPanel::onPaneDestroyed(IEvent*) {
  clipboardSubscription_ = nullptr;
}

void ListPanel::onTableLayoutChanged(IEvent*) {
  // The table's layout is part of what save writes, so a change to it counts as a change of the
  // panel's state.
  fireStateChanged();
}

// ---- the standard actions ----

void ListPanel::addStandardActions() {
  Table* t = table();
  // A second call would add every button and listener twice. Without a table the mark stays unset,
  // so a later call can still do the work.
  if (actionsAdded_ || !t)
    return;
  actionsAdded_ = true;
  // The features are read once and kept: the toolbar, the bound keys, the row menu and the command
  // checks all work from this copy and so agree with each other. A later change of featureFlags
  // would not reach them.
  flags_ = featureFlags();
  objectTable_->setTitle(getTitle());
  rowMenuBinding_ = new TableMenuBinder(t, this, &ListPanel::onRowMenu, &ListPanel::onRowMenuCommand);
  t->setStrictOrder((flags_ & ManualOrder) != 0);
  subscriptions_->add(t->selectionEvent(), makeListener(this, &ListPanel::onSelection));
  if (collection_ && !(flags_ & NoFlagColumn)) {
    ref_ptr<IColumnValue> flagsColumn;
    if (flags_ & HasNotes)
      flagsColumn = createNotesFlagsColumn(session_, collection_);
    else
      flagsColumn = createFlagsColumn(collection_);
    objectTable_->addColumn(flagsColumn, "Flag", 32, true, true);
  }
  bool hasCollection = collection_ != nullptr;
  if (Toolbar* bar = objectTable_->toolbar()) {
    for (Button const& b : buttons(flags_, hasCollection)) {
      // An empty text marks a separator. It becomes a spacer under its own id and gets no
      // listener.
      if (!*b.text) {
        bar->addSpacer(b.id);
        continue;
      }
      bar->addIconItem(b.id, b.text, programImage(uint32_t(b.image)),
                       b.disabledImage ? programImage(uint32_t(b.disabledImage)) : nullptr);
      // The starting state assumes that nothing is selected. "Paste" starts disabled too, although
      // it needs no selection, until updatePaste has looked at the clipboard.
      bar->setItemEnabled(b.id, !b.needsSelection && b.id != PasteCommand);
      subscriptions_->add(bar->itemEvent(b.id), makeListener(this, &ListPanel::onButton));
    }
  }
  // The command travels with the key binding as its tag, and onKey compares that tag with the
  // table of keys before it acts.
  for (Key const& k : keys(flags_, hasCollection))
    subscriptions_->add(t->keyEvent(k.virtualKey, uint32_t(k.command)),
                        makeListener(this, &ListPanel::onKey));
  if (flags_ & CanOpen)
    subscriptions_->add(t->activateEvent(), makeListener(this, &ListPanel::onActivate));
  if (flags_ & CanMove)
    subscriptions_->add(t->rowDropEvent(), makeListener(this, &ListPanel::onRowsDropped));
  objectTable_->addPrintAndExport();
  ClipboardTypeWatcher* watcher = getClipboardTypeWatcher();
  // Kept apart from the subscription list so that onPaneDestroyed can end this one early and leave
  // the others in place.
  clipboardSubscription_ = subscribe(watcher->changeEvent(), makeListener(this, &ListPanel::updatePaste));
  // The watcher announces only texts that are export documents; a clipboard that changes to
  // anything else must take "Paste" away too.
  subscriptions_->add(getClipboard()->changeEvent(), makeListener(this, &ListPanel::updatePaste));
  // The clipboard may have held matching objects before the panel existed, and no change event
  // would tell of them.
  updatePaste();
}

void ListPanel::addNotesColumn() {
  // Asks featureFlags directly instead of flags_, so the answer does not depend on whether
  // addStandardActions has run yet.
  if (!(featureFlags() & HasNotes) || !collection_ || !session_ || !objectTable_)
    return;
  AMirror* notes = session_->getMirror<Note>();
  IConvertor* convertor =
      newMultiMapperConvertor(collection_, notes, memberAccess<&Note::objID>(), &BaseObject::nameMember,
                              newSingleLineTextConvertor(), false, false);
  // The column starts from the row object's id; the convertor is given the notes mirror and the
  // notes' objID to get from that id to the text shown.
  ref_ptr<IColumnValue> column = createFieldColumn(&BaseObject::idMember, convertor, convertor, true);
  objectTable_->addColumn(column, "Notes", 250, true, false);
}

void ListPanel::addColumn(IColumnValue* value, char const* title, int width, bool visible, bool hideTitle) {
  if (objectTable_)
    objectTable_->addColumn(value, title, width, visible, hideTitle);
}

void ListPanel::setFilter(IObjectFilter* filter) {
  if (objectTable_)
    objectTable_->setFilter(filter);
}

void ListPanel::addFilterView(char const* name, SortedEnum* choices) {
  if (objectTable_)
    objectTable_->addFilterView(name, choices);
}

void ListPanel::addFilter(char const* name, MemberAccess member, IEnum* reference, bool memberIsList) {
  if (objectTable_)
    objectTable_->addFilter(name, member, reference, memberIsList);
}

void ListPanel::addDeviceAddressField(MemberAccess member) {
  if (objectTable_)
    objectTable_->addDeviceAddressField(member);
}

void ListPanel::addDeviceIdField(MemberAccess member) {
  if (objectTable_)
    objectTable_->addDeviceIdField(member);
}

// ---- selection and enabling ----

vector<uint32_t> ListPanel::selectedIds() const {
  vector<uint32_t> found;
  Table* t = table();
  if (!t || !collection_)
    return found;
  vector<uint32_t> ids;
  t->getSelectedIds(ids);
  for (uint32_t id : ids) {
    // The table can still have an id selected that the collection no longer holds. Such ids are
    // dropped here, so callers that use the result at once can pass find(id) on without a null
    // test. A result kept for later has to be looked up again, as onRemoveAnswer does.
    if (collection_->find(id))
      found.push_back(id);
  }
  return found;
}

void ListPanel::onSelection(IEvent*) {
  bool any = !selectedIds().empty();
  if (Toolbar* bar = objectTable_ ? objectTable_->toolbar() : nullptr) {
    // Only the buttons that depend on the selection are touched: "Add" stays as it is, and "Paste"
    // belongs to updatePaste.
    for (Button const& b : buttons(flags_, collection_ != nullptr)) {
      if (b.needsSelection)
        bar->setItemEnabled(b.id, any);
    }
  }
  // Runs after the buttons are up to date, and also when there is no toolbar.
  selectionChanged();
}

void ListPanel::updatePaste(IEvent*) {
  Toolbar* bar = objectTable_ ? objectTable_->toolbar() : nullptr;
  if (!bar)
    return;
  // The test for an empty name keeps a panel of unknown type from matching a clipboard that names
  // no type. A panel without a collection has nowhere to paste.
  bool same = collection_ && !typeName_.empty() && getClipboardTypeWatcher()->getTypeName() == typeName_;
  bar->setItemEnabled(PasteCommand, same);
}

// ---- commands from buttons, keys and the row menu ----

void ListPanel::onButton(IEvent* event) {
  runCommand(static_cast<ToolbarEvent*>(event)->getItemId());
}

void ListPanel::onKey(IEvent* event) {
  auto* key = static_cast<TableKeyEvent*>(event);
  // GetKeyState sets the high bit of its signed result while the key is down, so a negative value
  // means that Ctrl is held.
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  for (Key const& k : keys(flags_, collection_ != nullptr)) {
    if (k.virtualKey != key->key || k.command != int(key->tag))
      continue;
    // A letter typed without Ctrl ends here and changes nothing.
    if (!keyActs(k, ctrl))
      return;
    // Delete takes this way around runCommand to pass on its demand for a question. The CanRemove
    // test is not lost by that, since the key is in the table only with that feature.
    if (k.command == RemoveCommand && k.alwaysAsks) {
      onRemove(true);
      return;
    }
    runCommand(k.command);
    return;
  }
}

void ListPanel::runCommand(int command) {
  // An action may lead to the release of the last outside reference to the panel; this one keeps
  // it alive until the command has returned.
  ref_ptr<ListPanel> self = this;
  switch (command) {
    case AddCommand:
      if (flags_ & CanAdd)
        newObject();
      break;
    case RemoveCommand:
      if (flags_ & CanRemove)
        onRemove();
      break;
    case CopyCommand:
      onCopy();
      break;
    case PasteCommand:
      onPaste();
      break;
    case EnableCommand:
      if (flags_ & CanEnable)
        onEnable();
      break;
    case DisableCommand:
      if (flags_ & CanEnable)
        onDisable();
      break;
    case NotesCommand:
      if (flags_ & HasNotes)
        onNotes();
      break;
    default:
      break;
  }
}

void ListPanel::onRowMenu(IEvent* event) {
  auto* e = static_cast<TableMenuEvent*>(event);
  BaseObject* row = e->object;
  // The row is null when the menu opens away from any row, so its state is read only after that
  // test.
  for (int command : rowMenu(flags_, row != nullptr, row && row->isEnabled()))
    e->menu->addImageItem(unsigned(command), commandText(command), rowMenuBitmap(commandBitmap(command)));
}

void ListPanel::onRowMenuCommand(IEvent* event) {
  auto* choice = static_cast<MenuEvent*>(event);
  ref_ptr<ListPanel> self = this;
  // The features are not tested again because onRowMenu put only permitted commands into the menu.
  switch (int(choice->getItemId())) {
    case AddCommand:
      newObject();
      break;
    case RemoveCommand:
      onRemove();
      break;
    case EnableCommand:
      onEnable();
      break;
    case DisableCommand:
      onDisable();
      break;
    case SettingsCommand:
      openSettings();
      break;
    case NotesCommand:
      // "Notes" goes to the object whose id the menu event carries, while "Remove", "Enable",
      // "Disable" and "Settings" work on the table's selection.
      notesOf(uint32_t(choice->getValue()));
      break;
    default:
      break;
  }
}

// ---- opening ----

void ListPanel::openObjects(ObjectArray* objects) {
  if (!objects || objects->empty())
    return;
  ref_ptr<ObjectArray> hold = objects;
  // A window from createWindow takes precedence and is registered here under the type name and id
  // of the first object, the same key the opener uses. Only when there is none does the opener get
  // the objects; it looks up a factory and does its own registration, so no window is added twice.
  ref_ptr<IBase> window = createWindow(objects);
  BaseObject* first = objects->at(0);
  if (window) {
    if (WindowManager* manager = windowManager())
      manager->add(window, rowTypeName(first), first->getId(), nullptr);
    return;
  }
  Opener* opener = session_ ? findOpener(session_) : nullptr;
  if (opener && collection_)
    opener->openObjects(collection_, objects, pane());
}

void ListPanel::newObject() {
  if (!collection_)
    return;
  // The new object has no original in the collection, so it is handed over itself instead of a
  // copy.
  ref_ptr<ObjectArray> objects = new ObjectArray(collection_->createObject());
  openObjects(objects);
}

void ListPanel::onActivate(IEvent* event) {
  auto* e = static_cast<TableEvent*>(event);
  if (!collection_ || !e->object)
    return;
  // The window edits a copy, so that unfinished changes do not show in the collection's own
  // object. Only the activated row is opened, whatever else is selected.
  ref_ptr<BaseObject> copy = collection_->createObject();
  collection_->copyObject(copy, e->object);
  ref_ptr<ObjectArray> objects = new ObjectArray(copy);
  openObjects(objects);
}

void ListPanel::openSettings() {
  if (!collection_)
    return;
  vector<uint32_t> ids = selectedIds();
  // Without OpenAll, a selection of three rows opens the first one only.
  if (!(flags_ & OpenAll) && ids.size() > 1)
    ids.resize(1);
  ref_ptr<ObjectArray> objects = new ObjectArray;
  for (uint32_t id : ids) {
    if (BaseObject* found = collection_->find(id)) {
      ref_ptr<BaseObject> copy = collection_->createObject();
      collection_->copyObject(copy, found);
      objects->append(copy);
    }
  }
  if (!objects->empty())
    openObjects(objects);
}

void ListPanel::onNotes() {
  vector<uint32_t> ids = selectedIds();
  // One notes window is opened, for the first selected object, even when several are selected.
  if (!ids.empty())
    notesOf(ids[0]);
}

void ListPanel::notesOf(uint32_t id) {
  BaseObject* object = collection_ ? collection_->find(id) : nullptr;
  if (object)
    openNotesWindow(session_, windowManager(), paneWindow(), object);
}

// ---- edits through the confirmer ----

void ListPanel::onRemove(bool alwaysAsk) {
  Confirmer* c = session_ ? session_->confirmer() : nullptr;
  vector<uint32_t> ids = selectedIds();
  // A non-empty list also proves that there is a collection, because selectedIds answers nothing
  // without one; the code below relies on that.
  if (!c || ids.empty())
    return;
  if (alwaysAsk) {
    // Delete in the table always asks: a key pressed by mistake must not remove anything.
    if (question_)
      return;
    ref_ptr<BaseObject> probe = collection_->createObject();
    ConfirmTexts texts = makeConfirmTexts(ob::CMD_REMOVEOBJ, rowTypeName(probe), ids.size());
    // Ids are kept instead of objects because the collection can change while the question is
    // open. onRemoveAnswer looks each one up again.
    removing_ = ids;
    question_ =
        askYesNo(paneWindow(), texts.title, texts.question, makeListener(this, &ListPanel::onRemoveAnswer));
    return;
  }
  // The confirmer collects one batch: begin starts it, each add puts in one removal, and the
  // commit at the end hands over the whole. Here the asking is left to commitAsk.
  c->begin(nullptr, Confirmer::Done());
  for (uint32_t id : ids)
    c->add(collection_, ob::CMD_REMOVEOBJ, collection_->find(id), BaseObject::noId);
  c->commitAsk(paneWindow());
}

void ListPanel::onRemoveAnswer(IEvent* event) {
  // No open question means that the destructor has withdrawn it; nothing of the panel may be used
  // then.
  if (!question_)
    return;
  ref_ptr<ListPanel> self = this;
  // Cleared before the answer is read, so that after a "No" the next Delete or paste can ask
  // again.
  question_ = nullptr;
  vector<uint32_t> ids;
  // The swap empties removing_, so these ids serve this answer and no later one.
  ids.swap(removing_);
  Confirmer* c = session_ ? session_->confirmer() : nullptr;
  if (!c || static_cast<AnswerEvent*>(event)->getValue() != 1)
    return;
  c->begin(nullptr, Confirmer::Done());
  bool any = false;
  for (uint32_t id : ids) {
    if (BaseObject* object = collection_->find(id)) {
      c->add(collection_, ob::CMD_REMOVEOBJ, object, BaseObject::noId);
      // If every object disappeared while the question was open, the batch stays empty and is not
      // committed.
      any = true;
    }
  }
  if (any)
    c->commit();
}

void ListPanel::onCopy() {
  Confirmer* c = session_ ? session_->confirmer() : nullptr;
  vector<uint32_t> ids = selectedIds();
  if (!c || ids.empty())
    return;
  c->begin(nullptr, Confirmer::Done());
  // The batch only names the objects to copy. Removals in a copy are a cut, which the server
  // carries out: listed as removals, "Copy" took the copied objects off the server.
  for (uint32_t id : ids)
    c->add(collection_, ob::CMD_SETOBJ, collection_->find(id), BaseObject::noId);
  c->commitCopy();
}

void ListPanel::setEnabledAll(bool enabled) {
  Confirmer* c = session_ ? session_->confirmer() : nullptr;
  vector<uint32_t> ids = selectedIds();
  if (!c || ids.empty())
    return;
  c->begin(nullptr, Confirmer::Done());
  // The batch is filled from the last selected object to the first: a selection of 4, 6, 9 is
  // added as 9, 6, 4.
  for (uint32_t i = ids.size(); i-- > 0;) {
    // The new state goes into a copy; the collection's own object is left as it was.
    ref_ptr<BaseObject> copy = collection_->createObject();
    collection_->copyObject(copy, collection_->find(ids[i]));
    copy->setEnabled(enabled);
    c->add(collection_, ob::CMD_SETOBJ, copy, BaseObject::noId);
  }
  c->commitAsk(paneWindow());
}

void ListPanel::onRowsDropped(IEvent* event) {
  Confirmer* c = session_ ? session_->confirmer() : nullptr;
  Table* t = table();
  if (!c || !t || !collection_)
    return;
  // The table names the row above the insertion mark; the selection goes before the row below
  // it, where the mark is drawn. Taking the row above as the target put the rows one place too
  // high, and a drop above the first row sent them to the end of the list.
  uint32_t above = uint32_t(static_cast<TableEvent*>(event)->extra);
  // With the mark between rows 3 and 4 the event names 3 and the target becomes 4. Dropping 7 and
  // 8 there gives the moves 8 before 4, then 7 before 8.
  uint32_t target = t->neighbourId(above, false);
  vector<Move> moves = dropMoves(selectedIds(), target);
  // Empty when nothing usable is selected, or when the only selected row is the target itself.
  if (moves.empty())
    return;
  c->begin(nullptr, Confirmer::Done());
  // The order of the batch matters: each move after the first names an object that an earlier move
  // has just placed.
  for (Move const& m : moves)
    c->add(collection_, ob::CMD_MOVEOBJ, collection_->find(m.id), m.before);
  c->commitAsk(paneWindow());
}

void ListPanel::onPaste() {
  Confirmer* c = session_ ? session_->confirmer() : nullptr;
  ClipboardTypeWatcher* watcher = getClipboardTypeWatcher();
  // The removal and the paste share question_, so only one of them can be waiting for an answer.
  // The type is compared again here because the command can also come from Ctrl+V, which does not
  // depend on the button's state.
  if (!c || !collection_ || question_ || typeName_.empty() || watcher->getTypeName() != typeName_)
    return;
  // What will be added, read from the clipboard as it is now; the paste itself reads a second
  // store opened at the same moment, so that it adds exactly what the question named.
  ref_ptr<IXmlStore> preview = watcher->openStore();
  ref_ptr<IXmlStore> store = watcher->openStore();
  if (!preview || !store)
    return;
  uint32_t count = 0;
  string commonType;
  bool oneType = true;
  vector<string> names;
  OldMessage record;
  while (preview->next(record)) {
    string stripped = record.getString(xmlTypeNameKey);
    ObjectInterface* iface = TypeRegistry::instance().findStrippedType(stripped);
    // A type that the registry does not know is still counted and shown under the name found in
    // the record.
    string type = iface ? iface->typeName : stripped;
    if (count == 0)
      commonType = type;
    else if (type != commonType)
      oneType = false;
    // Only the first five names are kept, but the loop reads on to the end, because the count, the
    // mix of types and a late read error all matter below.
    if (names.size() < pasteNamesShown) {
      string name;
      if (iface && iface->prototype) {
        // The scratch object exists only to read the name out of the record. It is not added to
        // the collection.
        ref_ptr<BaseObject> scratch = iface->factory ? iface->factory() : nullptr;
        if (scratch) {
          readXml(iface, scratch, record);
          name = scratch->name();
        }
      }
      names.push_back(oneType ? name : type + " " + name);
    }
    ++count;
    // Each record is read into a fresh message, so that no field of the one before can remain in
    // it.
    record = OldMessage();
  }
  // A read error calls off the whole paste, even when some records were read well before it.
  if (count == 0 || !preview->errorText().empty())
    return;
  // Objects of a single type are counted under its name, with an "s" from two on; mixed types are
  // counted as "objects".
  string what = oneType ? formatString("%u ", count) + commonType + (count > 1 ? "s" : "")
                        : formatString("%u objects", count);
  string list;
  for (string const& name : names)
    list += (list.empty() ? "" : ", ") + name;
  // Seven objects give five names followed by " and 2 more".
  if (count > names.size())
    list += formatString(" and %u more", count - names.size());
  // This store has not been read yet, since the loop used up only the preview. It is kept until
  // the answer comes.
  pasteStore_ = store;
  question_ = askYesNo(paneWindow(), "Confirm Paste", "Add " + what + " to the server: " + list + "?",
                       makeListener(this, &ListPanel::onPasteAnswer));
}

void ListPanel::onPasteAnswer(IEvent* event) {
  if (!question_)
    return;
  ref_ptr<ListPanel> self = this;
  question_ = nullptr;
  ref_ptr<IXmlStore> store = pasteStore_;
  // The member is released whatever the answer is, so a refused paste does not hold on to its
  // store.
  pasteStore_ = nullptr;
  Confirmer* c = session_ ? session_->confirmer() : nullptr;
  if (!c || !store || static_cast<AnswerEvent*>(event)->getValue() != 1)
    return;
  c->begin(nullptr, Confirmer::Done());
  // The owner's id goes along with the objects, or noId when the panel has no owner.
  c->paste(store, owner_ ? owner_->getId() : BaseObject::noId);
  // Committed without asking, because the user has just answered the panel's own question.
  c->commit();
}
