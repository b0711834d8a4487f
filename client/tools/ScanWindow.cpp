// The scan window: frame, empty form, five columns and "Close".
#include "client/tools/ScanWindow.h"

#include "client/panel/PanelWindow.h"
#include "common/filter/ObjectFilter.h"
#include "gui/control/Toolbar.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/window/WindowManager.h"

// Builds a tool window with a table for scanned addresses, in which closing is the one toolbar
// action that does anything. The constructor has the shared frame make the window around the row
// list, then adds the form, columns, toolbar state and close handler. If the frame can't be built
// it stops there, and the interface, load and save methods test for the frame's parts before using
// them. Loading and saving cover the table alone. Opening goes through the session's window
// manager, which is first asked to raise a window already registered for the address.
ScanWindow::ScanWindow(Session* session) : session_(session) {
  if (!frame_.build(static_cast<IBase*>(this), this, session, "Scan", rows_))
    return;
  form_ = createForm(frame_.formPane(), settings_, false);
  if (form_) {
    form_->load();
    frame_.setFormWidget(form_);
  }
  if (ObjectTable* table = frame_.objectTable()) {
    table->addColumn(createIpColumn(memberAccess<&ScanRow::address>(), session), "Address", 100, true, false);
    table->addColumn(createIntegerColumn(memberAccess<&ScanRow::time>(), 10), "Time", 50, true, false);
    table->addColumn(createTextColumn(memberAccess<&ScanRow::dnsName>()), "DNS", 50, true, false);
    table->addColumn(createTextColumn(memberAccess<&ScanRow::snmpName>()), "SNMP", 50, true, false);
    table->addColumn(createTextColumn(memberAccess<&ScanRow::netbiosName>()), "Netbios", 50, true, false);
    table->addDeviceAddressField(memberAccess<&ScanRow::address>());
    if (Table* widget = frame_.table())
      widget->setPreferredRows(5);
  }
  frame_.focusOnActivation(form_);
  // "Start" and "Stop" have no action: what a scan covers is not settled. They are greyed and the
  // status bar says so: a person pressed Start and waited for rows that never came.
  if (Toolbar* bar = frame_.toolbar()) {
    bar->setItemEnabled(ToolFrame::startItem, false);
    bar->setItemEnabled(ToolFrame::stopItem, false);
  }
  frame_.setStatus("scanning is not available in this version");
  subscribeToolbar(frame_, [this](int item) {
    if (item == ToolFrame::closeItem)
      close();
  });
}

void* ScanWindow::getInterface(uint32_t id) {
  // Answers for the frame's top window, so callers can treat this object as that window; null when
  // the frame has none.
  return frame_.top() ? frame_.top()->getInterface(id) : nullptr;
}

void ScanWindow::load(OldMessage const& message) {
  if (ObjectTable* table = frame_.objectTable())
    table->load(message);
}

void ScanWindow::save(OldMessage& message) {
  if (ObjectTable* table = frame_.objectTable())
    table->save(message);
}

void ScanWindow::close() {
  frame_.close();
}

void openScan(Session* session, uint32_t address) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  // A successful raise ends the call here, so a second open for the same address makes no second
  // window.
  if (!manager || manager->raise("scan", address, true))
    return;
  ref_ptr<ScanWindow> window = new ScanWindow(session);
  manager->add(static_cast<IBase*>(window.get()), "scan", address, window.get());
}
