// The table page: a 420x200 table filling the page, with the columns "Name" (text, 120),
// "Address" (IP, 100) and "Services" (a bar over the services count, maximum 100, 120), over 200
// devices with ids 1000 to 1199 named "dev-000" to "dev-199", holding 10.0.0.(index mod 250) and
// index mod 101 services. It prints
//   client table L T R B        the table's client area in page pixels, once shown
// and with --trace
//   selection <ids>             on each selection change, the ids in selection order
//   activate <id>               on a double click or Enter
//   sort <pairs>                when the sort order changes, (user column, ascending) pairs
// A right click offers "Show" through a TableMenuBinder; choosing it prints
//   command Show <id>           the id of the row the menu was opened on
// and at exit "selected <ids>" and "sort <pairs>". The check sorts by "Name" with a header click,
// selects three rows with a click and a Shift+click, and chooses "Show" on the second row with
// keys inside the menu, on the headless display.
#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerTrace.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "base/Timer.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "gui/control/Menu.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/table/TableMenuBinder.h"
#include "platform/Input.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string joined(vector<uint32_t> const& values) {
  std::string text;
  for (uint32_t v : values)
    text += " " + std::to_string(v);
  return text;
}

// The page's listeners and the sort order last printed.
class TableLines final : public RefCounted {
 public:
  void onSelection(IEvent*) {
    vector<uint32_t> ids;
    table->getSelectedIds(ids);
    say("selection" + joined(ids));
  }
  void onActivate(IEvent* event) {
    auto* e = static_cast<TableEvent*>(event);
    say("activate " + std::to_string(e->object ? e->object->getId() : BaseObject::noId));
  }
  void onMenu(TableMenuEvent* event) { event->menu->addItem(showItem, "Show", false); }
  void onCommand(MenuEvent* event) {
    if (event->getItemId() != showItem)
      return;
    shown = event->getValue();
    say("command Show " + std::to_string(shown));
  }
  // The table tells no event of its own for a new sort order: it is looked at ten times a second.
  void watchSort() {
    vector<uint32_t> order;
    table->getSortOrder(order);
    if (order != lastSort) {
      lastSort = order;
      say("sort" + joined(order));
    }
    poll = new Timer(100, [this] { watchSort(); });
  }

  static constexpr unsigned showItem = 1;
  int shown = 0;
  ref_ptr<Table> table;
  vector<uint32_t> lastSort;
  ref_ptr<Timer> poll;
  ref_ptr<TableMenuBinder> menu;
};

ref_ptr<TableLines> lines;
ref_ptr<LocalEnum<Device>> devices;
ref_ptr<Subscription> selectionLines;
ref_ptr<Subscription> activateLines;
sampler::SamplerWidget* page = nullptr;

void setup(sampler::SamplerWidget* root) {
  // Timers and the table's delayed layout event run on the base context's timer manager.
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  page = root;
  devices = new LocalEnum<Device>;
  for (uint32_t i = 0; i < 200; ++i) {
    ref_ptr<Device> device = new Device;
    device->setId(1000 + i);
    char name[16];
    std::snprintf(name, sizeof name, "dev-%03u", i);
    device->setName(string(name));
    device->addresses.push_back(htonl((10u << 24) | (i % 250)));
    device->servicesCount = i % 101;
    (void)devices->add(device);
  }
  lines = new TableLines;
  lines->table = createTable(root->window());
  Table* table = lines->table;
  if (!table)
    return;
  table->addColumn(createTextColumn([](BaseObject* o) { return BaseObject::nameMember(o); }), "Name", 120,
                   true);
  table->addColumn(createAddressListColumn(memberAccess<&DeviceFields::addresses>()), "Address", 100, true);
  table->addColumn(createBarColumn(memberAccess<&DeviceFields::servicesCount>(), 1, 0, 100), "Services", 120,
                   true);
  table->setObjects(devices);
  lines->menu = new TableMenuBinder(table, lines.get(), &TableLines::onMenu, &TableLines::onCommand);
  Window* window = table->getWindow();
  // Printed once the page has its size: the table's client area in the page's pixels.
  auto place = [root, window] {
    static bool printed = false;
    Rect page = root->window()->getClientRect();
    window->setRect(nullptr, page, 0);
    Rect client = window->getClientRect();
    if (printed || client.isEmpty())
      return;
    printed = true;
    Point topLeft = root->window()->screenToClient(window->clientToScreen(Point{0, 0}));
    say("client table " + std::to_string(topLeft.x) + " " + std::to_string(topLeft.y) + " " +
        std::to_string(topLeft.x + client.width()) + " " + std::to_string(topLeft.y + client.height()));
  };
  root->onLayout = place;
  place();
  table->getSortOrder(lines->lastSort);
  if (sampler::tracing()) {
    selectionLines = subscribe(table->selectionEvent(), makeListener(lines.get(), &TableLines::onSelection));
    activateLines = subscribe(table->activateEvent(), makeListener(lines.get(), &TableLines::onActivate));
    lines->watchSort();
  }
  window->setFocus();
}

// Down and Return from a timer once a menu's loop runs (its menu holds the capture); until then
// the timer queues another. The timers are kept until the check ends.
vector<ref_ptr<Timer>> menuKeys;
void pressInMenu() {
  if (!GetCapture()) {
    menuKeys.push_back(new Timer(0, &pressInMenu));
    return;
  }
  platform::headless::pressKey(VK_DOWN);
  platform::headless::pressKey(VK_RETURN);
}

// A click on the "Name" header, then a click on the first row and a Shift+click on the third.
bool check(HWND, std::string* why) {
  Table* table = lines ? lines->table.get() : nullptr;
  if (!table) {
    *why = "no table";
    return false;
  }
  HWND hwnd = table->getWindow()->getHandle();
  auto clickAt = [hwnd](int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    platform::inputPointerMove(p);
    platform::inputButton(0, true);
    platform::inputButton(0, false);
    platform::pumpUntilIdle();
  };
  platform::pumpUntilIdle();
  clickAt(60, 8);
  TableRow* first = table->displayedAt(0);
  if (!first || std::string(first->object->name().c_str()) != "dev-199") {
    *why = "the name header's click did not put dev-199 first";
    return false;
  }
  clickAt(60, 17 + 7);
  platform::inputKey(VK_SHIFT, true);
  clickAt(60, 17 + 2 * 15 + 7);
  platform::inputKey(VK_SHIFT, false);
  platform::pumpUntilIdle();
  vector<uint32_t> ids;
  table->getSelectedIds(ids);
  if (joined(ids) != " 1199 1198 1197") {
    *why = "selected" + joined(ids) + " instead of 1199 1198 1197";
    return false;
  }
  // "Show" on the second row: a right click, then Down and Return once the menu's loop runs (its
  // menu holds the capture). The command line goes to the output like any other.
  menuKeys.push_back(new Timer(0, &pressInMenu));
  POINT p{60, 17 + 15 + 7};
  ClientToScreen(hwnd, &p);
  platform::inputPointerMove(p);
  platform::inputButton(1, true);
  platform::inputButton(1, false);
  platform::pumpUntilIdle();
  menuKeys.clear();
  if (lines->shown != 1198) {
    *why = "Show told " + std::to_string(lines->shown) + " instead of 1198";
    return false;
  }
  table->getSelectedIds(ids);
  if (joined(ids) != " 1199 1198 1197") {
    *why = "the right click changed the selection to" + joined(ids);
    return false;
  }
  return true;
}

void exit() {
  if (lines && lines->table) {
    vector<uint32_t> values;
    lines->table->getSelectedIds(values);
    say("selected" + joined(values));
    lines->table->getSortOrder(values);
    say("sort" + joined(values));
  }
  selectionLines = nullptr;
  activateLines = nullptr;
  if (lines) {
    lines->menu = nullptr;
    lines->poll = nullptr;
    lines->table = nullptr;
  }
  lines = nullptr;
  devices = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"table", 420, 200, setup, check, exit});
