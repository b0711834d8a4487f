// The notification area: Shell_NotifyIconW keeps one record per (window, id) and tells the
// display only what changes what an icon shows, so a caller that repeats a request costs the
// screen nothing. Mouse messages come back through trayMouse as the icon's callback message.
#include <algorithm>
#include <iterator>
#include <mutex>

#include "platform/Display.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "platform/window/TopLevelState.h"

namespace platform {
namespace {

struct TrayRecords {
  std::mutex lock;
  std::vector<TrayIconState> icons;
  unsigned long requests = 0;
  unsigned long changes = 0;
};

TrayRecords& trayRecords() {
  static auto* t = new TrayRecords;
  return *t;
}

// A text field up to its terminating zero or its end.
template <std::size_t N>
std::u16string trayFieldText(const WCHAR (&field)[N]) {
  return std::u16string(field, std::find(field, field + N, u'\0'));
}

std::vector<TrayIconState>::iterator findTrayIcon(TrayRecords& t, HWND owner, UINT id) {
  return std::find_if(t.icons.begin(), t.icons.end(),
                      [&](const TrayIconState& s) { return s.owner == owner && s.id == id; });
}

// The fields a request names, into the record.
void applyTrayRequest(TrayIconState& s, const NOTIFYICONDATAW& d) {
  if (d.uFlags & NIF_MESSAGE)
    s.callbackMessage = d.uCallbackMessage;
  if (d.uFlags & NIF_ICON)
    s.icon = d.hIcon;
  if (d.uFlags & NIF_TIP)
    s.tip = trayFieldText(d.szTip);
  if ((d.uFlags & NIF_STATE) && (d.dwStateMask & NIS_HIDDEN))
    s.hidden = (d.dwState & NIS_HIDDEN) != 0;
  if (d.uFlags & NIF_INFO) {
    s.info = trayFieldText(d.szInfo);
    s.infoTitle = trayFieldText(d.szInfoTitle);
    s.infoTimeout = d.uTimeout;
    s.infoFlags = d.dwInfoFlags;
  }
}

BOOL refuseTrayRequest(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

bool trayAvailable() {
  return display().trayAvailable();
}

bool trayIconState(HWND owner, UINT id, TrayIconState* out) {
  TrayRecords& t = trayRecords();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = findTrayIcon(t, owner, id);
  if (it == t.icons.end())
    return false;
  if (out)
    *out = *it;
  return true;
}

std::vector<TrayIconState> trayIcons() {
  TrayRecords& t = trayRecords();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.icons;
}

unsigned long trayRequestCount() {
  TrayRecords& t = trayRecords();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.requests;
}

unsigned long trayChangeCount() {
  TrayRecords& t = trayRecords();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.changes;
}

bool trayMouse(HWND owner, UINT id, UINT mouseMessage) {
  UINT message = 0;
  {
    TrayRecords& t = trayRecords();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = findTrayIcon(t, owner, id);
    if (it == t.icons.end() || it->hidden || it->callbackMessage == 0)
      return false;
    message = it->callbackMessage;
  }
  return PostMessageW(owner, message, WPARAM(id), LPARAM(mouseMessage)) != FALSE;
}

}  // namespace platform

using namespace platform;

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
  TrayRecords& t = trayRecords();
  std::unique_lock<std::mutex> hold(t.lock);
  ++t.requests;
  if (!data || (data->cbSize != NOTIFYICONDATAW_V2_SIZE && data->cbSize != sizeof(NOTIFYICONDATAW)))
    return refuseTrayRequest(ERROR_INVALID_PARAMETER);
  auto it = findTrayIcon(t, data->hWnd, data->uID);
  TrayIconState before;
  bool shown = false;  // whether the display is to hear of the icon afterwards
  TrayIconState after;
  switch (message) {
    case NIM_ADD:
      if (it != t.icons.end() || !IsWindow(data->hWnd))
        return refuseTrayRequest(ERROR_INVALID_PARAMETER);
      after.owner = data->hWnd;
      after.id = data->uID;
      applyTrayRequest(after, *data);
      t.icons.push_back(after);
      ++t.changes;
      shown = true;
      break;
    case NIM_MODIFY:
      if (it == t.icons.end())
        return refuseTrayRequest(ERROR_INVALID_PARAMETER);
      before = *it;
      applyTrayRequest(*it, *data);
      after = *it;
      // What the screen shows: the icon, its tip and whether it is hidden. A balloon or a new
      // callback message is only recorded.
      if (before.icon == after.icon && before.tip == after.tip && before.hidden == after.hidden)
        return TRUE;
      ++t.changes;
      shown = true;
      break;
    case NIM_DELETE: {
      if (it == t.icons.end())
        return refuseTrayRequest(ERROR_INVALID_PARAMETER);
      HWND owner = it->owner;
      UINT id = it->id;
      t.icons.erase(it);
      ++t.changes;
      hold.unlock();
      display().trayIconGone(owner, id);
      return TRUE;
    }
    case NIM_SETFOCUS:
      if (it == t.icons.end())
        return refuseTrayRequest(ERROR_INVALID_PARAMETER);
      ++it->focusRequests;
      return TRUE;
    default:
      return refuseTrayRequest(ERROR_INVALID_PARAMETER);
  }
  hold.unlock();
  if (shown)
    display().trayIconChanged(after.owner, after.id, iconImageForDisplay(after.icon), after.tip,
                              after.hidden);
  return TRUE;
}
