// AttentionWindow: the "Attention" window that collects the lines the server pops up for a
// notification, in arrival order, each with its time on the server's clock and the device it is
// about (for the row's "Tools" menu). A new line scrolls into view and brings the window to the
// top unactivated, or, while the main window is minimized, shows as a tray balloon. GUI thread
// only.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/ObjectTable.h"
#include "common/mirror/LocalEnum.h"
#include "common/session/Session.h"
#include "gui/window/TopWindowFrame.h"

// One popped-up line.
class AttentionEntry final : public BaseObject {
 public:
  AttentionEntry() = default;
  AttentionEntry(uint32_t time, string const& text, uint32_t colour, uint32_t deviceId)
      : time(time), text(text), colour(colour), deviceId(deviceId) {}
  uint32_t time = 0;  // UTC seconds
  string text;
  uint32_t colour = 0;
  uint32_t deviceId = BaseObject::noId;
};

class AttentionWindow final : public RefCountedAs<IBase> {
 public:
  // Builds the window hidden: whoever registers it with a window manager shows it.
  explicit AttentionWindow(Session* session);

  // Answered by the top window (1 is its window).
  void* getInterface(uint32_t id) override;

  void addEntry(uint32_t time, string const& text, uint32_t colour, uint32_t deviceId);
  // Destroys the window; entries added later are kept in the list only.
  void close();

  LocalEnum<AttentionEntry>* entries() const { return entries_; }
  TopWindow* top() const { return top_; }
  ObjectTable* objectTable() const { return table_; }

  // The balloon's title.
  static constexpr char const balloonTitle[] = "The Zorv wants to notify you";

 protected:
  ~AttentionWindow() override;

 private:
  ref_ptr<Session> session_;
  ref_ptr<TopWindow> top_;
  ref_ptr<ObjectTable> table_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<LocalEnum<AttentionEntry>> entries_ = new LocalEnum<AttentionEntry>;
};

// Whether the program's main window is minimized (false without one).
bool mainWindowMinimized();

class TrayIcon;
// The icon whose balloon tells of lines added while the main window is minimized: the one set
// here (a test's; null goes back), else the main window's. Answers the one set before.
TrayIcon* setAttentionTrayIcon(TrayIcon* icon);
