// The X11 display's state shared by its files (internal): the connection, the X window of each
// top-level window, atoms, and the helpers each file gives the others. Xlib is included last:
// its macros (None, Bool, Status) must not reach the Win32-shaped headers.
#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace platform::x11 {

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, wmChangeState, wmTransientFor, utf8String, netWmName, netWmIcon,
      netWmState, netWmStateAbove, netWmStateMaxVert, netWmStateMaxHorz, netWmStateHidden, netWmPid,
      netWmWindowType, netWmWindowTypeNormal, netWmWindowTypeDialog, netWorkArea, netCurrentDesktop,
      netActiveWindow, clipboard, targets, incr, text, zorvClip, zorvReady;
};

// Another program's clipboard text as the reader found it, for the request it answers.
struct ForeignText {
  unsigned long generation = 0;
  bool got = false;
  std::string text;
};
class ClipboardReader;

// An answer to another program sent in INCR pieces.
struct Transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::string text;
  std::size_t offset;
  // When the requestor last asked for a piece (or the transfer began).
  std::chrono::steady_clock::time_point asked;
};

// One icon of the notification area and the small X window that shows it in the system tray
// (docked through the XEmbed tray protocol).
struct TrayWindow {
  HWND owner = nullptr;
  unsigned id = 0;
  Window xid = 0;
  TopLevelImage image;
  bool hidden = false;
  Window dockedTo = 0;  // the tray manager asked to dock it, 0 for none yet
  Time lastPress = 0;   // the last left press, for double clicks
  bool pressed = false;
};

// One top-level window of the window system and the X window that shows it.
struct TopWindow {
  HWND hwnd = nullptr;
  Window xid = 0;
  XIC ic = nullptr;
  bool managed = false;                // a captioned window the window manager frames; else override-redirect
  cairo_surface_t* surface = nullptr;  // null while hidden
  bool mapped = false;                 // mapping asked for
  bool viewable = false;               // MapNotify seen, no UnmapNotify since
  RECT placed{};                       // the X window's rectangle on the root as last asked for or reported
  cairo_region_t* damage = nullptr;    // surface coordinates, waiting for the next turn
  TopLevelState state;                 // as the window system last told it
  bool stateKnown = false;
  // What the server was told, so that only what changed is told again.
  std::u16string title;
  bool titleSet = false;
  HWND owner = nullptr;
  bool ownerSet = false;
  std::vector<TopLevelImage> icons;
  bool iconSet = false;
  bool topmost = false;
  bool iconicTold = false;     // the window manager was asked to iconify it
  bool maximizedTold = false;  // the maximised state was announced
  bool hintsSet = false;       // WM_NORMAL_HINTS were set, for these:
  bool hintsSizing = false;
  SIZE hintsMin{};
  SIZE hintsMax{};
  SIZE hintsSize{};  // the client size fixed hints were last set for
  HCURSOR cursor = nullptr;
  bool cursorSet = false;
};

struct State {
  ::Display* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  DWORD threadId = 0;
  Atoms atoms{};
  XIM im = nullptr;
  std::map<HWND, TopWindow> windows;
  std::map<Window, HWND> byX;
  bool busy = false;     // inside a turn or a dispatch: nested waits skip theirs
  bool grabbed = false;  // pointer and keyboard held for a popup (grabInput)
  bool lost = false;
  HWND focusTold = nullptr;  // the window X focus was last given to or reported on
  // The window of ours that X last reported holding the focus itself (FocusIn), null while the
  // focus is elsewhere or follows the pointer (PointerRoot): then keys reach the window under the
  // pointer, which is told no FocusIn of its own.
  HWND focusHeld = nullptr;
  // Our mapped windows, top first, in the order the X server was last asked to stack them.
  std::vector<HWND> stackTold;
  bool focusOutPending = false;
  // An input method took a key press (XFilterEvent): the text it composes comes back as a key
  // press with keycode 0, the only one that may be looked up.
  bool composing = false;
  // Monitors are read by any thread (system metrics); the rest belongs to the owner thread.
  mutable std::mutex monitorMutex;
  std::vector<Monitor> monitors;
  int randrEventBase = -1;
  // Shared-memory images.
  bool shm = false;
  XShmSegmentInfo shmInfo{};
  std::size_t shmSize = 0;
  // The size the next present's segment is made with (see presentWindow).
  std::size_t shmWanted = 0;
  // Errors of requests whose failure is expected are counted here instead of logged.
  int trapping = 0;
  int trapped = 0;
  long images = 0;
  std::map<HCURSOR, Cursor> cursors;
  // The clipboard: our selection window, whether we own CLIPBOARD, answers under way.
  Window clipWindow = 0;
  bool clipboardOwned = false;
  int xfixesEventBase = -1;
  std::vector<Transfer> transfers;
  // Bounds on text taken from another program, which holds the reader while it arrives: its
  // size (64 MiB, far beyond any text a person pastes, yet a bounded cost in copies) and the
  // time the whole transfer may take (a local server moves the largest allowed in well under a
  // second). Tests make them smaller.
  std::size_t clipboardMaxBytes = std::size_t(64) << 20;
  int clipboardMaxMs = 10000;
  // Another program's text comes from the reader (X11ClipboardReader.cpp), asked at each change
  // of owner; the loop keeps its latest answer. Without a reader (no second connection) the
  // text is read here, waiting. wakeFd, in the reader's own state, ends its waits.
  ClipboardReader* reader = nullptr;
  unsigned long foreignAsked = 0;
  ForeignText foreign;
  bool foreignAnswered = false;
  int wakeFd = -1;
  // Our own INCR answers, each holding a copy of the text: a requestor that stops asking for
  // pieces for clipboardMaxMs is given up, and no more than this many go at once.
  std::size_t clipboardMaxTransfers = 16;
  // The notification area's icons and the tray protocol's atoms.
  std::vector<TrayWindow> trays;
  long trayPixelsBuilt = 0;  // pixels of the tray icons' images built so far (for tests)
  Atom traySelection = 0, trayOpcode = 0, xembedInfo = 0;
};

// X11Sync.cpp: brings every X window in line with its window (create, map, place, properties).
void syncWindows(State& s);
void destroyTopWindow(State& s, TopWindow& t);
// X11Present.cpp: damaged pixels out.
void initSharedMemory(State& s);
void releaseSharedMemory(State& s);
void presentDamage(State& s);
void addDamage(TopWindow& t, const RECT& area);
// X11Events.cpp: one X event, and the end of a batch of them.
void handleEvent(State& s, XEvent& event);
void finishEventBatch(State& s);
// X11Monitors.cpp
std::vector<Monitor> readMonitors(State& s);
// X11Cursors.cpp: the X cursor showing a cursor handle (made once, kept).
Cursor cursorFor(State& s, HCURSOR cursor);
void releaseCursors(State& s);
// X11Clipboard.cpp: the CLIPBOARD selection. handleClipboardEvent answers true for events it
// took.
void initClipboard(State& s);
void releaseClipboard(State& s);
void claimClipboard(State& s);
bool handleClipboardEvent(State& s, XEvent& event);
bool fetchClipboardText(State& s, std::string* utf8);
bool foreignClipboardHasText(State& s);
// The bounded transfer of another program's text, waiting for it (the reader's work).
bool readForeignText(State& s, std::string* utf8);
// X11ClipboardReader.cpp: the worker that reads other programs' text (null when it cannot have
// a connection of its own); its answers arrive as a zorvReady message to our selection window.
ClipboardReader* startClipboardReader(State& s);
void stopClipboardReader(ClipboardReader* reader);
void requestForeignText(ClipboardReader* reader, unsigned long generation, std::size_t maxBytes, int maxMs);
bool takeForeignText(ClipboardReader* reader, ForeignText& out);
// The client area's origin within the surface for a managed window, (0, 0) otherwise.
POINT surfaceOffset(const TopWindow& t);
// X11Tray.cpp: the system tray. trayManager answers the window that owns the screen's tray
// selection (0: no tray); handleTrayEvent answers true for events of an icon's window.
void initTray(State& s);
void releaseTray(State& s);
Window trayManager(State& s);
void updateTrayIcon(State& s, HWND owner, unsigned id, const TopLevelImage& image, bool hidden);
void removeTrayIcon(State& s, HWND owner, unsigned id);
bool handleTrayEvent(State& s, XEvent& event);
TopWindow* topWindowOf(State& s, Window xid);

}  // namespace platform::x11
