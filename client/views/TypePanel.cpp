// The table of contents: rows, showing by the contents pane behaviour, undo, redo and settings.
#include "client/views/TypePanel.h"

#include "base/MemberListener.h"
#include "client/object/ObjectTable.h"
#include "client/panel/PanelWindow.h"
#include "client/views/ContentsEnum.h"
#include "client/views/ServerSettingsDialog.h"
#include "common/confirm/Confirmer.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/control/Control.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/table/TableMenuBinder.h"
#include "gui/window/WindowManager.h"

namespace {

// Runs the contents list and its toolbar. A click or activation on a row passes through
// showIfBehaviour, which lets just one of the two open it, and leaves as a request on the open
// hook. Undo and Redo are derived from the order and status of the history mirror's actions: 0
// marks one that can be undone, 1 one that can be redone. The refresher calls onHistoryFresh for
// the starting state, and after that onHistoryChanged adjusts the buttons with each notification.
// Settings stays disabled until a configuration object has arrived.
constexpr unsigned historyAdded = 0;
constexpr unsigned historyChanged = 1;
constexpr unsigned historyReset = 3;

// Null or an object of another class gives 0xFFFFFFFF, which equals neither 0 nor 1, so callers
// pass over it without a check of their own.
uint32_t actionStatus(BaseObject* action) {
  auto* a = dynamic_cast<HistoryAction*>(action);
  return a ? a->status : 0xFFFFFFFF;
}

}  // namespace

TypePanel::TypePanel(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->rootMirror() : nullptr, nullptr),
      refresher_(new MirrorRefresher),
      events_(createSubscriptionList()) {
  addStandardActions();
  Table* t = table();
  if (t) {
    // The table's rows come from this enumeration, not from the root mirror handed to the base
    // class.
    ref_ptr<IEnum> contents = createContentsEnum(session);
    t->setObjects(contents);
  }
  if (Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr) {
    bar->addIconItem(UndoItem, "Undo", programImage(2025), programImage(2001));
    bar->addIconItem(RedoItem, "Redo", programImage(2026), programImage(2002));
    bar->addSpacer(502);
    bar->addItem(SettingsItem, "Settings", nullptr, nullptr, string());
    bar->addSpacer(504);
    // The buttons start disabled because the mirrors are not loaded yet; onHistoryFresh enables
    // those that apply.
    for (int id : {int(UndoItem), int(RedoItem), int(SettingsItem)}) {
      bar->setItemEnabled(id, false);
      events_->add(bar->itemEvent(id), makeListener(this, &TypePanel::onButton));
    }
  }
  addColumn(createTextColumn(&BaseObject::nameMember), "Contents", 150, true, false);
  addNotesColumn();
  if (t) {
    events_->add(t->clickEvent(), makeListener(this, &TypePanel::onClick));
    events_->add(t->activateEvent(), makeListener(this, &TypePanel::onActivateRow));
    events_->add(t->dragEvent(), makeListener(this, &TypePanel::onDragRow));
    rowMenu_ = new TableMenuBinder(t, this, &TypePanel::onRowMenu, &TypePanel::onRowMenuCommand);
  }
  // The toolbar and table are complete by now, so a panel without a session still shows its
  // columns but follows no mirrors, and its buttons stay disabled.
  if (!session)
    return;
  config_ = session->getMirror<Config>();
  history_ = session->getMirror<HistoryAction>();
  if (config_)
    refresher_->add(config_, nullptr);
  if (history_)
    refresher_->add(history_, [this](unsigned kind, BaseObject* action) { onHistoryChanged(kind, action); });
  if (config_ || history_)
    refresher_->start([this] { onHistoryFresh(); });
}

TypePanel::~TypePanel() {
  // The menu binder, the listeners and the refresher's callbacks all point back to this panel, so
  // they go before the mirrors that those callbacks read.
  rowMenu_ = nullptr;
  events_ = nullptr;
  refresher_ = nullptr;
  history_ = nullptr;
  config_ = nullptr;
}

// ---- showing a collection ----

void TypePanel::showIfBehaviour(BaseObject* row, bool click) {
  Session* s = session();
  Config* config = s && s->state() == SessionState::Connected ? s->getConfig() : nullptr;
  // Read at each event, so that a change of the setting counts at once; a value the client does
  // not know opens on a double click, as 1 does.
  bool singleClick = config && config->contentsPaneBehavior == 0;
  // Without a connected session or a configuration singleClick is false, so an activation opens
  // the row and a click does nothing. Since a click passes true and an activation false, one event
  // at most gets past this test, and a double click does not open the row twice.
  if (!row || singleClick != click)
    return;
  // The hook's owner may replace this panel while handling the request, which also carries a
  // pointer to it.
  ref_ptr<TypePanel> self = this;
  // The open hook: whoever holds the contents panel opens the collection as the setting says.
  // The show hook asked the panel's own leaf to show it, and in the workspace, which sets no
  // show hook, nothing listened: a click opened nothing.
  ShowRequest request(row, BaseObject::noId, this);
  fireOpen(&request);
}

void TypePanel::onClick(IEvent* event) {
  showIfBehaviour(static_cast<TableEvent*>(event)->object, true);
}

void TypePanel::onActivateRow(IEvent* event) {
  showIfBehaviour(static_cast<TableEvent*>(event)->object, false);
}

void TypePanel::onDragRow(IEvent* event) {
  auto* e = static_cast<TableEvent*>(event);
  if (!e->object)
    return;
  ref_ptr<TypePanel> self = this;
  ShowRequest request(e->object, BaseObject::noId, this);
  fireDrag(&request);
}

void TypePanel::onRowMenu(IEvent* event) {
  auto* e = static_cast<TableMenuEvent*>(event);
  // The id is kept instead of the row pointer, because the row may be gone by the time a command
  // is chosen. A menu opened off the rows stores noId, which onRowMenuCommand rejects.
  menuRow_ = e->object ? e->object->getId() : BaseObject::noId;
  if (e->object)
    e->menu->addItem(unsigned(OpenSeparatelyItem), "Open Separately", false);
}

void TypePanel::onRowMenuCommand(IEvent* event) {
  auto* choice = static_cast<MenuEvent*>(event);
  if (int(choice->getItemId()) != OpenSeparatelyItem || menuRow_ == BaseObject::noId)
    return;
  (void)openPanelWindow(session(), menuRow_);
}

// ---- undo, redo and settings ----

void TypePanel::onButton(IEvent* event) {
  auto* e = static_cast<ToolbarEvent*>(event);
  Session* s = session();
  Confirmer* confirmer = s ? s->confirmer() : nullptr;
  switch (e->getItemId()) {
    case UndoItem:
      if (confirmer)
        confirmer->undo();
      break;
    case RedoItem:
      if (confirmer)
        confirmer->redo();
      break;
    case SettingsItem:
      onSettings();
      break;
    default:
      break;
  }
}

void TypePanel::setUndo(BaseObject* action) {
  Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr;
  if (!bar)
    return;
  bar->setItemTooltip(UndoItem, action ? "Undo: " + action->name() : string("Nothing to undo"));
  bar->setItemEnabled(UndoItem, action != nullptr);
}

void TypePanel::setRedo(BaseObject* action) {
  Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr;
  if (!bar)
    return;
  bar->setItemTooltip(RedoItem, action ? "Redo: " + action->name() : string("Nothing to redo"));
  bar->setItemEnabled(RedoItem, action != nullptr);
}

BaseObject* TypePanel::actionBefore(BaseObject* action) const {
  BaseObject* before = nullptr;
  // Walks the history from its start. With actions A, B, C, asking for B gives A, asking for A
  // gives null, and null never matches, so the walk ends on C. An action no longer in the mirror
  // also gives the last one.
  for (BaseObject* a = history_ ? history_->next(nullptr) : nullptr; a && a != action; a = history_->next(a))
    before = a;
  return before;
}

void TypePanel::onHistoryFresh() {
  if (Toolbar* bar = objectTable() ? objectTable()->toolbar() : nullptr)
    bar->setItemEnabled(SettingsItem, config_ && config_->next(nullptr));
  BaseObject* undone = nullptr;
  // The first action of status 1 is the next to redo, and the one before it the next to undo.
  // Statuses 0, 0, 1, 1 give redo the third and undo the second; with no 1 at all, redo is empty
  // and undo takes the last action.
  for (BaseObject* a = history_ ? history_->next(nullptr) : nullptr; a; a = history_->next(a)) {
    if (actionStatus(a) == 1) {
      undone = a;
      break;
    }
  }
  setRedo(undone);
  setUndo(actionBefore(undone));
}

void TypePanel::onHistoryChanged(unsigned kind, BaseObject* action) {
  // A reset (a reload after a reconnect) brings a whole new history: the buttons are worked out
  // again from it, as when the mirrors first became fresh.
  if (kind == historyReset) {
    onHistoryFresh();
    return;
  }
  uint32_t status = actionStatus(action);
  // A new action leaves nothing to redo. An action changed back to 0 has been redone, so the one
  // after it is next to redo; one changed to 1 has been undone, so the one before it is next to
  // undo. Other notifications, removals included, leave both buttons as they are.
  if (kind == historyAdded && status == 0) {
    setUndo(action);
    setRedo(nullptr);
  } else if (kind == historyChanged && status == 0) {
    setUndo(action);
    setRedo(history_ ? history_->next(action) : nullptr);
  } else if (kind == historyChanged && status == 1) {
    setRedo(action);
    setUndo(actionBefore(action));
  }
}

void TypePanel::onSettings() {
  Session* s = session();
  BaseObject* config = config_ ? config_->next(nullptr) : nullptr;
  if (!s || !config)
    return;
  auto* manager = static_cast<WindowManager*>(s->windowManager());
  // The same key and id are used in the add below, which is how a second press finds the open
  // window instead of making another.
  if (manager && manager->raise("config", config->getId(), true))
    return;
  // The dialog edits a copy, so unsaved changes do not show up in the mirror's own object.
  ref_ptr<BaseObject> copy = config_->createObject();
  config_->copyObject(copy, config);
  ref_ptr<ObjectArray> objects = new ObjectArray(copy);
  ref_ptr<IBase> dialog = createServerSettingsDialog(s, config_, objects);
  if (dialog && manager)
    manager->add(dialog, "config", config->getId(), dialog.get());
}
