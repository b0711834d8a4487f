// Starting programs and opening documents: ShellExecuteW runs an executable from an argument
// vector split out of its parameters text (never through a shell) and hands documents, folders,
// web addresses and mail links to the desktop's opener program. Kept apart from WinUser.h because
// only the few callers that start programs need it. The child is reaped from the calling
// thread's message wait, so call it on a thread that runs a message loop.
#pragma once

#include <string>
#include <vector>

#include "platform/WinBase.h"
#include "platform/WinTypes.h"

// A path whose directory part does not exist (also a working directory that does not).
inline constexpr DWORD ERROR_PATH_NOT_FOUND = ENOTDIR;
// A file that exists but is no program the system can run.
inline constexpr DWORD ERROR_BAD_FORMAT = ENOEXEC;
// Nothing is there to open a document or address with.
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

// ShellExecuteW's answers of 32 or less (anything above 32 is success).
inline constexpr UINT SE_ERR_FNF = 2;
inline constexpr UINT SE_ERR_PNF = 3;
inline constexpr UINT SE_ERR_ACCESSDENIED = 5;
inline constexpr UINT SE_ERR_OOM = 8;
inline constexpr UINT SE_ERR_BAD_FORMAT = 11;
inline constexpr UINT SE_ERR_NOASSOC = 31;

// verb: null or "open" (any other verb answers SE_ERR_NOASSOC). file: an executable (a path, or a
// name found on PATH; a bare name never runs a program of the working directory) is started with `parameters`
// split into its arguments and `directory` (null: the program's own) as its working directory; any other
// file, a folder, or an address such as "https:..." or "mailto:..." is handed whole, as one argument, to the
// opener command (platform::openerCommand), and `parameters` are not used. Standard input is /dev/null,
// output and error are shared; no other descriptor reaches the child. The window and show command are not
// used. Answers a value above 32 when the child started, otherwise one of the SE_ERR_ codes above (never 0),
// with GetLastError telling why.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);

// The notification area ("tray"): one icon per (window, id), whose mouse messages reach the
// window as its callback message (wParam the id, lParam the mouse message). Whether a tray is
// there to show icons is platform::trayAvailable(); without one the icons are only recorded.
inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr DWORD NIM_SETFOCUS = 3;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;
inline constexpr UINT NIF_STATE = 0x8;
inline constexpr UINT NIF_INFO = 0x10;
inline constexpr DWORD NIS_HIDDEN = 0x1;
inline constexpr DWORD NIIF_INFO = 0x1;
// The callback's lParam when the user clicks a balloon.
inline constexpr UINT NIN_BALLOONUSERCLICK = 0x405;

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uTimeout;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
// The size callers put into cbSize for the record that ends with the balloon fields (the layout
// of the 32-bit system the value comes from; this layer reads the fields by name).
inline constexpr DWORD NOTIFYICONDATAW_V2_SIZE = 936;

// cbSize must be NOTIFYICONDATAW_V2_SIZE or sizeof(NOTIFYICONDATAW). NIM_ADD needs a live window
// and an id not yet added for it; the other requests need an added icon. Texts are read up to
// their terminating zero or the end of their field. FALSE (with GetLastError) when refused.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

namespace platform {

// What the tray holds of one icon.
struct TrayIconState {
  HWND owner = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0: the icon sends nothing
  HICON icon = nullptr;
  std::u16string tip;
  bool hidden = false;
  std::u16string info;
  std::u16string infoTitle;
  UINT infoTimeout = 0;
  DWORD infoFlags = 0;
  unsigned focusRequests = 0;
  bool operator==(const TrayIconState&) const = default;
};

// Whether the display has a notification area that shows icons (an X11 screen may have none).
bool trayAvailable();
// The state of an added icon; false when (owner, id) has none.
bool trayIconState(HWND owner, UINT id, TrayIconState* out);
std::vector<TrayIconState> trayIcons();
// Requests made through Shell_NotifyIconW, and how many of them changed what an icon shows.
unsigned long trayRequestCount();
unsigned long trayChangeCount();
// The user's mouse on an icon (a display, or a test): posts the icon's callback message with
// the mouse message to its window. False when the icon is unknown, hidden or sends nothing.
bool trayMouse(HWND owner, UINT id, UINT mouseMessage);

// The words of the command that opens a document or address; the file or address is appended as
// its last argument. The default is the desktop's {"xdg-open"}.
void setOpenerCommand(std::vector<std::string> command);
const std::vector<std::string>& openerCommand();

// The argument vector ShellExecuteW makes of a parameters text: blanks (space, tab) separate the
// arguments, double quotes group blanks into one and are removed ("" alone is an empty argument),
// an unclosed quote runs to the end. Nothing else is special: $, ;, `, \, * and the like stay in
// the arguments as written.
std::vector<std::u16string> splitParameters(const std::u16string& parameters);

// ShellExecuteW's "open" of argv[0] with argv[1..] as the program's arguments exactly as given:
// nothing is split, joined or quoted again, so no argument can become two or gain shell syntax.
// The same answers as ShellExecuteW (an empty vector: SE_ERR_FNF); `directory` empty is ours.
HINSTANCE shellExecuteVector(const std::vector<std::string>& argv, const std::string& directory);

}  // namespace platform
