// TrayIcon: one notification request per operation, over a zeroed record of the form that ends
// with the balloon fields.
#include "client/main/TrayIcon.h"

#include <cstring>

#include "base/Utf.h"
#include "platform/WinShell.h"

namespace {

// A record for the owner's icon: zeroed, sized, addressed.
NOTIFYICONDATAW trayRecord(IWindow* owner, uint32_t id) {
  NOTIFYICONDATAW data;
  std::memset(&data, 0, sizeof data);
  data.cbSize = NOTIFYICONDATAW_V2_SIZE;
  data.hWnd = owner ? owner->getHandle() : nullptr;
  data.uID = id;
  return data;
}

// The text in UTF-16, cut to fit the field with its terminating zero.
template <unsigned N>
void copyTrayText(WCHAR (&field)[N], string const& text) {
  WString wide(text);
  unsigned n = wide.length() < N - 1 ? wide.length() : N - 1;
  // A cut between the halves of a surrogate pair would leave half a character.
  if (n > 0 && n < wide.length() && wide.c_str()[n - 1] >= 0xD800 && wide.c_str()[n - 1] < 0xDC00)
    --n;
  std::memcpy(field, wide.c_str(), n * sizeof(WCHAR));
  field[n] = 0;
}

}  // namespace

void TrayIcon::add(Icon* image) {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  data.uFlags = NIF_ICON;
  data.hIcon = image ? image->getHandle() : nullptr;
  (void)Shell_NotifyIconW(NIM_ADD, &data);
}

TrayIcon::~TrayIcon() {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  (void)Shell_NotifyIconW(NIM_DELETE, &data);
}

void TrayIcon::setCallbackMessage(uint32_t message) {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  data.uFlags = NIF_MESSAGE;
  data.uCallbackMessage = message;
  (void)Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::setHidden(bool hidden) {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  data.uFlags = NIF_STATE;
  data.dwStateMask = NIS_HIDDEN;
  data.dwState = hidden ? NIS_HIDDEN : 0;
  (void)Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::setIcon(Icon* image) {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  data.uFlags = NIF_ICON;
  data.hIcon = image ? image->getHandle() : nullptr;
  (void)Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::setTooltip(string const& text) {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  data.uFlags = NIF_TIP;
  copyTrayText(data.szTip, text);
  (void)Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::showBalloon(string const& title, string const& text) {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  data.uFlags = NIF_INFO;
  copyTrayText(data.szInfo, text);
  data.uTimeout = balloonTimeoutMs;
  copyTrayText(data.szInfoTitle, title);
  data.dwInfoFlags = NIIF_INFO;
  (void)Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::setFocus() {
  NOTIFYICONDATAW data = trayRecord(owner_, id_);
  (void)Shell_NotifyIconW(NIM_SETFOCUS, &data);
}

TrayIcon* createTrayIcon(IWindow* owner, Icon* image, uint32_t id) {
  auto* icon = new TrayIcon(owner, id);
  icon->add(image);
  return icon;
}
