// AddressEdit: the lookups, their replies, the address tooltip and the context menu.
#include "gui/control/AddressEdit.h"

#include <arpa/inet.h>

#include <cstring>

#include "base/MemberListener.h"
#include "base/MessageWindow.h"
#include "base/Utf.h"
#include "gui/control/Menu.h"
#include "gui/draw/GdiObjects.h"

namespace {

constexpr int addressWidthInChars = 8;

// The first IPv4 address of a hostent laid out in a lookup buffer, in network order.
bool addressFirstAddress(char const* buffer, in_addr* out) {
  auto const* host = reinterpret_cast<hostent const*>(buffer);
  if (!host->h_addr_list || !host->h_addr_list[0] || host->h_length != 4)
    return false;
  std::memcpy(&out->s_addr, host->h_addr_list[0], 4);
  return true;
}

}  // namespace

AddressEdit::AddressEdit(IBase* parent) : Edit(parent, false, false, false, true, nullptr) {
  widthInChars_ = addressWidthInChars;
}

AddressEdit::~AddressEdit() {
  // A window that never existed, or a destroy that did not reach onDestroy, still leaves no
  // lookup writing into the buffers and no listener pointing here.
  cancelLookups();
}

void AddressEdit::cancelLookups() {
  if (forwardHandle_) {
    WSACancelAsyncRequest(forwardHandle_);
    forwardHandle_ = nullptr;
  }
  if (reverseHandle_) {
    WSACancelAsyncRequest(reverseHandle_);
    reverseHandle_ = nullptr;
  }
  if (messageId_ >= 0) {
    if (MessageWindow* shared = sharedMessageWindow())
      shared->freeMessageId(uint32_t(messageId_));
    messageId_ = -1;
  }
  replyListener_ = nullptr;
}

void AddressEdit::onDestroy() {
  cancelLookups();
  tooltipSubscription_ = nullptr;
  popup_ = nullptr;
}

bool AddressEdit::ensureMessageId() {
  if (messageId_ >= 0)
    return true;
  MessageWindow* shared = sharedMessageWindow();
  if (!shared)
    return false;
  replyListener_ = makeListener(this, &AddressEdit::onLookupReply);
  messageId_ = shared->allocMessageId(replyListener_);
  if (messageId_ < 0)
    replyListener_ = nullptr;
  return messageId_ >= 0;
}

void AddressEdit::lookupAddress() {
  if (!getHandle())
    return;
  string name = getText();
  if (forwardHandle_) {
    WSACancelAsyncRequest(forwardHandle_);
    forwardHandle_ = nullptr;
  }
  // Without a message id no reply could be delivered: the lookup is not started at all.
  if (!ensureMessageId())
    return;
  lookedUpName_ = name;
  forwardHandle_ = WSAAsyncGetHostByName(sharedMessageWindow()->getHandle(), UINT(messageId_), name.c_str(),
                                         forwardBuffer_, int(sizeof forwardBuffer_));
}

void AddressEdit::onLookupReply(IMsgEvent* event) {
  auto task = reinterpret_cast<HANDLE>(event->wParam);
  int error = WSAGETASYNCERROR(LPARAM(event->lParam));
  if (!task)
    return;
  if (task == forwardHandle_) {
    forwardHandle_ = nullptr;
    in_addr address{};
    // The answer replaces only the name it was asked for: text typed meanwhile stays.
    if (error == 0 && addressFirstAddress(forwardBuffer_, &address) && getText() == lookedUpName_)
      Edit::setText(string(inet_ntoa(address)));
  } else if (task == reverseHandle_) {
    reverseHandle_ = nullptr;
    auto const* host = reinterpret_cast<hostent const*>(reverseBuffer_);
    if (error == 0 && tooltip_ && host->h_name)
      tooltip_->setText(string(host->h_name));
  }
}

IWindow* AddressEdit::getTooltip(Point) {
  if (!window_)
    return nullptr;
  string text = getText();
  in_addr_t ip = inet_addr(text.c_str());
  if (ip == INADDR_NONE && text != "255.255.255.255")
    return nullptr;
  in_addr address{};
  address.s_addr = ip;
  // A tooltip asked for again replaces the earlier one, whose reverse lookup is cancelled.
  if (tooltipWindow_)
    onTooltipDestroyed(nullptr);
  tooltip_ = new TooltipWindow(window_->getParent(), string(inet_ntoa(address)));
  tooltipWindow_ = tooltip_->getWindow();
  if (!tooltipWindow_) {
    tooltip_ = nullptr;
    return nullptr;
  }
  tooltipSubscription_ =
      subscribe(tooltipWindow_->destroyEvent(), makeListener(this, &AddressEdit::onTooltipDestroyed));
  if (ip != 0 && ip != INADDR_NONE && !reverseHandle_ && ensureMessageId())
    reverseHandle_ = WSAAsyncGetHostByAddr(sharedMessageWindow()->getHandle(), UINT(messageId_),
                                           reinterpret_cast<char const*>(&address.s_addr), 4, AF_INET,
                                           reverseBuffer_, int(sizeof reverseBuffer_));
  // Counted for the caller, as tooltip answers are.
  tooltipWindow_->addRef();
  return tooltipWindow_;
}

void AddressEdit::onTooltipDestroyed(IEvent*) {
  if (reverseHandle_) {
    WSACancelAsyncRequest(reverseHandle_);
    reverseHandle_ = nullptr;
  }
  // The subscription goes last: this call may run inside its own firing.
  ref_ptr<Subscription> subscription = std::move(tooltipSubscription_);
  tooltip_ = nullptr;
  tooltipWindow_ = nullptr;
}

bool AddressEdit::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_CONTEXTMENU && window_) {
    openContextMenu();
    *result = 0;
    return true;
  }
  return Edit::onMessage(msg, wParam, lParam, result);
}

void AddressEdit::openContextMenu() {
  window_->setFocus();
  ref_ptr<Menu> menu = createPopupMenu();
  menu->addItem(1, "Undo", false);
  menu->addSeparator(2);
  menu->addItem(3, "Cut", false);
  menu->addItem(4, "Copy", false);
  menu->addItem(5, "Paste", false);
  menu->addItem(6, "Delete", false);
  menu->addSeparator(7);
  menu->addItem(8, "Select All", false);
  menu->addSeparator(9);
  menu->addItem(10, "Lookup Address", false);
  if (send(EM_CANUNDO, 0, 0) == 0)
    menu->enableItem(1, false);
  int start = 0;
  int end = 0;
  getSelection(&start, &end);
  if (start == end) {
    menu->enableItem(3, false);
    menu->enableItem(4, false);
    menu->enableItem(6, false);
  }
  if (start == 0 && unsigned(end) == WString(getText()).length())
    menu->enableItem(8, false);
  popup_ = showPopupMenu(menu, makeListener(this, &AddressEdit::onMenuEvent), Point{}, 0);
}

void AddressEdit::onMenuEvent(MenuEvent* event) {
  runMenuItem(event->getItemId());
}

void AddressEdit::runMenuItem(unsigned item) {
  switch (item) {
    case 1:
      undo();
      break;
    case 3:
      cut();
      break;
    case 4:
      copy();
      break;
    case 5:
      paste();
      break;
    case 6:
      deleteSelection();
      break;
    case 8:
      setSelection(0, -1);
      break;
    case 10:
      lookupAddress();
      break;
    default:
      break;
  }
}

AddressEdit* createAddressEdit(IBase* parent) {
  return controlOrNull(new AddressEdit(parent));
}
