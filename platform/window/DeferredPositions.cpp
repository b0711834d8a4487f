// Batches of window moves: collected by DeferWindowPos, applied in order by EndDeferWindowPos.
#include <map>

#include "platform/window/Window.h"

namespace platform {
namespace {

struct Move {
  HWND hwnd;
  HWND after;
  int x, y, cx, cy;
  UINT flags;
};

struct Batches {
  std::map<std::uintptr_t, std::vector<Move>> open;
  std::uintptr_t next = 0x7000;
};

// Batches are made and applied on the thread that owns the windows.
thread_local Batches batches;

}  // namespace
}  // namespace platform

using platform::batches;

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The count is the caller's guess: room for an ordinary batch is made at once, a larger one
  // grows with its moves, so a wild count can neither exhaust memory nor fail the batch.
  constexpr int kReservedMoves = 64;
  std::uintptr_t id = batches.next++;
  batches.open[id].reserve(std::size_t(count < kReservedMoves ? count : kReservedMoves));
  return reinterpret_cast<HDWP>(id);
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto it = batches.open.find(reinterpret_cast<std::uintptr_t>(batch));
  if (it == batches.open.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!IsWindow(hwnd)) {
    // A failed batch is gone: its moves are dropped, as the caller then moves at once.
    batches.open.erase(it);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  it->second.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
  return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
  auto it = batches.open.find(reinterpret_cast<std::uintptr_t>(batch));
  if (it == batches.open.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::vector<platform::Move> moves = std::move(it->second);
  batches.open.erase(it);
  for (const platform::Move& m : moves)
    if (IsWindow(m.hwnd))
      SetWindowPos(m.hwnd, m.after, m.x, m.y, m.cx, m.cy, m.flags);
  return TRUE;
}
