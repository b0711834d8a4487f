// The terminal window: its receiver, the open, input, size and close commands, and the output.
#include "client/tools/TerminalWindow.h"

#include <algorithm>
#include <utility>

#include "base/Debug.h"
#include "base/LogText.h"
#include "base/ValueEvent.h"
#include "client/panel/PanelWindow.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/window/WindowManager.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"
#include "platform/WinUser.h"

namespace {

class TerminalListener final : public RefCountedAs<EventListener> {
 public:
  explicit TerminalListener(function<void(IEvent*)> handler) : handler_(std::move(handler)) {}
  void onEvent(IEvent* event) override { handler_(event); }

 private:
  function<void(IEvent*)> handler_;
};

TerminalWindowObserver& terminalObserver() {
  // Allocated once and never deleted, so the observer can still be read while other static objects
  // are being destroyed at exit.
  static TerminalWindowObserver* observer = new TerminalWindowObserver;
  return *observer;
}

// The window manager keys windows by a number: the address text's FNV-1a hash.
uint32_t addressKey(string const& address) {
  uint32_t hash = 2166136261u;
  // The cast to uint8_t keeps bytes above 127 from being sign-extended into the upper bits. The
  // multiplication wraps modulo 2^32. An empty address, as the console uses, skips the loop and
  // gives 2166136261, so keys are not unique per window.
  for (char c : address)
    hash = (hash ^ uint8_t(c)) * 16777619u;
  return hash;
}

}  // namespace

char const* terminalKindName(uint32_t kind) {
  static char const* const names[terminalKindCount] = {"Terminal", "Telnet", "SSH", "MAC Telnet"};
  return kind < terminalKindCount ? names[kind] : "";
}

TerminalWindowObserver setTerminalWindowObserver(TerminalWindowObserver observer) {
  TerminalWindowObserver before = std::move(terminalObserver());
  terminalObserver() = std::move(observer);
  return before;
}

TerminalWindow::TerminalWindow(Session* session, BaseObject* device, uint32_t kind, string const& address,
                               string const& user, string const& password)
    : session_(session), device_(device), kind_(kind) {
  subscriptions_ = createSubscriptionList();
  top_ = createTopWindow(nullptr, terminalKindName(kind), nullptr, 0, 0, true, Point{});
  if (!top_ || !top_->getWindow())
    return;
  Window* window = top_->getWindow();
  // The order matters: closeSession() builds its command with the receiver's id as the return
  // address, so the receiver is dropped only afterwards. A null view_ then tells onOpenReply() and
  // onReceived() that the window is gone.
  subscriptions_->add(window->destroyEvent(), new TerminalListener([this](IEvent*) {
                        closeSession();
                        // Output that comes after the window is gone has nowhere to go.
                        receiver_ = nullptr;
                        flushTimer_ = nullptr;
                        pendingOutput_ = string();
                        view_ = nullptr;
                      }));
  subscriptions_->add(window->setFocusEvent(), new TerminalListener([this](IEvent*) {
                        if (view_ && view_->getWindow())
                          SetFocus(view_->getWindow()->getHandle());
                      }));
  view_ = createTerminalView(window);
  if (view_) {
    top_->setCenter(static_cast<IWindowHandler*>(view_.get()));
    view_->setOutputListener(new TerminalListener([this](IEvent* event) {
      if (auto* typed = dynamic_cast<ValueEvent<string>*>(event))
        sendInput(typed->value());
    }));
    view_->setResizeListener(new TerminalListener([this](IEvent*) { sendSize(); }));
  }
  string const deviceName = device ? device->name() : string();
  if (kind == terminalConsole)
    setTitle(deviceName + " " + terminalKindName(kind));
  else if (kind == terminalSsh)
    setTitle(deviceName + " SSH to " + user + "@" + address);
  else
    setTitle(deviceName + " " + terminalKindName(kind) + " to " + address);
  // Without a session or messenger the window stays usable as a bare view: no open command is
  // sent, terminalId_ stays noTerminal, and attachReceiver() can supply a receiver later.
  ob::ZorvMessenger* messenger = session ? session->messenger() : nullptr;
  if (!messenger)
    return;
  // Registered before the open command is built, because command() writes receiverId() into the
  // message and that is 0 while there is no receiver.
  receiver_ = messenger->addHandler([this](ob::message const& msg) { onReceived(msg); });
  ob::message open = command(terminalOpenCommand);
  if (!address.empty())
    open.set<ob::String>(terminalAddressField, address);
  if (!user.empty())
    open.set<ob::String>(terminalUserField, user);
  if (!password.empty())
    open.set<ob::String>(terminalPasswordField, password);
  open.set<ob::String>(terminalTypeField, "vt102");
  // The open command carries a size of 0 by 0. The view's real size follows from onOpenReply(),
  // once there is a terminal id to send it with.
  open.set<ob::U32>(terminalColumnsField, 0);
  open.set<ob::U32>(terminalRowsField, 0);
  open.set<ob::U32>(terminalKindField, kind);
  // The reply holds the window: a window closed before it comes still closes the terminal the
  // device opened for it.
  ref_ptr<TerminalWindow> self(this);
  openRequest_ = session->request(open, [self](ob::message const& reply) { self->onOpenReply(reply); });
}

TerminalWindow::~TerminalWindow() = default;

void* TerminalWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

ob::message TerminalWindow::command(uint32_t cmd) const {
  ob::message msg;
  // The device id is one element of the destination path, with noId standing in when there is no
  // device. Callers add the terminal id themselves, since the open command has none yet.
  msg.set<ob::U32Array>(
      ob::SYS_TO, vector<uint32_t>{103, 78, device_ ? device_->getId() : BaseObject::noId, terminalService});
  msg.set<ob::U32Array>(ob::SYS_FROM, vector<uint32_t>{receiverId()});
  msg.set<ob::U32>(ob::SYS_CMD, cmd);
  return msg;
}

void TerminalWindow::setTitle(string const& title) {
  // Kept apart from the window's text, because later titles are built by appending to it: "R1
  // Terminal" becomes "R1 Terminal (Disconnected)".
  title_ = title;
  if (top_ && top_->getWindow())
    top_->getWindow()->setText(title);
}

void TerminalWindow::onOpenReply(ob::message const& reply) {
  // The handle may be what runs this callback: it goes when the callback is done.
  ref_ptr<IBase> answered = std::move(openRequest_);
  // On a refusal terminalId_ stays noTerminal, so typed input and size changes are dropped while
  // the window remains open to show the reason.
  if (ob::isErrorReply(reply)) {
    if (view_) {
      string reason = ob::replyErrorText(reply);
      setTitle(title_ + " (" + reason + ")");
      // The screen says it too: with the reason in the title alone the user met a blank window.
      view_->write(reason + "\r\n");
    }
    return;
  }
  // The default makes a reply without an id look the same as one that carries 0xFFFFFFFF; neither
  // opens a terminal.
  uint32_t id = reply.get<ob::U32>(ob::STD_ID, noTerminal);
  if (id == noTerminal) {
    if (view_)
      setTitle(title_ + " (no terminal id in the reply)");
    return;
  }
  // Stored before the view is checked, because closeSession() does nothing without an id and the
  // terminal on the device would stay open.
  terminalId_ = id;
  if (!view_) {
    // The window went while the open was on its way.
    closeSession();
    return;
  }
  // Resize events that came before the reply were dropped for want of an id, so the current size
  // is sent now.
  sendSize();
  if (kind_ == terminalConsole)
    view_->write("\n\n");
}

void TerminalWindow::onReceived(ob::message const& msg) {
  if (!view_)
    return;
  if (ob::isErrorReply(msg)) {
    // What came before the end is shown first.
    flushOutput();
    debugLog("error: " + logSafe(ob::replyErrorText(msg)));
    // Clearing the id stops further input and spares the later window close a close command for a
    // terminal that has ended. It also keeps a second error from appending "(Disconnected)" again.
    if (terminalId_ != noTerminal) {
      terminalId_ = noTerminal;
      setTitle(title_ + " (Disconnected)");
    }
    return;
  }
  if (!msg.has<ob::Raw>(terminalDataField))
    return;
  ob::bytes const& data = msg.get<ob::Raw>(terminalDataField);
  if (data.empty())
    return;
  auto const* text = reinterpret_cast<char const*>(data.data());
  // Grown by doubling: a burst of thousands of messages gathers here before the loop's next pass.
  if (pendingOutput_.capacity() < pendingOutput_.size() + data.size())
    pendingOutput_.reserve(std::max(2 * pendingOutput_.capacity(), pendingOutput_.size() + data.size()));
  // There is room by now: with a capacity of 1000 and 900 bytes held, a message of 200 needs 1100,
  // so the reserve above asked for max(2000, 1100) = 2000.
  pendingOutput_.append(text, text + data.size());
  // One timer serves the whole burst: later messages find it set and only append. flushOutput()
  // clears it, so the next message after a flush starts a new one.
  if (!flushTimer_)
    flushTimer_ = new Timer(0, [this] { flushOutput(); });
}

void TerminalWindow::flushOutput() {
  flushTimer_ = nullptr;
  // The buffer is emptied before the write, so output arriving during the write gathers for the
  // next flush instead of being shown twice or lost. The assignment below is needed because a
  // moved-from string has no guaranteed content.
  string output = std::move(pendingOutput_);
  pendingOutput_ = string();
  if (view_ && !output.empty())
    view_->write(output);
}

void TerminalWindow::attachReceiver(ob::ZorvMessenger* messenger) {
  receiver_ =
      messenger ? messenger->addHandler([this](ob::message const& msg) { onReceived(msg); }) : nullptr;
}

void TerminalWindow::sendSize() {
  if (!view_ || terminalId_ == noTerminal)
    return;
  auto columns = uint32_t(view_->getColumns());
  auto rows = uint32_t(view_->getRows());
  // A resize that leaves the character grid alone sends nothing: after 80 by 24, another 80 by 24
  // stops here, while 81 by 24 goes out.
  if (columns == lastColumns_ && rows == lastRows_)
    return;
  lastColumns_ = columns;
  lastRows_ = rows;
  ob::message msg = command(terminalSizeCommand);
  msg.set<ob::U32>(ob::STD_ID, terminalId_);
  msg.set<ob::U32>(terminalColumnsField, columns);
  msg.set<ob::U32>(terminalRowsField, rows);
  if (ob::ZorvMessenger* messenger = session_ ? session_->messenger() : nullptr) [[maybe_unused]]
    ref_ptr<ob::MessengerHandler> none = messenger->send(msg);
}

void TerminalWindow::sendInput(string const& bytes) {
  // Tested before the terminal id, so Ctrl-D also closes a window whose open failed or whose
  // terminal has ended. A longer block containing the byte 0x04 is sent on unchanged.
  if (bytes.size() == 1 && bytes[0] == '\x04') {
    closeSession();
    close();
    return;
  }
  if (terminalId_ == noTerminal || bytes.empty())
    return;
  ob::message msg = command(terminalInputCommand);
  msg.set<ob::U32>(ob::STD_ID, terminalId_);
  // Sent as raw bytes with an explicit length, so zero bytes in the input survive.
  msg.set<ob::Raw>(terminalDataField,
                   ob::bytes(reinterpret_cast<unsigned char const*>(bytes.data()),
                             reinterpret_cast<unsigned char const*>(bytes.data()) + bytes.size()));
  if (ob::ZorvMessenger* messenger = session_ ? session_->messenger() : nullptr) [[maybe_unused]]
    ref_ptr<ob::MessengerHandler> none = messenger->send(msg);
}

void TerminalWindow::closeSession() {
  if (terminalId_ == noTerminal)
    return;
  ob::message msg = command(terminalCloseCommand);
  msg.set<ob::U32>(ob::STD_ID, terminalId_);
  // Cleared after the message has taken the id and before it is sent, so the repeated call from
  // the destroy handler, as after Ctrl-D, sends no second close command.
  terminalId_ = noTerminal;
  if (ob::ZorvMessenger* messenger = session_ ? session_->messenger() : nullptr) [[maybe_unused]]
    ref_ptr<ob::MessengerHandler> none = messenger->send(msg);
}

void TerminalWindow::close() {
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

void openTerminal(Session* session, BaseObject* device, uint32_t kind, string const& address,
                  string const& user, string const& password) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager || !device)
    return;
  ref_ptr<TerminalWindow> window;
  // A device that has no such fields keeps the empty user name, and the constructor then leaves
  // the user field out of the open command.
  auto* fields = dynamic_cast<DeviceFields*>(device);
  if (user.empty() && fields)
    window = new TerminalWindow(session, device, kind, address, fields->user, fields->pwd);
  else
    window = new TerminalWindow(session, device, kind, address, user, password);
  manager->add(static_cast<IBase*>(window.get()), "terminal", addressKey(address), window.get());
  if (auto const& observer = terminalObserver())
    observer(window);
}
