// PreferencesDialog: the small window with the six switches that steer the main window. Its
// changes reach the record only through "Ok"; "Cancel" and closing the window drop them.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/main/Preferences.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/window/TopWindowFrame.h"

class PreferencesDialog : public RefCounted {
 public:
  // Toolbar items.
  static constexpr int okItem = 1;
  static constexpr int cancelItem = 2;
  // The rows, in order.
  static constexpr int rowCount = 6;
  static constexpr int hideOnMinimizeRow = 3;

  // Builds the hidden frame owned by the owner (the program's top window, the main window's
  // frame) and loads the form from the record. The main window's window manager places and
  // shows it.
  PreferencesDialog(IBase* owner, Preferences* preferences);

  // Every interface is the frame's (1: its window).
  void* getInterface(uint32_t id) override;

  // "Ok": stores the switches and closes the window. "Cancel": closes it, the record untouched.
  void ok();
  void cancel();

  TopWindow* frame() const { return frame_; }
  Form* form() const { return form_; }
  Toolbar* toolbar() const { return toolbar_; }

 protected:
  ~PreferencesDialog() override = default;

 private:
  void onOkItem(IEvent* event);
  void onCancelItem(IEvent* event);
  void onFrameFocused(IEvent* event);
  void close();

  ref_ptr<TopWindow> frame_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Form> form_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Preferences> preferences_;
};
