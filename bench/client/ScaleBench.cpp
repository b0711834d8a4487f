// A network of 100,000 devices (tools/testpeer/data/make_store.py, seed 1) served by the test
// server, each figure side by side in one run with both sides checked equal first:
// - ScaleLogin100k: the GUI session from login to "connected" beside the bare transport paging
//   and parsing the same sixteen lists over a plain session (goal 1.5x);
// - ScaleMemory100k: the heap held after that login per byte of the objects on the wire, and the
//   resident set beside the bare reader's; each side runs in a fresh copy of this program, since a
//   process's resident set does not shrink (goals 2 bytes per wire byte, 3x the resident set);
// - ScaleDeviceTable100k: the device list of 100,000 rows: a re-sort by name beside std::sort of
//   the texts, a filter change beside std::copy_if and std::sort, a page scroll's repaint beside
//   DrawTextW of the rows shown, and a burst of 1,000 notifications beside an unordered_map;
// - ScaleIdle100k: an idle minute of that list on the virtual clock beside an empty 100 ms timer.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/BaseContext.h"
#include "base/Timer.h"
#include "base/Utf.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/AppHold.h"
#include "bench/support/ContextHold.h"
#include "client/object/ObjectTable.h"
#include "client/panel/ListPanel.h"
#include "client/session/GuiSession.h"
#include "common/app/AppContext.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/AMirror.h"
#include "common/object/TypeRegistry.h"
#include "common/types/ClientService.h"
#include "common/types/Device.h"
#include "common/types/SnmpProfile.h"
#include "gui/control/ComboBox.h"
#include "gui/draw/GdiObjects.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/table/TableRow.h"
#include "gui/window/WindowClasses.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "message/tests/TransportFakes.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/WinFont.h"
#include "platform/WinGdi.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/ShellWord.h"
#include "runtime/tests/TempDir.h"

namespace {

constexpr unsigned scaleDevices = 100000;
constexpr int notificationBurst = 1000;

// The generated store, written once per run and removed with its directory at the end.
std::string const& scaleStore() {
  static TempDir folder("scale");
  static std::string path = [] {
    if (folder.path().empty()) {
      std::fprintf(stderr, "bench: no temporary directory\n");
      return std::string();
    }
    std::string out = folder.file("store.json");
    std::string command =
        "python3 " + testing_shell::shellWord(ZORV_SOURCE_DIR "/tools/testpeer/data/make_store.py") +
        " --devices " + std::to_string(scaleDevices) + " --seed 1 > " + testing_shell::shellWord(out);
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "bench: cannot write the store\n");
    return out;
  }();
  return path;
}

class ScaleWidget final : public RefCountedAs<IWindowHandler> {
 public:
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return true; }
  Point getPreferredSize(int, int) override { return {1000, 700}; }
  ref_ptr<Window> window;
};

// The server with the store, the loop and a frame; made once for the benchmarks of this file.
struct ScaleWorld {
  ScaleWorld() {
    platform::headless::install();
    context.emplace();
    app.emplace();
    registerObjectTypes();
    peer = std::make_unique<testing_transport::TestPeer>(
        std::vector<std::string>{"--password", "secret", "--store", scaleStore(), "--page-size", "500"}, 600);
    if (!peer->ready())
      std::fprintf(stderr, "bench: the test server did not start\n");
    frame = new ScaleWidget;
    frame->window = createCanvasWindow(nullptr, frame, WS_POPUP | WS_VISIBLE, 0, false, true);
    frame->window->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    info = new ServerInfo;
    info->mode = ServerInfo::modePlain;
    info->address = "127.0.0.1";
    info->port = peer->port();
    info->password = "secret";
  }
  // No capture of the log here: this world lives to the program's end, so a capture would keep the
  // whole run's log in memory (counted as the client's heap by the memory figures) and would
  // outlast, out of order, the captures of the worlds that come and go. The log goes to standard
  // error.
  std::optional<bench_support::BaseHold> context;
  std::optional<bench_support::AppHold> app;
  std::unique_ptr<testing_transport::TestPeer> peer;
  ref_ptr<ScaleWidget> frame;
  ref_ptr<ServerInfo> info;
};

ScaleWorld* scaleWorld = nullptr;

// The world stays for the process's life (its windows outlive the benchmarks), but its server
// goes with the process: a test server left behind holds a large store in memory.
ScaleWorld& world() {
  if (!scaleWorld) {
    scaleWorld = new ScaleWorld;
    std::atexit([] { scaleWorld->peer.reset(); });
  }
  return *scaleWorld;
}

// The sixteen types whose lists the GUI session's login reads, each handed to `visit` as a null
// pointer of its class.
template <class Visit>
void forLoginTypes(Visit visit) {
  visit((SnmpProfile*)nullptr);
  visit((Device*)nullptr);
  visit((DeviceType*)nullptr);
  visit((ClientService*)nullptr);
  visit((Probe*)nullptr);
  visit((Network*)nullptr);
  visit((NetworkMap*)nullptr);
  visit((Link*)nullptr);
  visit((Note*)nullptr);
  visit((Tool*)nullptr);
  visit((Version*)nullptr);
  visit((MibNode*)nullptr);
  visit((Panel*)nullptr);
  visit((DiscoverInfo*)nullptr);
  visit((MacMapping*)nullptr);
  visit((File*)nullptr);
}

// Their lists, as [103, type id].
std::vector<uint32_t> loginLists() {
  std::vector<uint32_t> ids;
  forLoginTypes([&](auto* tag) {
    ref_ptr<BaseObject> probe = new std::remove_pointer_t<decltype(tag)>;
    if (ObjectInterface* iface = probe->getIface())
      ids.push_back(iface->typeId);
  });
  return ids;
}

struct BareResult {
  uint64_t objects = 0;
  uint64_t wireBytes = 0;
  bool ok = false;
};

// The bare reader: a plain session pages through each list and parses every object it carries,
// keeping nothing. The floor of what a login must do with the same pages.
BareResult bareRead(ServerInfo const& info) {
  BareResult result;
  ref_ptr<Session> session = new Session;
  int state = 1;
  session->connect(info, [&](int s) { state = s; });
  if (!testing_transport::runUntil([&] { return state != 1; }, 600) || state != 2)
    return result;
  std::vector<uint32_t> lists = loginLists();
  size_t next = 0;
  bool done = false, failed = false;
  function<void(uint32_t)> page;
  ref_ptr<IBase> pending;  // the request lives as long as its handle
  page = [&](uint32_t cursor) {
    ob::message request;
    request.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, lists[next]});
    request.set<ob::U32>(ob::SYS_CMD, ob::CMD_GETALL);
    request.set<ob::U32>(ob::STD_FILTER, 7);
    request.set<ob::U32>(ob::STD_GETALLID, cursor);
    pending = session->request(request, [&](ob::message const& reply) {
      if (reply.get<ob::U32>(ob::SYS_STATUS) != 1) {
        failed = done = true;
        return;
      }
      auto const& objs = reply.get<ob::MessageArray>(ob::STD_OBJS);
      for (uint32_t i = 0; i < objs.size(); ++i) {
        ob::message o;
        if (!o.parse(objs[i].data(), objs[i].size()))
          failed = true;
        result.wireBytes += objs[i].size();
        benchmark::DoNotOptimize(o.fieldCount());
      }
      result.objects += objs.size();
      uint32_t after = reply.get<ob::U32>(ob::STD_GETALLID, 0xFFFFFFFFu);
      if (after == 0xFFFFFFFFu && ++next == lists.size())
        done = true;
      else
        page(after == 0xFFFFFFFFu ? 0xFFFFFFFFu : after);
    });
  };
  page(0xFFFFFFFFu);
  result.ok = testing_transport::runUntil([&] { return done; }, 600) && !failed;
  pending = nullptr;
  session->disconnect();
  platform::pumpUntilIdle();
  return result;
}

// The GUI session's login; the objects its sixteen mirrors hold once connected.
ref_ptr<GuiSession> guiLogin(ServerInfo const& info, uint64_t* objects) {
  ref_ptr<GuiSession> session = new GuiSession(world().frame->window);
  int state = 1;
  session->connect(info, [&](int s) { state = s; });
  if (!testing_transport::runUntil([&] { return state != 1; }, 600) || state != 2)
    return nullptr;
  uint64_t count = 0;
  forLoginTypes([&](auto* tag) {
    if (AMirror* m = session->getMirror<std::remove_pointer_t<decltype(tag)>>())
      count += m->count();
  });
  *objects = count;
  return session;
}

void ScaleLogin100k(benchmark::State& state) {
  ScaleWorld& w = world();
  double guiSeconds = 0, bareSeconds = 0;
  uint64_t guiObjects = 0;
  BareResult bare;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bare = bareRead(*w.info);
    auto t1 = std::chrono::steady_clock::now();
    ref_ptr<GuiSession> session = guiLogin(*w.info, &guiObjects);
    auto t2 = std::chrono::steady_clock::now();
    if (!bare.ok || !session || bare.objects != guiObjects) {
      state.SkipWithError("the sides disagree (objects read, or no connection)");
      return;
    }
    bareSeconds += std::chrono::duration<double>(t1 - t0).count();
    guiSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    session->disconnect();
    session = nullptr;
    platform::pumpUntilIdle();
  }
  state.counters["objects"] = double(guiObjects);
  state.counters["ratio"] = bareSeconds > 0 ? guiSeconds / bareSeconds : 0;
  state.SetLabel("goal: ratio <= 1.5 (login of 100,000 devices beside the bare reader)");
}
BENCHMARK(ScaleLogin100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

long residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One side of ScaleMemory100k in a fresh copy of this program (ZORV_SCALE_SIDE=gui or bare):
// prints "scale-side <heap bytes> <resident KB> <wire bytes> <objects>".
void ScaleMemorySide(benchmark::State& state) {
  ScaleWorld& w = world();
  bool gui = std::strcmp(std::getenv("ZORV_SCALE_SIDE"), "gui") == 0;
  for (auto _ : state) {
    size_t heapBefore = mallinfo2().uordblks;
    uint64_t objects = 0, wire = 0;
    ref_ptr<GuiSession> session;
    if (gui) {
      session = guiLogin(*w.info, &objects);
    } else {
      BareResult r = bareRead(*w.info);
      objects = r.objects;
      wire = r.wireBytes;
    }
    size_t heapAfter = mallinfo2().uordblks;
    std::fprintf(stderr, "scale-side %zu %ld %llu %llu\n", heapAfter - heapBefore, residentKb(),
                 (unsigned long long)wire, (unsigned long long)objects);
    if (session)
      session->disconnect();
  }
}

[[maybe_unused]] int const scaleSideRegistered = [] {
  if (std::getenv("ZORV_SCALE_SIDE"))
    benchmark::RegisterBenchmark("ScaleMemorySide", ScaleMemorySide)->Iterations(1);
  return 0;
}();

struct SideFigures {
  double heap = 0, residentKb = 0, wire = 0, objects = 0;
  bool ok = false;
};

SideFigures runSide(char const* side) {
  SideFigures f;
  // The program's own path: in the shell's command line /proc/self/exe would be the shell.
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    return f;
  self[n] = 0;
  std::string command = std::string("ZORV_SCALE_SIDE=") + side + " '" + self +
                        "' --benchmark_filter=^ScaleMemorySide/ --benchmark_min_warmup_time=0"
                        " 2>&1 >/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return f;
  char line[512];
  // The first side's line: a fresh process's figures.
  while (std::fgets(line, sizeof line, p))
    if (!f.ok &&
        std::sscanf(line, "scale-side %lf %lf %lf %lf", &f.heap, &f.residentKb, &f.wire, &f.objects) == 4)
      f.ok = true;
  f.ok = pclose(p) == 0 && f.ok;
  return f;
}

void ScaleMemory100k(benchmark::State& state) {
  scaleStore();
  SideFigures gui, bare;
  for (auto _ : state) {
    bare = runSide("bare");
    gui = runSide("gui");
  }
  if (!gui.ok || !bare.ok || gui.objects != bare.objects || bare.wire <= 0) {
    state.SkipWithError("a side failed or the sides read different objects");
    return;
  }
  state.counters["bytes_per_wire_byte"] = gui.heap / bare.wire;
  state.counters["rss_ratio"] = bare.residentKb > 0 ? gui.residentKb / bare.residentKb : 0;
  state.counters["wire_mb"] = bare.wire / 1e6;
  state.counters["rss_mb"] = gui.residentKb / 1024;
  state.SetLabel("goal bytes_per_wire_byte <= 2, rss_ratio <= 3 (the second goal read by hand)");
}
BENCHMARK(ScaleMemory100k)->Unit(benchmark::kSecond)->Iterations(1);

// The device list over the logged-in session: name, addresses and type, a filter by type.
struct DeviceTable {
  DeviceTable() {
    uint64_t objects = 0;
    session = guiLogin(*world().info, &objects);
    if (!session)
      return;
    devices = session->getMirror<Device>();
    panel = new ListPanel(world().frame->window, session, devices, nullptr);
    panel->addColumn(createTextColumn(&BaseObject::nameMember), "Name", 160, true, false);
    panel->addColumn(
        createAddressListColumn([](BaseObject* o) -> void* { return &static_cast<Device*>(o)->addresses; }),
        "Address", 120, true, false);
    panel->addFilter("Type", memberAccess<&Device::typeID>(), session->getMirror<DeviceType>(), false);
    panel->addStandardActions();
    panel->paneWindow()->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    panel->table()->setSortOrder(vector<uint32_t>{0, 1});
    platform::pumpUntilIdle();
  }
  ref_ptr<GuiSession> session;
  AMirror* devices = nullptr;
  ref_ptr<ListPanel> panel;
};

DeviceTable& deviceTable() {
  world();
  static DeviceTable* t = new DeviceTable;
  return *t;
}

std::vector<std::string> deviceNames(AMirror* devices) {
  std::vector<std::string> names;
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o))
    names.emplace_back(o->name().c_str());
  return names;
}

void ScaleDeviceTableSort100k(benchmark::State& state) {
  DeviceTable& t = deviceTable();
  if (!t.panel || t.panel->table()->displayedCount() != int(scaleDevices)) {
    state.SkipWithError("the device list does not show every device");
    return;
  }
  std::vector<std::string> names = deviceNames(t.devices);
  bool ascending = false;
  std::vector<std::string> sorted;
  sideBySide(
      state,
      [&] {
        t.panel->table()->setSortOrder(vector<uint32_t>{0, ascending ? 1u : 0u});
        ascending = !ascending;
      },
      [&] {
        sorted = names;
        if (ascending)
          std::sort(sorted.begin(), sorted.end());
        else
          std::sort(sorted.begin(), sorted.end(), std::greater<>());
      });
  state.SetLabel("goal: ratio <= 1.2 (a re-sort of 100,000 rows by name)");
}

void ScaleDeviceTableFilter100k(benchmark::State& state) {
  DeviceTable& t = deviceTable();
  if (!t.panel) {
    state.SkipWithError("no device list");
    return;
  }
  std::vector<Device*> all;
  for (BaseObject* o = t.devices->next(nullptr); o; o = t.devices->next(o))
    all.push_back(static_cast<Device*>(o));
  std::vector<uint32_t> types{1010, 1011, 1012, 1013};
  size_t k = 0;
  std::vector<Device*> chosen;
  sideBySide(
      state,
      [&] {
        t.panel->objectTable()->filterBox(0)->setSelectedId(types[k % types.size()]);
        t.panel->objectTable()->applyFilters();
        t.panel->table()->reload();
      },
      [&] {
        uint32_t type = types[k % types.size()];
        chosen.clear();
        std::copy_if(all.begin(), all.end(), std::back_inserter(chosen),
                     [type](Device* d) { return d->typeID == type; });
        std::sort(chosen.begin(), chosen.end(), [](Device* x, Device* y) { return x->name() < y->name(); });
        ++k;
      });
  t.panel->objectTable()->filterBox(0)->setSelectedId(BaseObject::noId);
  t.panel->objectTable()->applyFilters();
  t.panel->table()->reload();
  state.SetLabel("goal: ratio <= 1.5 (a filter change over 100,000 devices)");
}

void ScaleDeviceTableScroll100k(benchmark::State& state) {
  DeviceTable& t = deviceTable();
  if (!t.panel) {
    state.SkipWithError("no device list");
    return;
  }
  Table* table = t.panel->table();
  Window* window = table->getWindow();
  Rect client = window->getClientRect();
  int const rowHeight = 18;
  int rows = std::max(1, client.height() / rowHeight);
  HWND hwnd = window->getHandle();
  HFONT font = getDefaultFont()->getHandle();
  int step = rows;
  int position = 0;
  std::vector<std::u16string> shown;
  sideBySide(
      state,
      [&] {
        if (position + 2 * rows >= table->displayedCount())
          step = -rows;
        else if (position - rows < 0)
          step = rows;
        position += step;
        table->scrollRows(step);
        window->update();
      },
      [&] {
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, font);
        RECT all{0, 0, client.width(), client.height()};
        FillRect(dc, &all, HBRUSH(COLOR_WINDOW + 1));
        for (int i = 0; i < rows && position + i < table->displayedCount(); ++i) {
          BaseObject* o = table->displayedAt(position + i)->object;
          WString text(o->name());
          RECT r{2, i * rowHeight, 160, (i + 1) * rowHeight};
          DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.length()), &r,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
      });
  state.SetLabel("goal: ratio <= 1.5 (a page scroll's repaint of 100,000 rows)");
}

void ScaleDeviceTableBurst100k(benchmark::State& state) {
  DeviceTable& t = deviceTable();
  if (!t.panel) {
    state.SkipWithError("no device list");
    return;
  }
  std::vector<uint32_t> ids;
  for (BaseObject* o = t.devices->next(nullptr); o && ids.size() < scaleDevices; o = t.devices->next(o))
    ids.push_back(o->getId());
  std::unordered_map<uint32_t, uint32_t> statuses;
  for (uint32_t id : ids)
    statuses[id] = 1;
  uint32_t round = 0;
  // One notification per device of a stride through the list, each changing its status: the
  // status only, or with `whole` the whole device with it (a server may send either; the whole
  // burst's figure stands beside as whole_ratio).
  auto burst = [&](uint32_t r, bool whole) {
    std::vector<ob::message> out;
    for (int i = 0; i < notificationBurst; ++i) {
      uint32_t id = ids[(size_t(r) * 7919 + size_t(i) * 97) % ids.size()];
      ob::message obj;
      BaseObject* device = whole ? t.devices->find(id) : nullptr;
      if (device)
        device->writeFields(obj, 7);
      obj.set<ob::U32>(ob::STD_ID, id);
      obj.set<ob::U32>(0x101F5B, 1 + (r % 3));  // the device's status
      ob::message n;
      n.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
      n.set<ob::MessageArray>(ob::STD_OBJS, vector<ob::bytes>{obj.flatten()});
      out.push_back(n);
    }
    return out;
  };
  std::vector<ob::message> messages;
  double oursNs = 0, stdNs = 0, wholeOursNs = 0, wholeStdNs = 0;
  // The burst through the mirror and its table, then the floor: each notice parsed and its
  // status kept in a hash map.
  auto run = [&](double& ours, double& floor) {
    auto t0 = std::chrono::steady_clock::now();
    for (ob::message const& m : messages)
      t.devices->onNotify(m);
    platform::pumpUntilIdle();
    auto t1 = std::chrono::steady_clock::now();
    for (ob::message const& m : messages) {
      auto const& objs = m.get<ob::MessageArray>(ob::STD_OBJS);
      ob::message o(objs[0]);
      statuses[o.get<ob::U32>(ob::STD_ID)] = o.get<ob::U32>(0x101F5B);
    }
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
    floor += std::chrono::duration<double, std::nano>(t2 - t1).count();
  };
  for (auto _ : state) {
    state.PauseTiming();
    messages = burst(round, false);
    state.ResumeTiming();
    run(oursNs, stdNs);
    state.PauseTiming();
    messages = burst(round, true);
    run(wholeOursNs, wholeStdNs);
    state.ResumeTiming();
    ++round;
  }
  state.counters["ratio"] = stdNs > 0 ? oursNs / stdNs : 0;
  state.counters["whole_ratio"] = wholeStdNs > 0 ? wholeOursNs / wholeStdNs : 0;
  state.SetLabel("goal: ratio <= 2 (a burst of 1,000 notifications, one paint per burst)");
}

BENCHMARK(ScaleDeviceTableSort100k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleDeviceTableFilter100k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleDeviceTableScroll100k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleDeviceTableBurst100k)->Unit(benchmark::kMillisecond);

// A minute of the virtual clock in 100 ms steps.
void idleMinute(platform::ScopedVirtualClock& clock) {
  for (int i = 0; i < 600; ++i) {
    clock->advanceMs(100);
    platform::pumpUntilIdle();
  }
}

void rescheduleIdle(ref_ptr<Timer>* timer) {
  *timer = new Timer(100, [timer] { rescheduleIdle(timer); });
}

void ScaleIdle100k(benchmark::State& state) {
  DeviceTable& t = deviceTable();
  if (!t.panel) {
    state.SkipWithError("no device list");
    return;
  }
  platform::ScopedVirtualClock clock(9000000000ull);
  double oursNs = 0, stdNs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    idleMinute(clock);
    auto t1 = std::chrono::steady_clock::now();
    oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
  }
  // The floor: the same minute with only an empty 100 ms timer besides the list.
  ref_ptr<Timer> timer;
  t.session->disconnect();
  platform::pumpUntilIdle();
  rescheduleIdle(&timer);
  for (int64_t i = 0; i < state.iterations(); ++i) {
    auto t0 = std::chrono::steady_clock::now();
    idleMinute(clock);
    stdNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  timer = nullptr;
  state.counters["ratio"] = stdNs > 0 ? oursNs / stdNs : 0;
  state.SetLabel("goal: ratio <= 1.1 (an idle minute with 100,000 devices mirrored)");
}
BENCHMARK(ScaleIdle100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
