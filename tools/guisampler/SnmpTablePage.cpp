// The SNMP table page: one MIB table of a device of a monitoring server (logged in as the list
// panel page is: --server ADDR:PORT, ZORV_MODE, ZORV_USER, ZORV_PASSWORD) in its table window.
//   --device NAME   the device whose first address is asked with its SNMP profile
//   --entry NAME    the MIB table entry shown (ifEntry, say)
// When the walk has stopped it prints
//   column <title>              per visible column
//   row <cell>|<cell>|...       per row, in walk order
//   end <status text>
#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "client/object/ObjectTable.h"
#include "client/snmpwalk/SnmpTableWindow.h"
#include "common/app/AppContext.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/table/ColumnValue.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

// Flushes after the line, so a program reading the output through a pipe gets it at once and not
// when the buffer fills.
void sayTable(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Keeps the session and the window manager alive after setup returns, until exitSnmpTable() lets
// them go.
struct TablePageState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<WindowManager> windows;
};
// Stays null until the server options have been read; exitSnmpTable() takes null to mean there is
// nothing to undo.
TablePageState* tableState = nullptr;

// Walks the list from its start and returns the first object whose name matches exactly, case
// included, or null if there is none.
BaseObject* tablePageNamed(AMirror* list, std::string const& name) {
  for (BaseObject* o = list->next(nullptr); o; o = list->next(o)) {
    if (std::string(o->name().c_str()) == name)
      return o;
  }
  return nullptr;
}

void setupSnmpTable(sampler::SamplerWidget*) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  static AppContext* app = appContext ? nullptr : new AppContext;
  (void)context;
  (void)app;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("snmptable", *info))
    return;
  tableState = new TablePageState;
  // The global is a plain pointer, so this reference is what keeps the state alive; release() in
  // exitSnmpTable() pairs with it.
  tableState->addRef();
  tableState->session = new Session;
  // From here on an early return leaves tableState set, so that exitSnmpTable() still disconnects
  // the session.
  if (!sampler::loginSession(tableState->session.get(), *info))
    return;
  Session* session = tableState->session.get();
  AMirror* devices = session->getMirror<Device>();
  AMirror* mib = session->getMirror<MibNode>();
  AMirror* profiles = session->getMirror<SnmpProfile>();
  // The device, the entry and the profile are looked up in these mirrors, so all three have to be
  // fresh before the first lookup. The null tests come first because the lambda dereferences the
  // pointers.
  if (!devices || !mib || !profiles ||
      !testing_transport::runUntil(
          [&] { return devices->isFresh() && mib->isFresh() && profiles->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the device list and the MIB did not arrive\n");
    return;
  }
  // Has to be in the session before openSnmpTable(), since the window is fetched back from this
  // manager below.
  tableState->windows = createWindowManager();
  session->setWindowManager(tableState->windows);
  // The cast gives null both for an unknown name and for an object of another type, so one test
  // below covers both.
  auto* device = dynamic_cast<DeviceFields*>(tablePageNamed(devices, sampler::pageOption("--device")));
  BaseObject* entry = tablePageNamed(mib, sampler::pageOption("--entry"));
  if (!device || device->addresses.empty() || !entry) {
    sayTable("end no table");
    return;
  }
  uint32_t profile = device->snmpProfileID;
  // A device without a profile of its own takes the one from the configuration; without a
  // configuration the id stays noId.
  if (profile == BaseObject::noId && session->getConfig())
    profile = session->getConfig()->snmpProfileID;
  uint32_t address = device->addresses[0];
  openSnmpTable(session, address, profile, BaseObject::noId, entry->getId());
  // The key is made of the entry's name and the address, so ifEntry is looked up as "snmptable
  // ifEntry" with the device's first address.
  auto* window =
      static_cast<SnmpTableWindow*>(tableState->windows->find(string("snmptable ") + entry->name(), address));
  SnmpTableWaker* waker = window ? window->waker() : nullptr;
  if (!waker || !waker->objectTable()) {
    sayTable("end no table");
    return;
  }
  // The result is not acted on: if the limit passes first, the rows that have arrived and the
  // current status are still printed.
  [[maybe_unused]] bool stopped = testing_transport::runUntil([&] { return !waker->walking(); }, 120);
  platform::pumpUntilIdle();
  vector<ObjectTableColumn*> shown;
  LocalEnum<ObjectTableColumn>* columns = waker->objectTable()->columns();
  for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
    auto* column = static_cast<ObjectTableColumn*>(c);
    if (!column->visible)
      continue;
    // The cells below follow this list, so they come in the order of the column lines and leave
    // out hidden columns.
    shown.push_back(column);
    sayTable("column " + std::string(column->name().c_str()));
  }
  LocalEnum<SnmpTableRow>* rows = waker->rows();
  for (BaseObject* row = rows->next(nullptr); row; row = rows->next(row)) {
    std::string line = "row ";
    for (uint32_t i = 0; i < shown.size(); ++i) {
      // Puts the bar between cells only: three cells a, b and c give "row a|b|c".
      if (i)
        line += "|";
      line += shown[i]->value->text(row).c_str();
    }
    sayTable(line);
  }
  sayTable("end " + std::string(waker->statusText().c_str()));
}

void exitSnmpTable() {
  if (!tableState)
    return;
  // The windows are closed while the session is still connected and still has its manager.
  if (tableState->windows)
    tableState->windows->closeAll();
  if (tableState->session) {
    tableState->session->disconnect();
    tableState->session->setWindowManager(nullptr);
  }
  tableState->release();
  tableState = nullptr;
}

}  // namespace

// The null is the place where the table page passes its check; this page has none.
ZORV_SAMPLER_PAGE({"snmptable", 200, 100, setupSnmpTable, nullptr, exitSnmpTable});
