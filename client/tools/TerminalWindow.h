// TerminalWindow: a text terminal on a router-system device relayed by the server (the device's
// console, or a Telnet, SSH or MAC Telnet connection the device opens), shown in a VT102 view.
// The window registers a receiver with the session's messenger, opens the terminal with it as
// the return address, then sends keystrokes and size changes and shows the output it receives.
// GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "common/object/BaseObject.h"
#include "common/session/Session.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/TopWindowFrame.h"
#include "message/Message.h"
#include "message/ZorvMessenger.h"
#include "runtime/String.h"

// The kinds of terminal.
enum TerminalKind : uint32_t {
  terminalConsole = 0,
  terminalTelnet = 1,
  terminalSsh = 2,
  terminalMacTelnet = 3
};
inline constexpr uint32_t terminalKindCount = 4;
// "Terminal", "Telnet", "SSH", "MAC Telnet"; "" for another kind.
[[nodiscard]] char const* terminalKindName(uint32_t kind);

// The terminal service's commands and fields.
inline constexpr uint32_t terminalService = 76;
inline constexpr uint32_t terminalOpenCommand = 0xA0065;
inline constexpr uint32_t terminalCloseCommand = 0xA0066;
inline constexpr uint32_t terminalInputCommand = 0xA0067;
inline constexpr uint32_t terminalSizeCommand = 0xA0068;
inline constexpr uint32_t terminalPasswordField = 1;
inline constexpr uint32_t terminalDataField = 2;
inline constexpr uint32_t terminalColumnsField = 5;
inline constexpr uint32_t terminalRowsField = 6;
inline constexpr uint32_t terminalTypeField = 7;
inline constexpr uint32_t terminalKindField = 8;
inline constexpr uint32_t terminalAddressField = 9;
inline constexpr uint32_t terminalUserField = 10;

class TerminalWindow final : public RefCountedAs<IBase> {
 public:
  static constexpr uint32_t noTerminal = 0xFFFFFFFF;

  // Builds the window (hidden until registered) and sends the open command. The password goes
  // into that command only; the window keeps no copy of it.
  TerminalWindow(Session* session, BaseObject* device, uint32_t kind, string const& address,
                 string const& user, string const& password);

  void* getInterface(uint32_t id) override;

  // Sends the view's size when a terminal is open and it differs from the last one sent.
  void sendSize();
  // One block of typed bytes: a lone Ctrl-D ends the session and closes the window; any other
  // block goes to the terminal while one is open and is dropped otherwise.
  void sendInput(string const& bytes);
  // Sends the close command while a terminal is open; the terminal is then no longer open.
  void closeSession();
  // Destroys the window (which ends the session).
  void close();

  // Registers the receiver with this messenger instead of the session's (a window built without
  // a session: the benchmark); the one before goes.
  void attachReceiver(ob::ZorvMessenger* messenger);
  // A message addressed to the receiver: output to show, or the terminal's end.
  void onReceived(ob::message const& msg);

  TopWindow* top() const { return top_; }
  TerminalView* view() const { return view_; }
  string const& title() const { return title_; }
  uint32_t kind() const { return kind_; }
  uint32_t terminalId() const { return terminalId_; }
  uint32_t receiverId() const { return receiver_ ? receiver_->id() : 0; }
  bool opening() const { return openRequest_ != nullptr; }

 protected:
  ~TerminalWindow() override;

 private:
  void onOpenReply(ob::message const& reply);
  void setTitle(string const& title);
  // A command to the device's terminal service, from the receiver.
  ob::message command(uint32_t cmd) const;
  // Shows the output gathered since the loop's last pass.
  void flushOutput();

  ref_ptr<Session> session_;
  ref_ptr<BaseObject> device_;
  uint32_t kind_;
  ref_ptr<ob::MessengerHandler> receiver_;
  ref_ptr<TopWindow> top_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<TerminalView> view_;
  uint32_t lastColumns_ = 0;
  uint32_t lastRows_ = 0;
  uint32_t terminalId_ = noTerminal;
  ref_ptr<IBase> openRequest_;
  string title_;
  // Output that came since the loop's last pass, shown in one write (a burst of messages used to
  // paint the view once per message).
  string pendingOutput_;
  ref_ptr<Timer> flushTimer_;
};

// Opens a new terminal window on the device and registers it as "terminal" (every call opens
// another). An empty user name takes the device's user name and password.
void openTerminal(Session* session, BaseObject* device, uint32_t kind, string const& address,
                  string const& user, string const& password);

// What the terminal windows tell an observer (the sampler, tests): a window was opened.
using TerminalWindowObserver = function<void(TerminalWindow* window)>;
TerminalWindowObserver setTerminalWindowObserver(TerminalWindowObserver observer);
