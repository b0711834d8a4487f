// HostLookup: the session's host-name lookup through the platform's asynchronous resolver.
#include "common/session/HostLookup.h"

#include <cstring>

#include "base/MemberListener.h"
#include "runtime/Ostream.h"

HostLookup::HostLookup(string const& name, Callback const& callback) : callback_(callback) {
  window_ = sharedMessageWindow();
  if (window_)
    messageId_ = window_->allocMessageId(makeListener(this, &HostLookup::onAnswer));
  if (messageId_ >= 0)
    task_ = WSAAsyncGetHostByName(window_->getHandle(), UINT(messageId_), name.c_str(), buffer_,
                                  int(sizeof buffer_));
  if (!task_) {
    cout << "HostLookup: cannot start the lookup of " << name << '\n';
    failLater_ = new Timer(0, [this] { answer(false, 0); });
  }
}

HostLookup::~HostLookup() {
  callback_ = Callback();
  failLater_ = nullptr;
  // Once the cancel returns, the helper thread neither writes the buffer nor posts; an answer
  // posted before it finds the id without a listener.
  if (task_)
    (void)WSACancelAsyncRequest(task_);
  if (window_ && messageId_ >= 0)
    window_->freeMessageId(uint32_t(messageId_));
}

void HostLookup::onAnswer(IMsgEvent* event) {
  // The id is ours alone, but an answer to a task we no longer wait for is not ours to read.
  if (!task_ || event->wParam != reinterpret_cast<uintptr_t>(task_))
    return;
  task_ = nullptr;
  uint32_t address = 0;
  bool found = false;
  if (WSAGETASYNCERROR(event->lParam) == 0) {
    auto const* host = reinterpret_cast<hostent const*>(buffer_);
    if (host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list && host->h_addr_list[0]) {
      std::memcpy(&address, host->h_addr_list[0], 4);
      found = true;
    }
  }
  answer(found, address);
}

void HostLookup::answer(bool found, uint32_t address) {
  // The callback usually lets go of the lookup.
  ref_ptr<HostLookup> hold(this);
  Callback callback = std::move(callback_);
  callback_ = Callback();
  if (callback)
    callback(found, address);
}
