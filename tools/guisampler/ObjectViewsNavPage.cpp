// The object views page's navigation options (see ObjectViewsNav.h); no page of its own.
#include <cstdio>
#include <string>

#include "ObjectViewsNav.h"
#include "Page.h"
#include "client/device/ClientDevice.h"
#include "client/device/DeviceListViews.h"
#include "client/device/DeviceSettingsDialog.h"
#include "client/object/ObjectTable.h"
#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "client/views/TabbedObjectView.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/table/Table.h"
#include "gui/table/TableRow.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace objectviews_nav {

namespace {

// Entry ids run one ahead of tab indexes, so an entry with itemId 3 yields index 2. A title that
// matches nothing gives -1, which followTab takes as the end of its path.
int tabIndex(TabbedObjectView* view, std::string const& title) {
  for (TabbedPane::MenuEntry const& e : view->tabs()->tabMenuEntries()) {
    if (e.text == title.c_str())
      return e.itemId - 1;
  }
  std::fprintf(stderr, "guisampler: no tab \"%s\"\n", title.c_str());
  return -1;
}

// A ctrl+click on the row of that name; false when no row has it.
bool ctrlClick(Table* table, std::string const& name) {
  // Carries out a pending reload first, so the loop below counts and reads current rows.
  if (table->reloadNeeded())
    table->reload();
  for (int i = 0; i < table->displayedCount(); ++i) {
    TableRow* row = table->displayedAt(i);
    if (row->object->name() != name.c_str())
      continue;
    // Scrolling comes before the arithmetic because it can change firstShown(), which the click
    // position depends on.
    table->showItem(row->id);
    platform::pumpUntilIdle();
    // Aims at the row's middle: with displayIndex 7 and firstShown() 5, that is two and a half row
    // heights below the header.
    int y = table->headerHeight() + Table::rowHeight * (row->displayIndex - table->firstShown()) +
            Table::rowHeight / 2;
    LPARAM at = MAKELPARAM(20, y);
    HWND handle = table->getWindow()->getHandle();
    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at);
    SendMessageW(handle, WM_LBUTTONUP, MK_CONTROL, at);
    platform::pumpUntilIdle();
    return true;
  }
  return false;
}

// The drop-down entry's position among the versions the upgrade menus list.
int versionPosition(Session* session, std::string const& entry) {
  AMirror* versions = session ? session->getMirror<Version>() : nullptr;
  // The outcome of the wait is ignored: if it runs out, the scan goes over whatever the mirror
  // holds by then.
  if (versions)
    (void)testing_transport::runUntil([versions] { return versions->isFresh(); }, 60);
  int position = 0;
  // Counts every version in enumeration order, since selectAndPress adds the result to
  // firstUpgradeVersion. The first of two equal names wins, and a null mirror skips the loop and
  // gives -1.
  for (BaseObject* o = versions ? versions->next(nullptr) : nullptr; o; o = versions->next(o), ++position) {
    if (o->name() == entry.c_str())
      return position;
  }
  return -1;
}

}  // namespace

IPanel* followTab(TabbedObjectView* view) {
  // With --edit the path stays empty and the view keeps its current tab, because
  // showSettingsWindow reads --tab as a page title then.
  std::string path = sampler::pageOption("--edit").empty() ? sampler::pageOption("--tab") : std::string();
  IPanel* shown = view->child(uint32_t(view->currentIndex()));
  // Each round consumes one name: "A/B" selects A, then looks for B in the panel A shows. If that
  // panel has no tabs, view becomes null and the remaining names are dropped.
  while (!path.empty() && view) {
    size_t slash = path.find('/');
    std::string title = path.substr(0, slash);
    path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    int index = tabIndex(view, title);
    // An unknown name ends the walk, leaving shown at the last tab that was found.
    if (index < 0)
      break;
    view->selectTab(index);
    platform::pumpUntilIdle();
    shown = view->child(uint32_t(index));
    view = dynamic_cast<TabbedObjectView*>(shown);
  }
  // A tabbed view shown at the end shows its current tab.
  while (auto* inner = dynamic_cast<TabbedObjectView*>(shown))
    shown = inner->child(uint32_t(inner->currentIndex()));
  return shown;
}

void selectAndPress(IPanel* shown, std::function<void(std::string const&)> const& say) {
  auto* list = dynamic_cast<ListPanel*>(shown);
  if (!list)
    return;
  std::string names = sampler::pageOption("--select");
  AMirror* collection = list->collection();
  if (!names.empty() && collection)
    (void)testing_transport::runUntil([collection] { return collection->isFresh(); }, 60);
  platform::pumpUntilIdle();
  // Names are clicked from left to right; one without a row is reported and the rest still get
  // their click.
  while (!names.empty()) {
    size_t comma = names.find(',');
    std::string name = names.substr(0, comma);
    names = comma == std::string::npos ? std::string() : names.substr(comma + 1);
    if (!ctrlClick(list->table(), name))
      std::fprintf(stderr, "guisampler: no row \"%s\"\n", name.c_str());
  }
  std::string press = sampler::pageOption("--press");
  if (press.empty())
    return;
  size_t slash = press.find('/');
  std::string item = press.substr(0, slash);
  std::string entry = slash == std::string::npos ? std::string() : press.substr(slash + 1);
  Toolbar* bar = list->objectTable() ? list->objectTable()->toolbar() : nullptr;
  int id = -1;
  // Tries ids 100 to 599 and stops at the first visible item whose text or tooltip matches.
  // Without a toolbar the loop never runs and id stays -1.
  for (int candidate = 100; bar && candidate < 600 && id < 0; ++candidate) {
    ToolbarItem const* found = bar->getItem(candidate);
    if (found && found->visible && !found->isSpacer() &&
        (found->text == item.c_str() || found->tooltip == item.c_str()))
      id = candidate;
  }
  // The id test must stay first, as it keeps a null bar from being dereferenced.
  if (id < 0 || !bar->getItem(id)->enabled) {
    std::fprintf(stderr, "guisampler: no enabled %s\n", item.c_str());
    return;
  }
  if (entry.empty()) {
    bar->click(id);
  } else {
    // A drop-down's entry: the upgrade menus list the versions in the mirror's order.
    int position = versionPosition(list->session(), entry);
    // Entries can be chosen in these two list classes only; for another list even a known version
    // name ends in the message below.
    auto* devices = dynamic_cast<QendrovaDeviceListView*>(list);
    auto* groups = dynamic_cast<DeviceGroupListView*>(list);
    if (position < 0 || (!devices && !groups)) {
      std::fprintf(stderr, "guisampler: no entry \"%s\" under %s\n", entry.c_str(), item.c_str());
      return;
    }
    if (devices) {
      ref_ptr<IMenu> menu = devices->upgradeMenu();
      devices->chooseItem(QendrovaDeviceListView::firstUpgradeVersion + unsigned(position));
    } else {
      ref_ptr<IMenu> menu = groups->upgradeMenu();
      groups->chooseItem(DeviceGroupListView::firstUpgradeVersion + unsigned(position));
    }
  }
  platform::pumpUntilIdle();
  // Reached only after a click or a choice, as the failures above return early. Without an entry
  // the line ends in a space.
  say("pressed " + item + " " + entry);
}

void printPages(ObjectWindow* window, std::function<void(std::string const&)> const& say) {
  // This dialog reports its own pages and their availability; for other windows the tabs are
  // listed, each with a fixed 1.
  if (auto* device = dynamic_cast<DeviceSettingsDialog*>(window)) {
    int index = 0;
    for (DeviceSettingsDialog::PageState const& page : device->pages())
      say("page " + std::to_string(index++) + " " + page.title.c_str() + " " + (page.available ? "1" : "0"));
    return;
  }
  // A null window or one without a form leaves pages null, so nothing is printed.
  TabbedPane* pages = window && window->form() ? window->form()->getTabbedPane() : nullptr;
  for (TabbedPane::MenuEntry const& e : pages ? pages->tabMenuEntries() : vector<TabbedPane::MenuEntry>())
    say("page " + std::to_string(e.itemId - 1) + " " + e.text.c_str() + " 1");
}

// The mirror is requested for its effect on the session and then discarded. setup calls this
// before the tour, the views and mirrorHolding, which asks for the Device mirror.
void useClientDevices(Session* session) {
  (void)session->getMirror<ClientDevice>();
}

}  // namespace objectviews_nav
