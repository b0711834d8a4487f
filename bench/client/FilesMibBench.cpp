// The OID chooser and the file kind filter, each beside a plain floor.
// OidChooserOpen: the chooser over 20,000 MIB nodes (its enumeration, every node's name, the
// table's rows and its first paint) beside building the same names and the tree order from a
// std::map of the nodes. Goal: 2 times the floor.
// FileKindFilter: the "Images" list filter over 10,000 files in 1,000 nested directories (the
// files kept, directories holding a picture included) beside one bottom-up pass over a
// std::unordered_map of parents. Goal: 1.5 times the floor.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/runtime/SideBySide.h"
#include "bench/support/HeadlessClient.h"
#include "client/files/FileKindFilter.h"
#include "client/mib/MibEnums.h"
#include "client/mib/OidTree.h"
#include "common/filter/FilteredEnum.h"
#include "common/mirror/LocalEnum.h"
#include "gui/table/ColumnFactories.h"
#include "gui/window/TopWindow.h"
#include "platform/Loop.h"

namespace {

constexpr uint32_t mibNodes = 20000;
constexpr uint32_t fileCount = 10000;
constexpr uint32_t directoryCount = 1000;
constexpr uint32_t none = 0xFFFFFFFF;

struct FilesMibBench {
  FilesMibBench() {
    nodes = new LocalEnum<MibNode>;
    // A tree a few levels deep: each node under one of the 50 before it; one in ten without a
    // dense name.
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < mibNodes; ++i) {
      seed = seed * 1103515245 + 12345;
      ref_ptr<MibNode> n = new MibNode;
      n->setId(i + 1);
      n->parentID = i == 0 ? none : 1 + (i > 50 ? i - 1 - (seed >> 8) % 50 : 0);
      n->oid = i % 97 + 1;
      if (i % 10 != 9 || i == 0)
        n->denseName = ("node" + std::to_string(i)).c_str();
      // The dense parent is the nearest ancestor with a dense name, as the server gives it.
      n->denseParentID = n->parentID;
      while (n->denseParentID != none && nodes->find(n->denseParentID)->denseName.empty())
        n->denseParentID = nodes->find(n->denseParentID)->parentID;
      (void)nodes->add(n);
    }
    files = new LocalEnum<File>;
    // Directories nested ten deep in chains; the files spread over them, one in four a picture.
    for (uint32_t d = 0; d < directoryCount; ++d) {
      ref_ptr<File> dir = new File;
      dir->setId(d + 1);
      dir->type = 11;
      dir->parentID = d % 10 == 0 ? none : d;
      (void)files->add(dir);
    }
    for (uint32_t f = 0; f < fileCount; ++f) {
      ref_ptr<File> file = new File;
      file->setId(directoryCount + f + 1);
      file->type = f % 4 == 0 ? 1 : 2;
      file->parentID = 1 + (f * 7919) % directoryCount;
      (void)files->add(file);
    }
  }

  bench_support::HeadlessClient client;
  ref_ptr<LocalEnum<MibNode>> nodes;
  ref_ptr<LocalEnum<File>> files;
};

FilesMibBench& bench() {
  static FilesMibBench* b = new FilesMibBench;
  return *b;
}

void OidChooserOpen(benchmark::State& state) {
  FilesMibBench& b = bench();
  ref_ptr<OidTree> tree;
  checkedSideBySide(
      state,
      [&] {
        if (tree)
          tree->close();
        tree = nullptr;
        platform::pumpUntilIdle();
      },
      [&] {
        IObjectFilter* named = filterRegexp(memberAccess<&MibNode::denseName>(), ".");
        ref_ptr<OidChooserEnum> chooser = new OidChooserEnum(b.nodes, filterEnum(b.nodes, named));
        size_t bytes = 0;
        for (BaseObject* o = chooser->next(nullptr); o; o = chooser->next(o))
          bytes += chooser->entryName(o).size();
        tree = new OidTree(nullptr, chooser, OidTree::Listener(), nullptr,
                           createTextColumn(memberAccess<&MibNode::denseName>()));
        tree->table()->getWindow()->update();
        platform::pumpUntilIdle();
        return uint32_t(tree->table()->findRow(1) ? bytes : 0);
      },
      [&] {
        // The floor: the nodes in a std::map, children lists, the names by walking up, and the
        // tree order by a depth-first walk.
        std::map<uint32_t, MibNode const*> all, byId;
        for (BaseObject* o = b.nodes->next(nullptr); o; o = b.nodes->next(o)) {
          auto const* n = static_cast<MibNode const*>(o);
          all[n->getId()] = n;
          if (!n->denseName.empty())
            byId[n->getId()] = n;
        }
        std::map<uint32_t, std::vector<uint32_t>> children;
        for (auto const& [id, n] : byId)
          children[byId.count(n->denseParentID) ? n->denseParentID : none].push_back(id);
        size_t bytes = 0;
        std::vector<uint32_t> order, stack{none};
        while (!stack.empty()) {
          uint32_t at = stack.back();
          stack.pop_back();
          if (at != none) {
            order.push_back(at);
            MibNode const* n = byId[at];
            // The oid numbers from below the dense parent down to the node.
            std::vector<uint32_t> path;
            for (MibNode const* up = n; up;) {
              path.push_back(up->oid);
              if (up->parentID == none || up->parentID == n->denseParentID)
                break;
              auto found = all.find(up->parentID);
              up = found == all.end() ? nullptr : found->second;
            }
            std::string name = std::string(n->denseName.c_str()) + " - ";
            for (size_t i = path.size(); i > 0; --i)
              name += std::to_string(path[i - 1]) + (i > 1 ? "." : "");
            bytes += name.size();
          }
          auto found = children.find(at);
          if (found != children.end())
            stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
        }
        return uint32_t(order.size() == byId.size() ? bytes : 0);
      },
      [](uint32_t ours, uint32_t floor) -> char const* {
        return ours == floor && ours ? nullptr : "the names differ";
      },
      "goal: ratio <= 2 (the OID chooser over 20,000 nodes, beside names and tree order from a std::map)");
  if (tree)
    tree->close();
  tree = nullptr;
  platform::pumpUntilIdle();
}
BENCHMARK(OidChooserOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void FileKindFilterBench(benchmark::State& state) {
  FilesMibBench& b = bench();
  checkedSideBySide(
      state, [] {},
      [&] {
        ref_ptr<FileKindFilter> filter = new FileKindFilter(b.files, 1);
        ref_ptr<FilteredEnum> images = new FilteredEnum(b.files, filter);
        return images->count();
      },
      [&] {
        std::unordered_map<uint32_t, uint32_t> parents;
        for (BaseObject* o = b.files->next(nullptr); o; o = b.files->next(o)) {
          auto const* f = static_cast<File const*>(o);
          if (f->type == 11)
            parents[f->getId()] = f->parentID;
        }
        std::unordered_set<uint32_t> kept;
        uint32_t count = 0;
        for (BaseObject* o = b.files->next(nullptr); o; o = b.files->next(o)) {
          auto const* f = static_cast<File const*>(o);
          if (f->type != 1)
            continue;
          ++count;
          for (uint32_t at = f->parentID; at != none && !kept.count(at);) {
            auto found = parents.find(at);
            if (found == parents.end())
              break;
            kept.insert(at);
            at = found->second;
          }
        }
        return uint32_t(count + kept.size());
      },
      [](uint32_t ours, uint32_t floor) -> char const* {
        return ours == floor && ours ? nullptr : "the lists differ";
      },
      "goal: ratio <= 1.5 (the Images filter over 10,000 files in 1,000 directories, beside an unordered_map "
      "pass)");
}
BENCHMARK(FileKindFilterBench)
    ->Name("FileKindFilter")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
