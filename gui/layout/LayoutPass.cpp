// The remembered preferred sizes of the open layout pass: an open-addressing table kept from
// pass to pass and emptied by stamping, since a pass over a long form asks hundreds of questions
// and a tree of them cost more than the questions themselves.
#include "gui/layout/LayoutPass.h"

#include <cstdint>

#include "runtime/Vector.h"

namespace {

struct Remembered {
  IWindow* window;
  int widthHint;
  int heightHint;
  Point size;
  uint32_t pass;  // the pass it belongs to; others' entries are free slots
};

int openPasses = 0;
uint32_t currentPass = 1;
unsigned filled = 0;  // entries of the current pass

vector<Remembered>& table() {
  // Never destroyed: a pass may still be open while the program ends.
  static auto* entries = new vector<Remembered>;
  return *entries;
}

std::size_t slotOf(IWindow* window, int widthHint, int heightHint, std::size_t mask) {
  uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(window)) ^ (uint64_t(uint32_t(widthHint)) << 17) ^
                 (uint64_t(uint32_t(heightHint)) << 41);
  key *= 0x9E3779B97F4A7C15ull;
  return std::size_t(key >> 32) & mask;
}

void insert(vector<Remembered>& entries, Remembered const& entry) {
  std::size_t mask = entries.size() - 1;
  std::size_t slot = slotOf(entry.window, entry.widthHint, entry.heightHint, mask);
  while (entries[slot].pass == currentPass)
    slot = (slot + 1) & mask;
  entries[slot] = entry;
}

// Keeps the table at most half full, so that probes stay short.
void makeRoom() {
  vector<Remembered>& entries = table();
  if ((filled + 1) * 2 <= entries.size())
    return;
  vector<Remembered> old = std::move(entries);
  vector<Remembered> grown(old.size() ? old.size() * 2 : 256, Remembered{nullptr, 0, 0, Point{}, 0});
  for (Remembered const& entry : old)
    if (entry.pass == currentPass)
      insert(grown, entry);
  entries = std::move(grown);
}

}  // namespace

LayoutPass::LayoutPass() {
  ++openPasses;
}

LayoutPass::~LayoutPass() {
  if (--openPasses != 0)
    return;
  filled = 0;
  if (++currentPass == 0) {
    // After four billion passes the stamps come round again: old entries must not match.
    for (Remembered& entry : table())
      entry.pass = 0;
    currentPass = 1;
  }
}

Point preferredSizeOf(IWindow* window, int widthHint, int heightHint) {
  if (!window)
    return Point{};
  if (openPasses == 0)
    return window->getPreferredSize(widthHint, heightHint);
  vector<Remembered>& entries = table();
  if (!entries.empty()) {
    std::size_t mask = entries.size() - 1;
    for (std::size_t slot = slotOf(window, widthHint, heightHint, mask); entries[slot].pass == currentPass;
         slot = (slot + 1) & mask) {
      Remembered const& entry = entries[slot];
      if (entry.window == window && entry.widthHint == widthHint && entry.heightHint == heightHint)
        return entry.size;
    }
  }
  Point size = window->getPreferredSize(widthHint, heightHint);
  // The question may have asked others, which moved entries: the slot is found afresh.
  makeRoom();
  insert(table(), Remembered{window, widthHint, heightHint, size, currentPass});
  ++filled;
  return size;
}
