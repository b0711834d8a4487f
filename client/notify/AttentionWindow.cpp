// The "Attention" window: its table, and a new line brought to the user's eye.
#include "client/notify/AttentionWindow.h"

#include "client/main/MainWindow.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/convert/text/TimeText.h"
#include "common/filter/ObjectFilter.h"
#include "common/types/Config.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/window/IWindow.h"
#include "platform/WinUser.h"

namespace {

// Collects attention entries in a table window and draws the user to each new one. The window's
// table works on entries_, and addEntry then picks the signal: a tray balloon while the main
// window is minimized, otherwise raising the attention window. The tray icon set here is one slot
// for the whole process and is preferred to the process's own icon.
TrayIcon*& attentionTrayIcon() {
  static TrayIcon* icon = nullptr;
  return icon;
}

}  // namespace

// Returns the icon that was set before, so a caller can put it back; null goes back to the
// process's icon.
TrayIcon* setAttentionTrayIcon(TrayIcon* icon) {
  TrayIcon* before = attentionTrayIcon();
  attentionTrayIcon() = icon;
  return before;
}

// Without a top window or a handle the answer is false, so an entry then takes the path that
// raises the window.
bool mainWindowMinimized() {
  IWindow* top = getTopWindow();
  HWND handle = top ? top->getHandle() : nullptr;
  return handle && IsIconic(handle);
}

AttentionWindow::AttentionWindow(Session* session)
    : session_(session), subscriptions_(createSubscriptionList()) {
  top_ = createTopWindow(nullptr, "Attention", nullptr, 0, 0, true, Point{});
  // Even without a window addEntry still stores entries and can show balloons.
  if (!top_)
    return;
  table_ = new ObjectTable(top_, session, entries_, "Attention");
  top_->setCenter(table_);
  table_->addColumn(createServerTimeColumn(memberAccess<&AttentionEntry::time>(), session), "Time", 110, true,
                    false);
  table_->addColumn(createTextColumn(memberAccess<&AttentionEntry::text>()), "Event", 450, true, false);
  table_->addDeviceIdField(memberAccess<&AttentionEntry::deviceId>());
  if (Table* table = table_->table()) {
    table->setStrictOrder(true);
    table->setPreferredRows(20);
    table->setPreferredWidth(600);
  }
}

AttentionWindow::~AttentionWindow() {
  close();
}

void* AttentionWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

void AttentionWindow::close() {
  // Looks for a live handle first, so a repeated close, such as the destructor's after an explicit
  // one, does nothing once the window is gone.
  if (top_ && top_->getWindow() && top_->getWindow()->getHandle())
    top_->getWindow()->destroy();
}

void AttentionWindow::addEntry(uint32_t time, string const& text, uint32_t colour, uint32_t deviceId) {
  ref_ptr<AttentionEntry> entry = new AttentionEntry(time, text, colour, deviceId);
  // An entry that the list refuses causes no scrolling, balloon or raising.
  if (!entries_->add(entry))
    return;
  Window* window = top_ ? top_->getWindow() : nullptr;
  HWND handle = window ? window->getHandle() : nullptr;
  if (handle && table_ && table_->table())
    table_->table()->showItem(entry->getId());
  if (mainWindowMinimized()) {
    TrayIcon* tray = attentionTrayIcon() ? attentionTrayIcon() : processTrayIcon();
    if (tray) {
      Config* config = session_ ? session_->getConfig() : nullptr;
      // Without a config the time is formatted as it came, with no shift to the server's local
      // time.
      uint32_t local = config ? config->toServerLocalTime(time) : time;
      tray->showBalloon(balloonTitle, formatDateTime(local, 0) + ": " + text);
    }
    return;
  }
  if (handle)
    SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}
