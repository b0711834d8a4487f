// The router-system tables page: the "Qendrova" tabs of one device of a monitoring server (logged
// in as the list panel page is: --server ADDR:PORT, ZORV_MODE, ZORV_USER, ZORV_PASSWORD).
//   --device NAME   the device whose tables are shown
//   --tab TITLE     the tab selected (default "Interface")
// Once the tab's list is fresh it prints row <id> <cells joined by |> per row in display order
// (the visible columns after "Flag").
#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "client/object/ObjectTable.h"
#include "client/router/QenTableView.h"
#include "client/router/QenTablesView.h"
#include "common/confirm/Confirmer.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "gui/table/ColumnValues.h"
#include "gui/table/Table.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

// setup logs a session in, finds the device's id by name, opens the tabbed view on it and selects
// the wanted tab, after which printRows waits for that tab's rows and prints them through say.
// Each step needs the one before, so a failed one ends setup early. What was made by then hangs on
// qenState, and exit takes it apart in a fixed order.
void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

struct QenState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<WindowManager> windows;
  ref_ptr<QenTablesView> view;
};
QenState* qenState = nullptr;

// Passing null to next asks for the first object, and a null result ends the walk. The first match
// wins if two devices share a name; noId means none matched.
uint32_t deviceNamed(AMirror* devices, std::string const& name) {
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o)) {
    if (o->name() == name.c_str())
      return o->getId();
  }
  return BaseObject::noId;
}

void printRows(QenTableView* list) {
  AMirror* rows = list->collection();
  // Being fresh is not enough: a refresh still running could change the rows while they are
  // printed. A null collection ends in the same message.
  if (!rows ||
      !testing_transport::runUntil([rows] { return rows->isFresh() && !rows->isRefreshing(); }, 60)) {
    std::fprintf(stderr, "guisampler: the table did not arrive\n");
    return;
  }
  // Lets pending events run first, so the table can take in the rows that have just arrived.
  platform::pumpUntilIdle();
  vector<ObjectTableColumn*> shown;
  LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
  for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
    auto* column = static_cast<ObjectTableColumn*>(c);
    // Flag is left out by its name, wherever it stands among the columns.
    if (column->visible && column->name() != "Flag")
      shown.push_back(column);
  }
  Table* t = list->table();
  // A pending reload would leave the displayed rows out of date, so it is done before they are
  // counted.
  if (t->reloadNeeded())
    t->reload();
  for (int i = 0; i < t->displayedCount(); ++i) {
    BaseObject* row = t->displayedAt(i)->object;
    std::string cells;
    // The bar goes before each cell but the first, so cells x, y and z give x|y|z.
    for (uint32_t c = 0; c < shown.size(); ++c)
      cells += (c ? "|" : "") + std::string(shown[c]->value->text(row).c_str());
    say("row " + std::to_string(row->getId()) + " " + cells);
  }
}

void setup(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("qentables", *info))
    return;
  qenState = new QenState;
  // qenState is a raw pointer and counts nothing, so this takes the reference that exit releases.
  qenState->addRef();
  qenState->session = new Session;
  if (!sampler::loginSession(qenState->session.get(), *info))
    return;
  Session* session = qenState->session.get();
  session->setConfirmer(new Confirmer(session));
  qenState->windows = createWindowManager();
  session->setWindowManager(qenState->windows);
  AMirror* devices = session->getMirror<Device>();
  // A mirror that is still filling could lack the device, and the lookup would wrongly report it
  // as unknown.
  if (!devices || !testing_transport::runUntil([devices] { return devices->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the devices did not arrive\n");
    return;
  }
  std::string name = sampler::pageOption("--device");
  uint32_t device = deviceNamed(devices, name);
  if (device == BaseObject::noId) {
    std::fprintf(stderr, "guisampler: no device named %s\n", name.c_str());
    return;
  }
  qenState->view = new QenTablesView(session, root->window(), nullptr, device);
  if (auto* window = static_cast<IWindow*>(qenState->view->getInterface(iid::window)))
    window->setRect(nullptr, root->window()->getClientRect(), 0);
  std::string tab = sampler::pageOption("--tab");
  if (tab.empty())
    tab = "Interface";
  // Stays -1 when no title matches; the comparison is exact, including case.
  int index = -1;
  for (int i = 0; i < int(sizeof(QenTablesView::tabTitles) / sizeof(QenTablesView::tabTitles[0])); ++i) {
    if (tab == QenTablesView::tabTitles[i])
      index = i;
  }
  if (index < 0) {
    std::fprintf(stderr, "guisampler: no tab %s\n", tab.c_str());
    return;
  }
  qenState->view->selectTab(index);
  platform::pumpUntilIdle();
  // The tab's index also serves as the child's index in the view. A child of another type makes
  // the cast null and prints no rows.
  if (auto* list = dynamic_cast<QenTableView*>(qenState->view->child(uint32_t(index))))
    printRows(list);
}

void exit() {
  if (!qenState)
    return;
  // The windows are closed and the view is dropped while the session is still connected.
  if (qenState->windows)
    qenState->windows->closeAll();
  qenState->view = nullptr;
  if (qenState->session) {
    qenState->session->disconnect();
    // The session gives up the manager before the page drops its own reference to it.
    qenState->session->setWindowManager(nullptr);
  }
  qenState->windows = nullptr;
  qenState->release();
  qenState = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"qentables", 700, 500, setup, nullptr, exit, true});
