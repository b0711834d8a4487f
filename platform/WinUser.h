// The window system of the platform layer: classes, windows and their tree, window longs,
// messages and queues, timers, geometry, monitors, system colours and metrics.
// Names and numbers are Win32's, because callers store and compare them.
#pragma once

#include "platform/WinTypes.h"

// ---- Messages -------------------------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// This number ends a message loop: GetMessageW answers 0 for it, so a loop that runs while the
// answer is above 0 stops here and stops on the -1 error as well. PostQuitMessage is the way to
// ask for it; the exit code travels in wParam.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_COMPAREITEM = 0x0039;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// The FIRST and LAST names are bounds for the filter arguments of GetMessageW and PeekMessageW,
// not extra messages. WM_KEYFIRST equals WM_KEYDOWN, so using both as case labels in one switch
// does not compile.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
// The seven WM_CTLCOLOR numbers are consecutive, so message - WM_CTLCOLORMSGBOX gives an index
// from 0 to 6; WM_CTLCOLORSTATIC gives 0x0138 - 0x0132 = 6. By Win32's contract wParam carries the
// device context and the answer is a brush.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
// By Win32's rules a window gets double-click messages only when its class has CS_DBLCLKS;
// otherwise the second press arrives as another button-down. The three messages of a button are
// consecutive, so the same event of the next button is 3 higher: 0x0201 for left, 0x0204 for
// right, 0x0207 for middle.
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// The rotation is a signed value in the high word of wParam, but HIWORD answers an unsigned WORD.
// One notch backwards (-120) reads as 0xFF88 = 65416 until it is cast to SHORT. Unlike the button
// messages, Win32 gives this one screen coordinates in lParam.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
inline constexpr UINT WM_CHANGECBCHAIN = 0x030D;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT MM_MCINOTIFY = 0x03B9;
// Numbers from here up to WM_APP - 1 belong to the window class that defines them, so the same
// number can mean different things to two classes. Send them only to a window whose class is
// known, and never broadcast them.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// ---- Styles -----------------------------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// This is the top bit, so a style read through GetWindowLongW or CREATESTRUCTW::style, both LONG,
// is negative for a popup window. Convert it to DWORD before shifting or comparing it as a number.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, equal to WS_BORDER | WS_DLGFRAME. Test it with (style & WS_CAPTION) == WS_CAPTION,
// because a plain non-zero test also succeeds for a window that has just a border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// The two box styles reuse the bits of WS_GROUP and WS_TABSTOP. Which meaning applies depends on
// the window: in Win32 the box meaning belongs to windows with a caption and system menu, the
// other to controls in a dialog.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The sum is 0x00CF0000. WS_OVERLAPPED adds nothing because it is 0, and for the same reason it
// cannot be tested with a bitwise and: an overlapped window is one with neither WS_POPUP nor
// WS_CHILD.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Extended styles are a separate set of bits that overlaps the WS_ values: WS_EX_CONTROLPARENT and
// WS_TABSTOP are both 0x00010000. They belong in the exStyle argument and under GWL_EXSTYLE, and
// the compiler does not notice a mix-up because both sets are DWORD.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// The smallest int, -2147483648, which no real coordinate uses. It has to be replaced before any
// arithmetic, since adding a negative offset to it overflows.
inline constexpr int CW_USEDEFAULT = int(0x80000000);

// These are marker values for handle arguments, not windows. HWND_TOP is null, so a null
// insertAfter means "put it on top" and not "leave the order alone"; that takes SWP_NOZORDER. They
// are const rather than constexpr because reinterpret_cast is not allowed in a constant
// expression.
inline const HWND HWND_TOP = reinterpret_cast<HWND>(std::intptr_t(0));
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t(-2));
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(std::intptr_t(-3));
// The value is 65535 and not -1, so on a 64-bit build it differs from HWND_TOPMOST, whose bits are
// all ones.
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(std::intptr_t(0xFFFF));

// ---- Classes and creation ---------------------------------------------------------------------
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Extra bytes for each window, reached through GetWindowLongPtrW with an index from 0 up. The
  // count is in bytes: on a 64-bit build one pointer at index 0 needs 8, and a second one starts
  // at index 8.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // The plus one keeps index 0 apart from a null brush: COLOR_SCROLLBAR is passed as 1 and
  // COLOR_WINDOW as 5 + 1 = 6, cast to HBRUSH.
  HBRUSH hbrBackground;  // a brush, or a system colour index plus one
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// The fields stand in the reverse order of CreateWindowExW's parameters, so cy comes before cx and
// y before x. A positional initialiser written in the usual order would swap them without a
// compile error.
struct CREATESTRUCTW {
  // The `param` argument of CreateWindowExW. The usual pattern stores it under GWLP_USERDATA while
  // handling WM_NCCREATE, so that WM_NCCALCSIZE and WM_CREATE already find the object. A procedure
  // must still cope with a null value for anything that arrives earlier.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  // For a WS_CHILD window Win32 uses this slot for the numeric control id, cast to HMENU, so it
  // must not be treated as a menu there.
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Answers the class atom, 0 when a class of that name exists already (ERROR_CLASS_ALREADY_EXISTS).
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* windowClass);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int size);

// Sends WM_NCCREATE (with the CREATESTRUCTW), WM_NCCALCSIZE and WM_CREATE before returning.
// WS_CHILD windows become children of `parent`; other windows take it as their owner, and
// HWND_MESSAGE makes a message-only window. CW_USEDEFAULT positions and sizes become 0.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys owned windows first, then sends WM_DESTROY to the window and then to its children
// (parent first), and WM_NCDESTROY to the children before the window.
BOOL DestroyWindow(HWND hwnd);
// Handles are numbers that are looked up and not followed, so asking about a stored handle after
// DestroyWindow is valid. For a window of another thread the answer can be out of date by the time
// it is used.
BOOL IsWindow(HWND hwnd);

// ---- Window longs -----------------------------------------------------------------------------
inline constexpr int GWLP_WNDPROC = -4;
// The GWLP_ and GWL_ names share one index, so the index does not protect the width: reading a
// procedure with GetWindowLongW on a 64-bit build cuts the pointer to 32 bits. The predefined
// indices are negative, which keeps them apart from offsets into the extra bytes.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWL_USERDATA = -21;

// Class indices mean something only to the ClassLong functions. -12 is the cursor here but GWLP_ID
// for the window functions, so calling the wrong family reads or overwrites an unrelated value. A
// change made here applies to the class and not to one window.
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

// The pointer-wide forms hold procedures and pointers; the 32-bit forms keep Win32's widths.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Answers the previous value, which a subclass must keep for CallWindowProcW. In Win32 an answer
// of 0 can mean either failure or a previous value of 0, so callers that care clear the last error
// first and check it afterwards.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);
// A subclass procedure passes on what it does not handle through this call with the procedure it
// replaced. Calling DefWindowProcW instead skips the class's own behaviour, and reading
// GWLP_WNDPROC at that moment would yield the subclass itself and recurse without end.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A procedure that handles WM_WINDOWPOSCHANGED without calling this gets no WM_MOVE or WM_SIZE for
// that change, because the default processing is what sends them.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
// A null answer does not tell a missing property from one stored with null data, so store a
// non-null value when presence matters.
HANDLE GetPropW(HWND hwnd, LPCWSTR name);
HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

// ---- Tree ---------------------------------------------------------------------------------------
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
// Owner and parent are different links. An owned window is a top-level window tied to another one,
// while GW_CHILD and the sibling commands walk the child tree. When a walk with GW_HWNDNEXT
// destroys windows, fetch the next handle before destroying the current one.
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

HWND GetWindow(HWND hwnd, UINT command);
// In Win32 this answers the owner for an owned popup window, so it is no pure tree query;
// GetAncestor with GA_PARENT follows just the parent link.
HWND GetParent(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
// Win32 does not adjust WS_CHILD and WS_POPUP here. The caller changes the style to match:
// WS_CHILD set before a window goes under a parent, cleared after it returns to the top level.
HWND SetParent(HWND child, HWND newParent);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDesktopWindow();
HWND GetTopWindow(HWND hwnd);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// The callback is a plain function pointer, so a lambda with captures does not fit; context
// travels as a pointer in lParam. Returning FALSE from the callback ends the walk early.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);

// ---- Text, icons, state --------------------------------------------------------------------
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// The size counts WCHARs including the terminator, not bytes: a text of length 5 needs a buffer of
// 6. Characters outside the basic plane take two WCHARs, so the length is not a count of visible
// characters.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND hwnd);
// By Win32's contract the answer tells whether the window was disabled before the call, not
// whether the call worked. That lets a caller restore the earlier state.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// ---- Queues -------------------------------------------------------------------------------------
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY | 0x0400;
// Everything in QS_ALLINPUT except sent messages. A thread that waits with this mask does not ask
// to be woken for a send from another thread, and that sender stays blocked until the message is
// handled; QS_ALLINPUT avoids this.
inline constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
inline constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
inline constexpr DWORD MWMO_WAITALL = 0x0001;
inline constexpr DWORD MWMO_ALERTABLE = 0x0002;
inline constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

// Same-thread sends call the window procedure directly (re-entrant); a send to a window of
// another thread waits until that thread's loop has handled it.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread may post; the owner thread's wait wakes up.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The message has no window, so DispatchMessageW has no procedure to call. The receiving loop must
// recognise it by its null hwnd and handle it before dispatching.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Order of retrieval: sent messages from other threads (handled inside), posted and input
// messages in posting order, the quit request, WM_PAINT, WM_TIMER. Answers 0 for WM_QUIT, -1
// for a bad window filter.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Unlike GetMessageW, 0 here means that no message was found, and WM_QUIT counts as a found
// message. A polling loop must therefore compare msg->message with WM_QUIT itself.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessageW(const MSG* msg);
// Makes WM_CHAR/WM_SYSCHAR from key-down messages; the character is retrieved next.
BOOL TranslateMessage(const MSG* msg);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
// Waits for input of the calling thread's queue (always as if MWMO_INPUTAVAILABLE were given)
// or for one of the handles: answers WAIT_OBJECT_0 + index of a signalled handle,
// WAIT_OBJECT_0 + count for input, or WAIT_TIMEOUT. MWMO_WAITALL (a wait for all handles) with
// handles fails with ERROR_NOT_SUPPORTED.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);
// The third argument is waitAll, where the Ex form takes the timeout. Both functions have five
// parameters of convertible integer types, so a call with the other one's argument order compiles
// and waits for the wrong time.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
// Message times are milliseconds in 32 bits and wrap after about 49.7 days. Compare two of them by
// unsigned subtraction: from 0xFFFFFFF0 to 0x00000010 gives 0x20 = 32 ms, while a less-than test
// gives the wrong order.
DWORD GetMessageTime();
LONG GetMessageExtraInfo();

// ---- Timers -------------------------------------------------------------------------------------
// Timers belong to the thread of their window and fire as WM_TIMER when nothing else is queued;
// a 0 ms timer fires at the next turn of the loop. Setting an existing (window, id) re-arms it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Geometry and showing ------------------------------------------------------------------------
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;
inline constexpr int SW_FORCEMINIMIZE = 11;

// The SWP_NO flags switch parts off, so a call with flags 0 moves, resizes, restacks and
// activates. To refresh just the frame, pass SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
// SWP_NOACTIVATE | SWP_FRAMECHANGED = 0x37; the coordinates are then ignored.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

// These are wParam values of WM_SIZE and unrelated to the SW_ commands: maximized is 2 here, but
// SW_SHOWMAXIMIZED is 3.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Passed by pointer in lParam. While WM_WINDOWPOSCHANGING runs, the handler may edit the fields
// and so alter the coming move. x, y, cx and cy count only where flags lacks SWP_NOMOVE or
// SWP_NOSIZE.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
// The 44-byte placement record. rcNormalPosition is the restored rectangle in workspace
// coordinates (relative to the primary monitor's work area) for top-level windows.
struct WINDOWPLACEMENT {
  // The size is three UINTs (12), two POINTs (16) and one RECT (16), which makes 44. Set it before
  // GetWindowPlacement too, not just before storing.
  UINT length;  // must be sizeof(WINDOWPLACEMENT)
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
inline constexpr UINT WPF_SETMINPOSITION = 0x0001;
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;
// The normal rectangle should go back through SetWindowPlacement and not SetWindowPos, because the
// origins differ: with a work area starting at y = 40, a screen top of 140 is stored as 100.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Stores the normal rectangle and shows the window with the record's showCmd.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
// Answers whether the caption was drawn active before; `invert` toggles the flash state.
BOOL FlashWindow(HWND hwnd, BOOL invert);

// Passed by pointer with WM_GETMINMAXINFO for the handler to overwrite. The size members are
// POINTs used as width in x and height in y.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};
// With a non-zero wParam in WM_NCCALCSIZE, rgrc[0] enters as the proposed window rectangle and
// must leave as the client rectangle. With wParam 0, lParam points to a single RECT, so reading
// lppos then would go past it.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

// In Win32 the answer is whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command);
// Moves collected and applied together by EndDeferWindowPos (each window then gets its
// WM_WINDOWPOSCHANGED). DeferWindowPos answers the batch, null when it failed.
HDWP BeginDeferWindowPos(int count);
// Use the answered batch for the next call rather than the one passed in. After a null answer,
// stop: the batch has failed and must not reach EndDeferWindowPos.
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);
// Sends WM_WINDOWPOSCHANGING and, after an effective change, WM_WINDOWPOSCHANGED (whose default
// processing sends WM_MOVE and WM_SIZE). The frame is recomputed from the styles on every call.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Null stands for the screen. A RECT can be converted as two POINTs with count 2, since both are
// made of LONGs in matching order. The answer packs the horizontal shift in the low word and the
// vertical in the high word, both signed.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Works from client area to window: it grows the rectangle by the frame, so one starting at 0,0
// usually comes back with a negative left and top. Width and height are right - left and bottom -
// top, not right and bottom.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL IsRectEmpty(const RECT* rect);
// Right and bottom are exclusive: in {0, 0, 10, 10} the point 9,9 is inside and 10,10 is not.
// Neighbouring rectangles that share an edge therefore never both claim a point.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// Each side moves, so the width changes by twice dx: 10 wide with dx = 2 becomes 14. Negative
// values shrink the rectangle.
BOOL InflateRect(RECT* rect, int dx, int dy);
// {0, 0, 10, 10} with {5, 5, 20, 20} gives {5, 5, 10, 10}. Rectangles that merely touch do not
// intersect; the answer is then FALSE and the result is empty.
BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* result, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(RECT* target, const RECT* source);

// ---- Focus and activation (the basics; input routing builds on them) ---------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();
// The high bit means "down", so a pressed key gives a negative SHORT; the low bit is the toggle
// state of keys such as VK_CAPITAL. This state follows the messages the thread has retrieved,
// whereas GetAsyncKeyState asks about the present moment.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(POINT* point);

// ---- Monitors -----------------------------------------------------------------------------------
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  // Must hold sizeof(MONITORINFO), 4 + 16 + 16 + 4 = 40 bytes, before GetMonitorInfoW is called.
  // Monitors to the left of or above the primary one have negative coordinates in the rectangles.
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);

// ---- System colours and metrics ----------------------------------------------------------------
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_DESKTOP = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_BTNHILIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
// The highest index here. There is no name for 25, so a table indexed by colour needs 31 entries,
// whatever the number of names, and several names share one index.
inline constexpr int COLOR_MENUBAR = 30;

// 0 is also the colour black, so the answer cannot serve as an error sign. The value has red in
// the lowest byte: RGB(255, 128, 0) is 0x000080FF.
DWORD GetSysColor(int index);
// Changes system colours and sends WM_SYSCOLORCHANGE to every top-level window.
BOOL SetSysColors(int count, const int* indices, const COLORREF* values);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
// The origin of the rectangle around all monitors, negative when one lies left of or above the
// primary. Bounds checks need origin plus size; comparing with SM_CXVIRTUALSCREEN alone is wrong
// for such layouts.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
int GetSystemMetrics(int index);
UINT GetDoubleClickTime();

// ---- System commands, keys, mouse flags ----------------------------------------------------------
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// These are in the low word of WM_ACTIVATE's wParam. The high word reports the minimized state, so
// comparing the whole wParam with WA_INACTIVE can miss a deactivation.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr int WHEEL_DELTA = 120;

// Letters and digits have no names here because their key codes equal the ASCII capitals and
// digits: the A key is 0x41. Key codes are not characters, though; VK_DELETE and the full stop are
// both 0x2E, so text input belongs to WM_CHAR.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_APPS = 0x5D;
// The ten keypad digits are consecutive, so the digit is code - VK_NUMPAD0: 0x65 gives 5.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
// Key messages carry the plain VK_SHIFT and VK_CONTROL in wParam; the sided codes are for asking
// GetKeyState or GetAsyncKeyState which of the two keys is down.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
// The numbered OEM keys produce different characters on different keyboard layouts, so a binding
// to one of them names a key and not a fixed symbol.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;

// ---- Start-up stubs that always succeed ---------------------------------------------------------
void InitCommonControls();
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
