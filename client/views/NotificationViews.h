// The notifications' list view and settings dialog: one card of fields per notification type, the
// weekly schedule, the delays and the status transitions that trigger it, and "Test", which asks
// the server to perform the notification at once and shows the outcome in the status bar.
#pragma once

#include <cstdint>

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"

class FormSection;
class ObjectList;

class NotificationListView final : public ListPanel {
 public:
  NotificationListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Notifications"; }
  uint32_t featureFlags() override { return 238; }
};

class NotificationSettingsDialog final : public ObjectWindow {
 public:
  static constexpr int testSeparator = 1000;
  static constexpr int testItem = 1001;
  static constexpr uint32_t testCommand = 1;

  NotificationSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

  // Validates and stores the form into the dialog's copy, then sends the copy for a test; the
  // reply shows "Ok" or the server's error in the status bar. Nothing is saved.
  void test();
  FormSection* typeCards() const { return typeCards_; }
  // The notifications a group may hold: every other one.
  IEnum* groupChoices() const { return groupChoices_; }
  bool testRunning() const { return testRequest_ != nullptr; }

 protected:
  ~NotificationSettingsDialog() override;

 private:
  void onTestItem(IEvent* event);
  void onTestReply(ob::message const& reply);

  FormSection* typeCards_ = nullptr;
  ref_ptr<IEnum> groupChoices_;
  ref_ptr<IBase> testRequest_;
  ref_ptr<Subscription> testSubscription_;
};
