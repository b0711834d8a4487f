// The object views page: the client's registered views and settings windows against a monitoring
// server (logged in as the list panel page is: --server ADDR:PORT, ZORV_MODE, ZORV_USER,
// ZORV_PASSWORD). It runs the start-up table of views and, by its options, prints
//   --open TYPE       view <TYPE> <class>, then tab <index> <title> per tab of a tabbed view, then
//                     for the list shown button <id> <tooltip> per button, column <title> per
//                     visible column and, once the list is fresh, row <id> <cells joined by |> in
//                     display order
//   --outages MODE:ID an outages panel of that mode and id: after its fetch outage <six columns>
//                     per displayed row, then outages <count>
//                     "Object List" shows the root list itself: collection <id> <parent> <name> per
//                     entry of its enumeration (parent -1 for none), then state <id> <0|1>
//                     <tooltip> for Undo (500), Redo (501) and Settings (503) at each change
//   --press ITEM      presses Undo, Redo or Settings of that view once it is enabled (Settings:
//                     then as --edit)
//   --edit ID[,ID...] opens the objects' settings window through the opener (ObjectViewsEditPage.cpp
//                     prints it and has --list, --rows, --csv, --type, --optional and --insert);
//                     --route DEVICE:ID opens a router-system route's window in its place
//   --tab TITLE       selects that page of the settings window (page <index> <title> <0|1> per
//                     page first); without --edit, --tab NAME[/NAME], --select NAME,... and
//                     --press ITEM[/ENTRY] navigate the open view (ObjectViewsNav.h)
//   --shot FILE       writes the settings window's client area as PNG, once its charts have
//                     loaded
//   --tour            every collection, view and settings window in turn (ObjectViewsTour.h)
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "ObjectViewsEditPage.h"
#include "ObjectViewsNav.h"
#include "ObjectViewsTour.h"
#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "client/object/ObjectTable.h"
#include "client/object/ObjectWindow.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ListPanel.h"
#include "client/panel/ViewRegistry.h"
#include "client/router/QenLists.h"
#include "client/views/ChartViews.h"
#include "client/views/LinkViews.h"
#include "client/views/OutagesPanel.h"
#include "client/views/Registrations.h"
#include "client/views/TabbedObjectView.h"
#include "client/views/TypePanel.h"
#include "common/confirm/Confirmer.h"
#include "common/db/DBMirror.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "drawing/FontManager.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/table/Table.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string className(IBase* object) {
  char const* mangled = typeid(*object).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
  return status == 0 && plain ? plain.get() : mangled;
}

struct ObjectViewsState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<WindowManager> windows;
  ref_ptr<Opener> opener;
  ref_ptr<IPanel> view;
  ref_ptr<OutagesPanel> outages;
  ref_ptr<IBase> lastWindow;
  // The table of contents' item states printed last, and the subscription that prints changes.
  std::string printedStates[3];
  ref_ptr<IBase> historySubscription;
};
ObjectViewsState* state = nullptr;

void showSettingsWindow();

// The rows of a table in display order.
vector<BaseObject*> displayed(Table* t) {
  if (t->reloadNeeded())
    t->reload();
  vector<BaseObject*> out;
  for (int i = 0; i < t->displayedCount(); ++i)
    out.push_back(t->displayedAt(i)->object);
  return out;
}

void printList(ListPanel* list) {
  ObjectTable* table = list->objectTable();
  if (Toolbar* bar = table->toolbar()) {
    for (int id = 100; id <= 109; ++id) {
      ToolbarItem const* item = bar->getItem(id);
      if (item && item->visible && !item->isSpacer())
        say("button " + std::to_string(id) + " " + item->tooltip.c_str());
    }
  }
  vector<ObjectTableColumn*> shown;
  LocalEnum<ObjectTableColumn>* columns = table->columns();
  for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
    auto* column = static_cast<ObjectTableColumn*>(c);
    if (column->visible) {
      shown.push_back(column);
      say("column " + std::string(column->name().c_str()));
    }
  }
  AMirror* collection = list->collection();
  if (!collection || !testing_transport::runUntil([collection] { return collection->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the list did not arrive\n");
    return;
  }
  platform::pumpUntilIdle();
  for (BaseObject* row : displayed(list->table())) {
    std::string cells;
    for (uint32_t i = 0; i < shown.size(); ++i)
      cells +=
          (i ? "|" : "") +
          std::string(columnShowsSecret(shown[i]->value, row) ? "***" : shown[i]->value->text(row).c_str());
    say("row " + std::to_string(row->getId()) + " " + cells);
  }
}

// The states of the table of contents' Undo, Redo and Settings that changed since last printed.
void printContentsStates(TypePanel* contents) {
  Toolbar* bar = contents->objectTable()->toolbar();
  int const ids[] = {TypePanel::UndoItem, TypePanel::RedoItem, TypePanel::SettingsItem};
  for (int i = 0; i < 3; ++i) {
    ToolbarItem const* item = bar ? bar->getItem(ids[i]) : nullptr;
    if (!item)
      continue;
    std::string line =
        "state " + std::to_string(ids[i]) + " " + (item->enabled ? "1" : "0") + " " + item->tooltip.c_str();
    if (line != state->printedStates[i])
      say(line);
    state->printedStates[i] = line;
  }
}

void printContents(TypePanel* contents) {
  if (!testing_transport::runUntil(
          [contents] { return contents->objectTable()->toolbar()->getItem(503)->enabled; }, 60)) {
    std::fprintf(stderr, "guisampler: the history did not arrive\n");
    return;
  }
  IEnum* rows = contents->table()->getObjects();
  for (BaseObject* o = rows->next(nullptr); o; o = rows->next(o)) {
    uint32_t parent = rows->getParentId(o);
    say("collection " + std::to_string(o->getId()) + " " +
        (parent == 0xFFFFFFFF ? std::string("-1") : std::to_string(parent)) + " " + o->name().c_str());
  }
  printContentsStates(contents);
  ref_ptr<TypePanel> held = contents;
  if (AMirror* history = contents->historyMirror())
    state->historySubscription =
        history->subscribe([held](unsigned, BaseObject*) { printContentsStates(held); });
}

void pressContentsItem(TypePanel* contents, std::string const& name) {
  int id = name == "Undo"       ? TypePanel::UndoItem
           : name == "Redo"     ? TypePanel::RedoItem
           : name == "Settings" ? TypePanel::SettingsItem
                                : 0;
  Toolbar* bar = contents->objectTable()->toolbar();
  if (!id || !testing_transport::runUntil([bar, id] { return bar->getItem(id)->enabled; }, 60)) {
    std::fprintf(stderr, "guisampler: no enabled %s\n", name.c_str());
    return;
  }
  bar->click(id);
  if (id == TypePanel::SettingsItem) {
    Config* config = contents->session()->getConfig();
    state->lastWindow =
        config ? static_cast<IBase*>(state->windows->find("config", config->getId())) : nullptr;
  } else {
    // The history's notification prints the states that changed; a refused press changes none.
    std::string const before = state->printedStates[0] + state->printedStates[1];
    (void)testing_transport::runUntil(
        [before] { return state->printedStates[0] + state->printedStates[1] != before; }, 60);
    platform::pumpUntilIdle();
    printContentsStates(contents);
  }
}

void openView(sampler::SamplerWidget* root, std::string const& type) {
  AMirror* lists = state->session->rootMirror();
  ObjectList* found = nullptr;
  // The table of contents shows the root list itself, which holds no entry of its own type.
  ref_ptr<ObjectList> rootList;
  if (type == "Object List") {
    rootList = new ObjectList;
    rootList->setId(1);
    rootList->type = "Object List";
    found = rootList;
  }
  for (BaseObject* o = found ? nullptr : lists->next(nullptr); o; o = lists->next(o)) {
    auto* list = dynamic_cast<ObjectList*>(o);
    if (list && list->type == type.c_str())
      found = list;
  }
  if (!found) {
    std::fprintf(stderr, "guisampler: the server has no list of %s\n", type.c_str());
    return;
  }
  state->view = ViewRegistry::instance()->createView(state->session, root->window(), found);
  if (!state->view) {
    say("view " + type + " none");
    return;
  }
  say("view " + type + " " + className(state->view));
  IPanel* shown = state->view;
  if (auto* tabbed = dynamic_cast<TabbedObjectView*>(shown)) {
    for (TabbedPane::MenuEntry const& e : tabbed->tabs()->tabMenuEntries())
      say("tab " + std::to_string(e.itemId - 1) + " " + e.text.c_str());
    shown = objectviews_nav::followTab(tabbed);
  }
  auto* window = static_cast<IWindow*>(state->view->getInterface(iid::window));
  if (window)
    window->setRect(nullptr, root->window()->getClientRect(), 0);
  platform::pumpUntilIdle();
  if (auto* contents = dynamic_cast<TypePanel*>(shown)) {
    printContents(contents);
    std::string press = sampler::pageOption("--press");
    if (!press.empty())
      pressContentsItem(contents, press);
    return;
  }
  if (auto* list = dynamic_cast<ListPanel*>(shown))
    printList(list);
  objectviews_nav::selectAndPress(shown, say);
}

void showOutages(sampler::SamplerWidget* root, std::string const& modeAndId) {
  size_t colon = modeAndId.find(':');
  uint32_t mode = uint32_t(std::strtoul(modeAndId.c_str(), nullptr, 10));
  uint32_t id = colon == std::string::npos
                    ? 0xFFFFFFFF
                    : uint32_t(std::strtoul(modeAndId.c_str() + colon + 1, nullptr, 10));
  state->outages = new OutagesPanel(state->session, root->window(), nullptr, mode, id);
  OutagesPanel* panel = state->outages;
  if (auto* window = panel->paneWindow())
    window->setRect(nullptr, root->window()->getClientRect(), 0);
  if (!testing_transport::runUntil(
          [panel] { return panel->outages()->completedFetches() > 0 && !panel->tableMirror()->fetching(); },
          60)) {
    std::fprintf(stderr, "guisampler: the outages did not arrive\n");
    return;
  }
  platform::pumpUntilIdle();
  vector<BaseObject*> rows = displayed(panel->table());
  for (BaseObject* row : rows) {
    auto* outage = static_cast<OutageRecord*>(row);
    std::string line = "outage";
    for (uint32_t c : outage->columns)
      line += " " + std::to_string(c);
    say(line);
  }
  say("outages " + std::to_string(rows.size()));
}

// The mirror of the object types the views edit that holds the id, once fresh.
AMirror* mirrorHolding(uint32_t id) {
  Session* s = state->session;
  AMirror* mirrors[] = {s->getMirror<Device>(),   s->getMirror<Network>(),  s->getMirror<Link>(),
                        s->getMirror<LinkType>(), s->getMirror<Function>(), s->getMirror<Panel>(),
                        s->getMirror<Note>(),     s->getMirror<Chart>(),    s->getMirror<DataSource>(),
                        s->getMirror<ChartLine>()};
  for (AMirror* m : mirrors) {
    if (m && testing_transport::runUntil([m] { return m->isFresh(); }, 60) && m->find(id))
      return m;
  }
  return objectviewsedit::mirrorHolding(s, id);
}

void editObject(std::string const& idText) {
  vector<uint32_t> ids = objectviewsedit::parseIds(idText);
  uint32_t id = ids.empty() ? 0 : ids[0];
  AMirror* mirror = mirrorHolding(id);
  if (!mirror) {
    std::fprintf(stderr, "guisampler: no object %u\n", id);
    return;
  }
  state->opener->openIds(mirror, ids, nullptr);
  if (!testing_transport::runUntil([] { return state->lastWindow != nullptr; }, 60)) {
    std::fprintf(stderr, "guisampler: no settings window opened\n");
    return;
  }
  showSettingsWindow();
}

// --route DEVICE:ID: the settings window of a router-system route, made by the device's route list
// as activating the row does, kept as the page's view and window.
void editRoute(sampler::SamplerWidget* root, std::string const& text) {
  size_t colon = text.find(':');
  uint32_t device = uint32_t(std::strtoul(text.substr(0, colon).c_str(), nullptr, 10));
  uint32_t id =
      colon == std::string::npos ? 0 : uint32_t(std::strtoul(text.substr(colon + 1).c_str(), nullptr, 10));
  ref_ptr<QenRouteList> list = new QenRouteList(root->window(), state->session, device);
  state->view = static_cast<IPanel*>(list.get());
  AMirror* routes = list->collection();
  if (!routes ||
      !testing_transport::runUntil([routes, id] { return routes->isFresh() && routes->find(id); }, 60)) {
    std::fprintf(stderr, "guisampler: no route %u of device %u\n", id, device);
    return;
  }
  ref_ptr<BaseObject> copy = routes->createObject();
  routes->copyObject(copy, routes->find(id));
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  state->lastWindow = list->createWindow(objects);
  if (!state->lastWindow)
    return;
  state->windows->add(state->lastWindow, "Qendrova Route", id, nullptr);
  showSettingsWindow();
}

// The last settings window opened: the page --tab names, then the --shot picture.
void showSettingsWindow() {
  auto* window = dynamic_cast<ObjectWindow*>(state->lastWindow.get());
  platform::pumpUntilIdle();
  objectviews_nav::printPages(window, say);
  std::string tab = sampler::pageOption("--tab");
  if (window && !tab.empty()) {
    TabbedPane* pages = window->form() ? window->form()->getTabbedPane() : nullptr;
    bool selected = false;
    for (TabbedPane::MenuEntry const& e : pages ? pages->tabMenuEntries() : vector<TabbedPane::MenuEntry>()) {
      if (e.text == tab.c_str()) {
        window->form()->selectPage(e.itemId - 1);
        selected = true;
      }
    }
    if (!selected)
      std::fprintf(stderr, "guisampler: no page \"%s\"\n", tab.c_str());
    platform::pumpUntilIdle();
  }
  std::string shot = sampler::pageOption("--shot");
  if (window && !shot.empty()) {
    SourceChart* chart = nullptr;
    if (auto* link = dynamic_cast<LinkSettingsDialog*>(window))
      chart = link->history();
    else if (auto* source = dynamic_cast<DataSourceSettingsDialog*>(window))
      chart = source->chart();
    if (chart && !testing_transport::runUntil([chart] { return chart->loaded(); }, 60))
      std::fprintf(stderr, "guisampler: the chart did not load\n");
    Window* top = window->topWindow()->getWindow();
    top->update();
    platform::pumpUntilIdle();
    if (!platform::headless::snapshot(top->getHandle(), shot))
      std::fprintf(stderr, "guisampler: cannot write %s\n", shot.c_str());
  }
}

void setup(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  registerClientViews();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("objectviews", *info))
    return;
  state = new ObjectViewsState;
  state->addRef();
  state->session = new Session;
  if (!sampler::loginSession(state->session.get(), *info))
    return;
  Session* session = state->session.get();
  // The charts of the settings windows draw their text in these, as the shell's session does.
  std::string const fonts = "/usr/share/fonts/truetype/dejavu/";
  session->setFontManager(new FontManager(
      vector<string>{(fonts + "DejaVuSans.ttf").c_str(), (fonts + "DejaVuSans-Bold.ttf").c_str(),
                     (fonts + "DejaVuSans-Oblique.ttf").c_str(), (fonts + "DejaVuSansMono.ttf").c_str()}));
  session->setConfirmer(new Confirmer(session));
  state->windows = createWindowManager();
  session->setWindowManager(state->windows);
  state->opener = new Opener(session, state->windows);
  // The settings windows the opener makes, of every type, are kept for --tab and --shot.
  for (WindowTableRow const& row : settingsWindowTable()) {
    char const* type = row.typeName;
    SettingsWindowFactory const* made = findSettingsWindow(type);
    if (!made)
      continue;
    SettingsWindowFactory inner = *made;
    registerSettingsWindow(type, [inner](IWindow* parent, Session* s, IBase* context, ObjectArray* objects) {
      ref_ptr<IBase> window = inner(parent, s, context, objects);
      if (state)
        state->lastWindow = window;
      return window;
    });
  }
  AMirror* root_ = session->rootMirror();
  if (!root_ || !testing_transport::runUntil([root_] { return root_->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the lists did not arrive\n");
    return;
  }
  objectviews_nav::useClientDevices(session);
  if (!sampler::pageOption("--tour").empty())
    runObjectViewsTour(root->window(), session, state->opener, state->windows);
  std::string open = sampler::pageOption("--open");
  if (!open.empty())
    openView(root, open);
  std::string outages = sampler::pageOption("--outages");
  if (!outages.empty())
    showOutages(root, outages);
  std::string edit = sampler::pageOption("--edit");
  std::string route = sampler::pageOption("--route");
  if (!edit.empty())
    editObject(edit);
  else if (!route.empty())
    editRoute(root, route);
  else if (sampler::pageOption("--press") == "Settings")
    showSettingsWindow();
  platform::pumpUntilIdle();
  objectviewsedit::run(state->view, state->lastWindow);
}

void exit() {
  if (!state)
    return;
  if (state->windows)
    state->windows->closeAll();
  state->historySubscription = nullptr;
  state->lastWindow = nullptr;
  state->view = nullptr;
  state->outages = nullptr;
  state->opener = nullptr;
  if (state->session) {
    state->session->disconnect();
    state->session->setWindowManager(nullptr);
  }
  state->windows = nullptr;
  state->release();
  state = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"objectviews", 700, 500, setup, nullptr, exit, true});
