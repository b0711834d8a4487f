// PreferencesDialog: the frame, its form of six check rows and its Ok and Cancel.
#include "client/main/PreferencesDialog.h"

#include "base/MemberListener.h"
#include "gui/view/CheckView.h"
#include "platform/WinShell.h"

PreferencesDialog::PreferencesDialog(IBase* owner, Preferences* preferences)
    : subscriptions_(createSubscriptionList()), preferences_(preferences) {
  frame_ = createTopWindow(owner, "Preferences", nullptr, 0, 0, false, Point{});
  if (!frame_)
    return;
  Window* window = frame_->getWindow();
  subscriptions_->add(window->setFocusEvent(), makeListener(this, &PreferencesDialog::onFrameFocused));

  toolbar_ = createToolbar(frame_, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 4, 3, 3);
    toolbar_->addItem(okItem, "Ok", nullptr, nullptr, string());
    toolbar_->addItem(cancelItem, "Cancel", nullptr, nullptr, string());
    toolbar_->setDefaultItem(okItem);
    subscriptions_->add(toolbar_->itemEvent(okItem), makeListener(this, &PreferencesDialog::onOkItem));
    subscriptions_->add(toolbar_->itemEvent(cancelItem),
                        makeListener(this, &PreferencesDialog::onCancelItem));
    frame_->setRight(toolbar_->getWindow());
  }

  Preferences* p = preferences_;
  form_ = createForm(frame_, p, false);
  if (!form_)
    return;
  form_->addView(createCheckView("Auto Connect At Startup", &p->autoConnect));
  form_->addView(createCheckView("Auto Reconnect If Connection Lost", &p->autoReconnect));
  form_->addView(createCheckView("Auto Update To Server Version", &p->autoUpdate));
  CheckView* hideOnMinimize = createCheckView("Appear Only On Tray When Minimized", &p->hideOnMinimize);
  form_->addView(hideOnMinimize);
  form_->addView(createCheckView("Hide Tray Icon", &p->hideTrayIcon));
  form_->addView(createCheckView("Status Bar", &p->statusBar));
  frame_->setCenter(form_);
  form_->load();
  // Without a tray minimising only minimises: a switch that would hide the window where nothing
  // can bring it back is shown greyed.
  if (!platform::trayAvailable())
    hideOnMinimize->disable();
}

void* PreferencesDialog::getInterface(uint32_t id) {
  return frame_ ? frame_->getInterface(id) : nullptr;
}

void PreferencesDialog::ok() {
  if (form_ && !form_->apply(false))
    return;
  close();
}

void PreferencesDialog::cancel() {
  close();
}

void PreferencesDialog::close() {
  ref_ptr<PreferencesDialog> keep = this;
  if (frame_) {
    if (Window* window = frame_->getWindow())
      window->destroy();
  }
}

void PreferencesDialog::onFrameFocused(IEvent*) {
  // The frame passes the focus on to the form, whose pane gives it to the first switch.
  if (IWindow* window = form_ ? windowOf(form_.get()) : nullptr)
    window->setFocus();
}

void PreferencesDialog::onOkItem(IEvent*) {
  ok();
}

void PreferencesDialog::onCancelItem(IEvent*) {
  cancel();
}
