// Windows and their classes (internal): the window record, the registry of classes and handles,
// and the tree helpers shared by the files of platform/.
//
// Threading: a window belongs to the thread that created it; its fields are read and written
// on that thread only. The handle table, the class list and the desktop's list of top-level
// windows are guarded, so that any thread may find a window's owner thread or create
// top-level windows.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinBase.h"
#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/handle/HandleTable.h"

struct _cairo_region;
struct _cairo_surface;

namespace platform {

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menuName;
  std::vector<BYTE> extra;
  ATOM atom = 0;
};

struct ThreadQueue;

struct Wnd {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD styleAtFrame = 0;  // styles the frame was last computed for
  DWORD exStyleAtFrame = 0;
  Wnd* parent = nullptr;  // the desktop or the message root for windows without WS_CHILD
  Wnd* owner = nullptr;
  std::vector<Wnd*> children;  // z-order, top first
  std::vector<Wnd*> owned;
  std::u16string text;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  std::map<std::u16string, HANDLE> props;
  RECT rect{};        // window rectangle in the parent's client coordinates (screen for top level)
  RECT client{};      // client rectangle in window coordinates
  RECT normalRect{};  // restored rectangle while minimised or maximised
  bool restoreMaximized = false;  // minimised from the maximised state
  // WS_MINIMIZE or WS_MAXIMIZE as the last WM_SIZE told them: a change of state is told even
  // where the size stays, now that ShowWindow's WINDOWPOS no longer says SWP_FRAMECHANGED.
  DWORD sizeStateTold = 0;
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;  // null for the desktop and the message root
  bool messageOnly = false;
  bool destroying = false;       // WM_DESTROY sent
  bool destroyed = false;        // gone from the table
  bool redrawOff = false;        // WM_SETREDRAW FALSE
  bool sizeMovePending = false;  // an overlapped window hears WM_SIZE and WM_MOVE at its first show
  bool flashed = false;          // FlashWindow inverted the caption
  bool frameDirty = false;       // the frame waits for WM_NCPAINT (at the next BeginPaint)
  bool reparented = false;       // SetParent's placing: the window moved on screen whatever its numbers
  HICON iconSmall = nullptr;
  HICON iconBig = nullptr;
  HFONT font = nullptr;
  // Painting.
  _cairo_region* update = nullptr;  // invalid part of the client area, client coordinates
  bool erase = false;
  _cairo_surface* surface = nullptr;  // top-level windows only: the backing store
  // Painting's memo of where the window lies in its top-level surface and what its ancestors
  // and clipping siblings leave of it (gdi/Dc.cpp), valid while placeGeneration equals
  // geometryGeneration(): a context made for each window of a deep tree walked all its
  // ancestors again, so that painting the tree took time quadratic in its depth.
  mutable std::uint64_t placeGeneration = 0;
  mutable bool placeVisible = false;
  mutable Wnd* placeTop = nullptr;
  mutable POINT placeOrigin{};  // the window's top-left corner in the surface
  mutable std::uint64_t placeClipGeneration = 0;
  mutable _cairo_region* placeClip = nullptr;  // surface coordinates; null: the whole surface

  Wnd() = default;
  Wnd(const Wnd&) = delete;
  Wnd& operator=(const Wnd&) = delete;
  ~Wnd();
};
using WndPtr = std::shared_ptr<Wnd>;

struct Globals {
  std::mutex mutex;  // desktop children, class list
  HandleTable<Wnd, HWND> windows{0x10010};
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  WndPtr desktop;
  WndPtr messageRoot;
};
Globals& globals();

// Coordinates from callers are kept within this distance of the origin where they enter
// (window places and sizes, placements, regions, drawing), so that the sums the layer makes of
// a few of them never overflow an int.
inline constexpr int coordinateLimit = 1 << 27;
inline int clampCoordinate(long long v) {
  return int(std::clamp<long long>(v, -coordinateLimit, coordinateLimit));
}
inline RECT clampRect(const RECT& r) {
  return RECT{clampCoordinate(r.left), clampCoordinate(r.top), clampCoordinate(r.right),
              clampCoordinate(r.bottom)};
}
// An int result that saturates instead of overflowing.
inline int saturated(long long v) {
  return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}
// The largest top-level window: twice the virtual screen, and never more than a cairo image
// surface holds (32,767 pixels a side).
SIZE topLevelSizeLimit();

// Counts changes of the window tree's geometry (places, sizes, styles, order, parents); every
// change to one of them calls geometryChanged(), which drops the painting memos of all windows.
std::uint64_t geometryGeneration();
void geometryChanged();
// Brings the window's painting memo up to date (its ancestors' first): visibility, top-level
// window and place in the surface.
void updatePlace(const Wnd& w);

// Lookup. `find` sets ERROR_INVALID_WINDOW_HANDLE when the handle is not a live window.
// `removals` gets a windowRemovals() count at which the window was in the table.
WndPtr find(HWND hwnd, std::uint64_t* removals = nullptr);
WndPtr findQuiet(HWND hwnd, std::uint64_t* removals = nullptr);

// Windows taken from the table so far: a window found after reading it is still in the table
// while the count is unchanged.
std::uint64_t windowRemovals();
// Calls the window's procedure. `removalsBefore` is a windowRemovals() count at which `w` was in
// the table (as find gives it): while no window leaves the table, the calls the procedure makes on its own
// handle (every message asks for the window's data) skip the table.
LRESULT callProc(Wnd& w, std::uint64_t removalsBefore, UINT message, WPARAM wParam, LPARAM lParam);
// The window whose procedure this thread runs, if `hwnd` is its handle and the table still holds
// it; null otherwise (the caller then looks the handle up).
Wnd* calledWindow(HWND hwnd);

// Tree helpers.
bool isTopLevel(const Wnd& w);  // a direct child of the desktop
bool isVisible(const Wnd& w);   // WS_VISIBLE on it and every ancestor
Wnd* topLevelOf(Wnd& w);
POINT clientOriginOnScreen(const Wnd& w);
RECT frameInsets(DWORD style, DWORD exStyle, bool withScrollBars);
void recomputeClient(Wnd& w, bool sendCalcSize);
// The client area at creation: WM_NCCALCSIZE with wParam FALSE and the window rectangle.
void computeClientAtCreation(Wnd& w);
// WM_SIZE and WM_MOVE as they stand, sent by the window system (creation, first show).
void sendSizeAndMove(Wnd& w);
void destroyThreadWindows(ThreadQueue& q);
void focusLeaving(Wnd& w);
// The limits of a window's size and its maximised place, as its procedure answers them.
MINMAXINFO askMinMax(Wnd& w);
void captureLeaving(Wnd& w);  // after WM_DESTROY: WM_CAPTURECHANGED follows it

// Painting (gdi/Paint.cpp).
bool takePaintMessage(ThreadQueue& q, HWND filter, MSG* msg);
void invalidateWindow(Wnd& w, const RECT* clientRect, bool erase, bool children);
void invalidateParentArea(Wnd& w, const RECT& rectInParent);
// The window and every visible descendant, whole (shown, moved or resized: no bits are kept).
void invalidateTree(Wnd& w);
void validateAll(Wnd& w);
void releasePaintState(Wnd& w);
// Told of each window as it is freed, once set: the drop-target registry sets it at its first
// registration, so that the window code links without drag and drop.
inline std::atomic<void (*)(HWND)> windowGoneForDropTargets{nullptr};
void topLevelResized(Wnd& w);
// Draws the frame at once, without WM_NCPAINT (a new caption text).
void paintFrame(Wnd& w);
// Sends WM_NCPAINT for the whole frame when the window has one.
void sendNcPaint(Wnd& w);
bool hasFrame(const Wnd& w);
bool classBrushColor(HBRUSH brush, COLORREF* color);

// System state (system/SysParams.cpp).
void systemColorsChanged();

}  // namespace platform
