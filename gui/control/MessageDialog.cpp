// MessageDialog: construction, size and layout, the modal show, answers, and the toolkit's
// answer to common's dialog seam.
#include "gui/control/MessageDialog.h"

#include <algorithm>

#include "base/MemberListener.h"
#include "common/confirm/AnswerEvent.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowProc.h"
#include "runtime/Ostream.h"

namespace {

char const className[] = "qendrova_mbox";

// A failed registration leaves the flag false, so the next dialog tries again; after a success the
// class is registered only once.
bool registerDialogClass() {
  static bool registered = false;
  if (!registered)
    registered = registerWindowClass(className, 0, true, COLOR_BTNFACE + 1, nullptr, 0, 0);
  return registered;
}

struct Button {
  int id;
  char const* text;
};
// The ids are single bits, so the constructor can test each one against its mask; the order here
// is the order in the bar.
constexpr Button standardButtons[] = {{message_button::ok, "Ok"},
                                      {message_button::cancel, "Cancel"},
                                      {message_button::yes, "Yes"},
                                      {message_button::no, "No"}};

// A dialog that could not be made still answers: its listener hears 0, as if it was closed.
MessageDialog* shown(MessageDialog* dialog, EventListener* listener) {
  // The constructor cannot report a failure, so a missing window or handle stands for one. The
  // listener is set before the dialog is shown, so that no answer can come too early for it.
  if (dialog->getWindow() && dialog->getWindow()->getHandle()) {
    dialog->setListener(listener);
    dialog->showModal();
    return dialog;
  }
  // Takes a reference and gives it back on return, which frees a dialog that nothing else holds.
  // The caller gets null, after its listener has already been told 0.
  ref_ptr<MessageDialog> drop = dialog;
  cout << "ERROR: could not create message box" << endl;
  if (ref_ptr<EventListener> told = listener) {
    AnswerEvent answer(0);
    told->onEvent(&answer);
  }
  return nullptr;
}

// Both calls hand back what the create functions return, so the caller gets null when no dialog
// could be made.
class MessageDialogService final : public IDialogService {
 public:
  IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text,
                          EventListener* listener) override {
    return createMessageBox(parent, caption, text, listener);
  }
  IDialog* askYesNo(IWindow* parent, string const& caption, string const& text,
                    EventListener* listener) override {
    return createQuestion(parent, caption, text, listener);
  }
};

}  // namespace

MessageDialog::MessageDialog(IWindow* parent, string const& title, string const& text, int mask) {
  if (!registerDialogClass())
    return;
  // The style has no WS_VISIBLE: the window stays hidden until showModal has sized and placed it.
  window_ = createWindow(parent, this, className, title, WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION, 0);
  if (!window_)
    return;
  // Released when the window is gone.
  addRef();
  // Records the reference just taken, so that onWindowDestroyed gives back exactly one, and none
  // when the constructor stopped before this point.
  holdsItself_ = true;
  subscriptions_ = createSubscriptionList();
  subscriptions_->add(window_->destroyEvent(), makeListener(this, &MessageDialog::onWindowDestroyed));
  subscriptions_->add(window_->setFocusEvent(), makeListener(this, &MessageDialog::onWindowFocused));
  label_ = createLabel(window_, text, true);
  buttons_ = createToolbar(window_, false);
  if (!label_ || !buttons_)
    return;
  // All four buttons are added and the mask only decides which are visible. A question has the
  // mask 4 | 8 = 12: "Ok" gives 12 & 1 = 0 and is hidden, "Yes" gives 12 & 4 = 4 and shows.
  for (Button const& b : standardButtons) {
    buttons_->addItem(b.id, b.text, nullptr, nullptr, string());
    subscriptions_->add(buttons_->itemEvent(b.id), makeListener(this, &MessageDialog::onButton));
    buttons_->setItemVisible(b.id, (mask & b.id) != 0);
  }
  // The last one set wins: "Yes" in a question, else "Cancel", else "Ok"; never "No".
  for (int id : {message_button::ok, message_button::cancel, message_button::yes})
    if (mask & id)
      buttons_->setDefaultItem(id);
}

void* MessageDialog::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

// The window that showModal disables and onWindowDestroyed enables again. It can be null when
// there is no parent and no top window, so both check it.
IWindow* MessageDialog::owner() const {
  IWindow* parent = window_ ? window_->getParent() : nullptr;
  return parent ? parent : getTopWindow();
}

void MessageDialog::setListener(EventListener* listener) {
  listener_ = listener;
}

void MessageDialog::setText(string const& text) {
  if (!label_ || !window_)
    return;
  label_->setText(text);
  Rect r = window_->getRect();
  // Only the top left corner is kept: the box grows or shrinks to the right and downwards and is
  // not centred again.
  window_->setRect(nullptr, Rect(r.topLeft(), getPreferredSize(-1, -1)), SWP_NOACTIVATE);
}

void MessageDialog::addButton(EventListener* listener, string const& text) {
  if (!buttons_)
    return;
  // Taken from the count before the push, so the first added button gets 16 + 0 and the second 16
  // + 1; onButton subtracts 16 to find the listener. A null listener is stored too, which keeps
  // ids and indexes in step.
  int id = message_button::firstAdded + int(added_.size());
  added_.push_back(ref_ptr<EventListener>(listener));
  buttons_->addItem(id, text, nullptr, nullptr, string());
  subscriptions_->add(buttons_->itemEvent(id), makeListener(this, &MessageDialog::onButton));
}

Point MessageDialog::getPreferredSize(int, int) {
  Point text = label_ ? label_->getPreferredSize(0, 0) : Point{};
  Point bar = buttons_ ? buttons_->getPreferredSize(0, 0) : Point{};
  // The same margins and gap that layout takes off again. A text of 200 by 40 over a bar of 160 by
  // 30 needs max(212, 160) + 17 = 229 by 30 + 40 + 12 + 17 = 99 of client area, and
  // clientToWindowSize turns that into the window's size.
  Point client{std::max(text.x + textGap, bar.x) + marginLeft + marginRight,
               bar.y + std::max(text.y, 0) + textGap + marginTop + marginBottom};
  return window_ ? window_->clientToWindowSize(client) : client;
}

void MessageDialog::layout() {
  if (!window_ || !label_ || !buttons_)
    return;
  Point client = window_->getClientRect().size();
  int innerWidth = client.x - marginLeft - marginRight;
  int innerHeight = client.y - marginTop - marginBottom;
  // The label leaves the bar its own height: a text taller than the screen pushed the buttons
  // out of the dialog, and a question could only be answered with the keyboard.
  int barHeight = buttons_->getPreferredSize(0, 0).y;
  Point text = label_->getPreferredSize(0, 0).min(
      Point{innerWidth - textGap, std::max(innerHeight - barHeight - textGap, 0)});
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  label_->getWindow()->setRect(batch, Rect(Point{marginLeft, marginTop}, text), 0);
  // The bar gets all the height the text leaves. In a client of 229 by 99 the inner height is 82:
  // a text of 40 puts the bar at y = 12 + 40 + 12 = 64 with 82 - 40 - 12 = 30 for itself.
  buttons_->getWindow()->setRect(batch,
                                 Rect(Point{marginLeft, marginTop + text.y + textGap},
                                      Point{innerWidth, innerHeight - text.y - textGap}),
                                 0);
}

void MessageDialog::showModal() {
  // Without a window nothing would enable the owner again, so this must return before the owner is
  // disabled.
  if (!window_ || !window_->getHandle())
    return;
  if (IWindow* disabled = owner())
    disabled->enable(false);
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  Rect screen(desktop);
  // Held to 10 pixels less than the desktop each way. On 1920 by 1080 a preferred size of 2400 by
  // 200 becomes 1910 by 200, placed at (5, 440).
  Point size = getPreferredSize(-1, -1).min(Point{screen.width() - 10, screen.height() - 10});
  Point at{screen.left + (screen.width() - size.x) / 2, screen.top + (screen.height() - size.y) / 2};
  window_->setRect(nullptr, Rect(at, size), 0);
  window_->show(true);
  window_->update();
}

// Only starts the end: the answer 0, the enabling of the owner and the release of the dialog's own
// reference all follow in onWindowDestroyed.
void MessageDialog::close() {
  if (window_)
    window_->destroy();
}

void MessageDialog::onButton(ToolbarEvent* event) {
  // The close at the end leads to onWindowDestroyed, which gives up the dialog's own reference,
  // and a listener may drop others; this one keeps the members valid until the return.
  ref_ptr<MessageDialog> hold = this;
  int id = event->getItemId();
  IWindow* parent = window_ ? window_->getParent() : nullptr;
  // Done before the popup is destroyed, because a window that is still disabled cannot take over
  // the activation when the popup goes.
  if (parent && parent->getHandle())
    parent->enable(true);
  // An added button tells its own listener and leaves answered_ alone, so the dialog's main
  // listener still hears 0 when the window goes.
  if (id >= message_button::firstAdded) {
    unsigned index = unsigned(id - message_button::firstAdded);
    if (index < added_.size())
      if (ref_ptr<EventListener> told = added_[index]) {
        AnswerEvent answer{int(index)};
        told->onEvent(&answer);
      }
  } else if (!answered_) {
    // Set before the listener is called: if the listener closes the dialog itself,
    // onWindowDestroyed finds the answer given and does not send a second one.
    answered_ = true;
    if (ref_ptr<EventListener> told = listener_) {
      AnswerEvent answer(id == message_button::no ? 0 : 1);
      told->onEvent(&answer);
    }
  }
  close();
}

// Passes the focus on to the button bar, so that the keyboard works on the buttons and not on the
// bare dialog window.
void MessageDialog::onWindowFocused(IEvent*) {
  if (buttons_ && buttons_->getWindow())
    buttons_->getWindow()->setFocus();
}

void MessageDialog::onWindowDestroyed(IEvent*) {
  // The release at the end may give up the last counted reference; this one delays the deletion
  // until the method is done with its members.
  ref_ptr<MessageDialog> hold = this;
  if (!answered_) {
    answered_ = true;
    if (ref_ptr<EventListener> told = listener_) {
      AnswerEvent answer(0);
      told->onEvent(&answer);
    }
  }
  // The handle is checked because the owner may itself be gone by now. This also covers a dialog
  // closed without a button, where onButton never enabled the parent.
  if (ref_ptr<IWindow> enabled = owner(); enabled && enabled->getHandle()) {
    enabled->enable(true);
    SetActiveWindow(enabled->getHandle());
  }
  if (holdsItself_) {
    // Cleared before the release, so that the reference cannot be given back twice.
    holdsItself_ = false;
    release();
  }
}

MessageDialog* createMessageBox(IWindow* parent, string const& title, string const& text,
                                EventListener* listener) {
  return shown(new MessageDialog(parent, title, text, message_button::ok), listener);
}

MessageDialog* createQuestion(IWindow* parent, string const& title, string const& text,
                              EventListener* listener) {
  return shown(new MessageDialog(parent, title, text, message_button::yes | message_button::no), listener);
}

void installMessageDialogs() {
  // Static because only its address is handed over: the service has to stay alive as long as
  // dialogs can be asked for.
  static MessageDialogService service;
  installDialogService(&service);
}
