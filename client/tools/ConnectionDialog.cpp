// The connection dialog: its form per connection type and the terminal it opens.
#include "client/tools/ConnectionDialog.h"

#include <utility>

#include "base/Text.h"
#include "client/panel/PanelWindow.h"
#include "client/router/QenMirrors.h"
#include "client/tools/TerminalWindow.h"
#include "client/tools/ToolFrame.h"
#include "common/convert/text/AddressText.h"
#include "common/object/ArrayEnum.h"
#include "gui/form/FormSection.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditViews.h"
#include "gui/view/RadioView.h"
#include "gui/window/WindowManager.h"
#include "platform/WinUser.h"

namespace {

// The connection types: the terminal kinds without the console.
MapEntry const connectionTypes[] = {
    {terminalTelnet, "Telnet"}, {terminalSsh, "SSH"}, {terminalMacTelnet, "MAC Telnet"}, {0, nullptr}};

// Turns a closure into an event listener and ignores the event itself. The closures capture plain
// pointers to the dialog or its form, so the subscription list that holds these listeners must not
// outlive the dialog.
class DialogListener final : public RefCountedAs<EventListener> {
 public:
  explicit DialogListener(function<void()> handler) : handler_(std::move(handler)) {}
  void onEvent(IEvent*) override { handler_(); }

 private:
  function<void()> handler_;
};

}  // namespace

ConnectionDialog::ConnectionDialog(Session* session, BaseObject* device)
    : session_(session), device_(device) {
  subscriptions_ = createSubscriptionList();
  top_ = createTopWindow(nullptr, "Make Connection From " + (device ? device->name() : string()), nullptr, 0,
                         0, false, Point{});
  // Ending here leaves the toolbar and form null, which is why connect() and close() test their
  // members before using them.
  if (!top_ || !top_->getWindow())
    return;
  toolbar_ = createToolbar(top_, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 6, 5, 5);
    toolbar_->addItem(connectItem, "Connect", nullptr, nullptr, string());
    toolbar_->addItem(cancelItem, "Cancel", nullptr, nullptr, string());
    toolbar_->setDefaultItem(connectItem);
    subscriptions_->add(toolbar_->itemEvent(connectItem), new DialogListener([this] { connect(); }));
    subscriptions_->add(toolbar_->itemEvent(cancelItem), new DialogListener([this] { close(); }));
    top_->setRight(toolbar_->getWindow());
  }
  // Made before the form because the MAC field takes the mirror as its argument. Without a session
  // or device it stays null, and the field is given null.
  if (session && device)
    neighbours_ = createQenNeighborMirror(session, device->getId());
  // The views are bound to addresses inside this object, so settings_ must keep pointing to the
  // same object while the form exists.
  ConnectionSettings* s = settings_;
  form_ = createForm(top_, s, false);
  if (form_) {
    ref_ptr<IView> type = createRadioView("Type", &s->type, getMapEntryEnum(connectionTypes), false);
    form_->addView(type);
    // The section follows the type at once and shows only the chosen type's fields; a hidden
    // part keeps what was typed into it.
    if (FormSection* section = form_->addSection(type)) {
      // Views added after addCase belong to that case, so the order of these calls decides which
      // fields a type shows. The Telnet and SSH address fields are both bound to
      // settings_->address.
      section->addCase(terminalTelnet);
      section->addView(createToolAddressView("Address", &s->address, session));
      section->addCase(terminalSsh);
      section->addView(createToolAddressView("Address", &s->address, session));
      section->addView(createTextView("User Name", &s->userName, 0, 0xFFFFFFFF));
      section->addCase(terminalMacTelnet);
      section->addView(createMacComboView("MAC", &s->mac, neighbours_.get()));
    }
    // Loading comes after the last view is added, so that each field starts with its value from
    // the settings, such as the user name "admin".
    form_->load();
    top_->setCenter(form_);
    Form* form = form_;
    // When the frame gets the focus, it is passed on to the form's own window, so that typing
    // reaches the fields.
    subscriptions_->add(top_->getWindow()->setFocusEvent(), new DialogListener([form] {
                          if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window)))
                            SetFocus(window->getHandle());
                        }));
  }
}

// Interface queries go to the frame, so the dialog answers as its top window does, or with null
// when no frame was made.
void* ConnectionDialog::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

string ConnectionDialog::addressText() const {
  if (settings_->type != terminalMacTelnet)
    return formatIpv4Address(settings_->address);
  // The separator goes before each byte but the first: the bytes 2, 0, 0, 0, 0, 10 give
  // "02:00:00:00:00:0A".
  string text;
  for (uint32_t i = 0; i < settings_->mac.size(); ++i)
    text += formatString(i ? ":%02X" : "%02X", unsigned(settings_->mac[i]));
  return text;
}

// apply() has to succeed first, because addressText() and the terminal read settings_, not the
// fields. A refusal leaves the dialog open for correction.
void ConnectionDialog::connect() {
  if (form_ && !form_->apply(false))
    return;
  ConnectionSettings const* s = settings_;
  // The terminal is opened before close(), while the dialog's session, device and settings are
  // still certain to be there.
  openTerminal(session_, device_, s->type, addressText(), s->userName, s->password);
  close();
}

void ConnectionDialog::close() {
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

void openRemoteConnection(Session* session, BaseObject* device) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager || !device)
    return;
  // The local reference keeps the dialog alive until the window manager has registered it.
  ref_ptr<ConnectionDialog> dialog = new ConnectionDialog(session, device);
  manager->add(static_cast<IBase*>(dialog.get()), "remote", device->getId(), dialog.get());
}
