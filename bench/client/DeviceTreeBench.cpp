// The device list's "Tree" tab over 10,000 devices whose first parents nest three deep (10 roots,
// 300 below them, the rest below those): the table's reload through the first-parent enumeration
// with every row expanded, beside grouping the ids by first parent in std::unordered_map and
// walking that depth-first (the floor). Goal 2x.
#include <benchmark/benchmark.h>

#include <optional>
#include <unordered_map>
#include <vector>

#include "base/BaseContext.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "client/device/ClientDevice.h"
#include "client/device/DeviceListViews.h"
#include "client/object/ObjectTable.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

// Builds one device tree and keeps it for the whole run, then times two ways of listing it. One
// reloads the on-screen table, the other groups the ids by parent and walks the groups with a
// stack. Both ask the same enumeration for a device's parent and return how many devices they
// reached, so the two counts can be compared after the work.
constexpr uint32_t deviceCount = 10000;
constexpr uint32_t firstId = 5000;
constexpr uint32_t roots = 10;
constexpr uint32_t middle = 300;

class TreeFrame : public RefCountedAs<IWindowHandler> {
 public:
  // The pointer handed out stays owned by the frame's ref_ptr. It is null until the constructor
  // below has stored the window.
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return true; }
  Point getPreferredSize(int, int) override { return Point{800, 600}; }
  ref_ptr<Window> window;
};

struct DeviceTreeBench {
  DeviceTreeBench() {
    platform::headless::install();
    context.emplace();
    registerObjectTypes();
    devices = new LocalEnum<ClientDevice>;
    for (uint32_t i = 0; i < deviceCount; ++i) {
      ref_ptr<ClientDevice> d = new ClientDevice;
      d->setId(firstId + i);
      d->setName(string(("device-" + std::to_string(i)).c_str()));
      // Index 0 to 9 gets no parent, 10 to 309 a root, and the rest a middle device. For i = 310,
      // 310 * 7919 % 300 is 290, so the parent is 5000 + 10 + 290 = 5300. As 7919 and 300 share no
      // factor, 300 successive devices land under 300 different parents.
      if (i >= roots + middle)
        d->parentIDs.push_back(firstId + roots + (i * 7919) % middle);
      else if (i >= roots)
        d->parentIDs.push_back(firstId + i % roots);
      (void)devices->add(d);
    }
    tree = createFirstParentEnum(devices);
    frame = new TreeFrame;
    frame->window = createCanvasWindow(nullptr, frame, WS_POPUP | WS_VISIBLE, 0, false, true);
    frame->window->setRect(nullptr, Rect(0, 0, 800, 600), 0);
    table = new ObjectTable(frame->window, nullptr, tree, "Devices");
    table->addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
    table->pane()->getWindow()->setRect(nullptr, Rect(0, 0, 800, 600), 0);
    // An empty collapsed list leaves every row open. With a collapsed row its descendants would be
    // missing from displayedCount() and the check would fail.
    table->table()->setCollapsedItems(vector<uint32_t>());
    table->table()->reload();
    platform::pumpUntilIdle();
  }

  std::optional<bench_support::BaseHold> context;
  ref_ptr<LocalEnum<ClientDevice>> devices;
  ref_ptr<IEnum> tree;
  ref_ptr<TreeFrame> frame;
  ref_ptr<ObjectTable> table;
};

// Built on first use and never deleted, so no teardown runs at exit.
DeviceTreeBench& bench() {
  static DeviceTreeBench* b = new DeviceTreeBench;
  return *b;
}

void DeviceTreeBesideUnorderedMap(benchmark::State& state) {
  DeviceTreeBench& b = bench();
  checkedSideBySide(
      state, [] {},
      [&] {
        Table* t = b.table->table();
        t->reload();
        return uint32_t(t->displayedCount());
      },
      [&] {
        std::unordered_map<uint32_t, std::vector<uint32_t>> children;
        std::vector<uint32_t> top;
        for (BaseObject* o = b.devices->next(nullptr); o; o = b.devices->next(o)) {
          uint32_t parent = b.tree->getParentId(o);
          (parent == BaseObject::noId ? top : children[parent]).push_back(o->getId());
        }
        uint32_t shown = 0;
        // Pushed in reverse so that the first root is popped first. Children are pushed the same
        // way, which gives each parent, then its subtree, in enumeration order.
        std::vector<uint32_t> stack(top.rbegin(), top.rend());
        while (!stack.empty()) {
          uint32_t id = stack.back();
          stack.pop_back();
          ++shown;
          auto found = children.find(id);
          if (found != children.end())
            stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
        }
        return shown;
      },
      [](uint32_t ours, uint32_t floor) -> char const* {
        // Equal counts alone are not enough: both sides could lose the same devices, so the total
        // must also be 10,000.
        return ours == floor && ours == deviceCount ? nullptr : "not every device shown once";
      },
      "goal 2x");
}
BENCHMARK(DeviceTreeBesideUnorderedMap)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
