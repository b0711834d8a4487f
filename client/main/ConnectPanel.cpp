// ConnectPanel: the connect form, its toolbar and the saved servers.
#include "client/main/ConnectPanel.h"

#include "base/MemberListener.h"
#include "client/main/MainWindow.h"
#include "common/object/ArrayEnum.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/RadioView.h"
#include "gui/window/Focus.h"

namespace {

// The entry with the null text closes the list, so a new mode goes before it.
MapEntry const connectModes[] = {
    {ServerInfo::modePlain, "plain"}, {ServerInfo::modeTls, "secure"}, {0, nullptr}};

// The three column getters return the address of a field inside the row's object. The cast is not
// checked, so the table may hold nothing but ServerInfo rows.
void* serverAddress(BaseObject* o) {
  return &static_cast<ServerInfo*>(o)->address;
}
void* serverUserName(BaseObject* o) {
  return &static_cast<ServerInfo*>(o)->userName;
}
void* serverComment(BaseObject* o) {
  return &static_cast<ServerInfo*>(o)->comment;
}

}  // namespace

ConnectPanel::ConnectPanel(IBase* parentPane, ServerEntry* entry) : entry_(entry) {
  pane_ = createBorderPane(parentPane, 0, 0);
  subscriptions_ = createSubscriptionList();
  // Without a pane the form and the table stay null too, which is why the methods below test for
  // them.
  if (!pane_)
    return;
  pane_->setMargins(200, 0, 200, 0);
  // The pane passes a focus it is given to its first tab stop by itself. A listener that gave
  // the focus back to the pane on its focus event took it from that tab stop again, and the two
  // called each other until the stack ran out (a Tab or two after the window opened).
  ServerInfo* info = entry_->info;
  // The views get pointers into this ServerInfo, so the form keeps editing this very object; after
  // a change from elsewhere, reload() brings the new values on screen.
  form_ = createForm(pane_, info, false);
  if (form_) {
    form_->addView(createTextView("Server", &info->address, 1, 0xFFFFFFFF));
    form_->addView(createRadioView("Mode", &info->mode, getMapEntryEnum(connectModes), true));
    form_->addView(createIntegerView("Port", &info->port, 10, minPort, maxPort));
    form_->addView(createTextView("User Name", &info->userName, 1, 0xFFFFFFFF));
    form_->addView(createPasswordView("Password", &info->password));
    form_->addView(createCheckView("Remember Password", &info->rememberPassword));
    form_->addView(createTextView("Comment", &info->comment, 0, 0xFFFFFFFF));
    pane_->setCenter(form_);
  }
  toolbar_ = createToolbar(pane_, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 4, 3, 3);
    toolbar_->addItem(connectItem, "Connect", nullptr, nullptr, string());
    toolbar_->setDefaultItem(connectItem);
    toolbar_->addSpacer(spacerItem);
    toolbar_->addItem(saveItem, "Save", nullptr, nullptr, string());
    toolbar_->addItem(removeItem, "Remove", nullptr, nullptr, string());
    subscriptions_->add(toolbar_->itemEvent(connectItem), makeListener(this, &ConnectPanel::onConnectItem));
    subscriptions_->add(toolbar_->itemEvent(saveItem), makeListener(this, &ConnectPanel::onSaveItem));
    subscriptions_->add(toolbar_->itemEvent(removeItem), makeListener(this, &ConnectPanel::onRemoveItem));
    pane_->setRight(toolbar_->getWindow());
  }
  // The table stands over the entry's own list, so remove() changes that list through the entry
  // and does not touch the table itself.
  serverTable_ = new ObjectTable(pane_, nullptr, entry_->servers, "Servers");
  serverTable_->addColumn(createTextColumn(serverAddress), "Address", 100, true, false);
  serverTable_->addColumn(createTextColumn(serverUserName), "User Name", 100, true, false);
  serverTable_->addColumn(createTextColumn(serverComment), "Comment", 400, true, false);
  pane_->setBottom(serverTable_);
  // A plain pointer into serverTable_, which must live as long as it is used. The row listeners
  // are added only when it is set, so they use it without a test.
  table_ = serverTable_->table();
  if (table_) {
    table_->setPreferredRows(10);
    subscriptions_->add(table_->selectionEvent(), makeListener(this, &ConnectPanel::onServerSelected));
    subscriptions_->add(table_->activateEvent(), makeListener(this, &ConnectPanel::onServerActivated));
  }
  reload();
}

void* ConnectPanel::getInterface(uint32_t id) {
  return pane_ ? pane_->getInterface(id) : nullptr;
}

// A missing form counts as a failed apply: connect() and save() then do nothing.
bool ConnectPanel::applyForm() {
  return form_ && form_->apply(false);
}

void ConnectPanel::reload() {
  if (form_)
    form_->load();
}

void ConnectPanel::focusForm() {
  if (form_)
    focusFirstChild(static_cast<IWindow*>(form_->getInterface(iid::window)));
}

void ConnectPanel::connect() {
  if (!applyForm())
    return;
  // MainWindow::connect() returns at once unless this is set, and it reads the entry's settings,
  // so the form has to be stored before the call.
  entry_->connectRequested = true;
  if (MainWindow* main = mainWindow())
    main->connect();
}

void ConnectPanel::save() {
  if (!applyForm())
    return;
  // The form was stored just above, so what is saved is what the user sees, not the settings last
  // loaded.
  entry_->saveCurrent(serverPasswordVault());
}

void ConnectPanel::remove() {
  if (!table_)
    return;
  // Works on the selected rows alone: the form is neither stored nor reloaded here, so an invalid
  // row in it does not stop a removal.
  vector<uint32_t> ids;
  table_->getSelectedIds(ids);
  entry_->removeServers(ids);
}

// With several rows selected the first id decides. An empty selection leaves the form as it is;
// otherwise a successful selectServer() replaces what was typed.
void ConnectPanel::onServerSelected(IEvent*) {
  vector<uint32_t> ids;
  table_->getSelectedIds(ids);
  if (ids.empty())
    return;
  // A server without a remembered password leaves the password empty, never the one typed for
  // another server.
  if (entry_->selectServer(ids[0], serverPasswordVault()))
    reload();
}

// The row is not copied here: the selection event has already filled the form, and connect() uses
// what the form holds now, later edits included. The ids only serve to ignore an activation with
// nothing selected.
void ConnectPanel::onServerActivated(IEvent*) {
  vector<uint32_t> ids;
  table_->getSelectedIds(ids);
  if (!ids.empty())
    connect();
}

void ConnectPanel::onConnectItem(IEvent*) {
  connect();
}

void ConnectPanel::onSaveItem(IEvent*) {
  save();
}

void ConnectPanel::onRemoveItem(IEvent*) {
  remove();
}
