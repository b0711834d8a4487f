// The crash run's only window: it says that a component failed, shows the crash text the crash
// capture left, takes the user's comment and sends both by mail through the desktop's mail
// program. Nothing reaches the clipboard unless the user presses "Copy", and the raw stack
// memory of the crash text goes into the mail only when the user ticks it in: it may hold
// passwords or session data. Send, Close and the close box each end the run.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/BaseObject.h"
#include "runtime/String.h"

class FormPane;
class IWindow;
class Toolbar;
class TopWindow;
class ViewGroup;

// The report (id -1): its name holds the crash text.
class CrashReport : public BaseObject {
 public:
  static constexpr char hint[] = "Describe here what you were doing when this happened";

  explicit CrashReport(string const& text) : BaseObject(uint32_t(-1), text), comment(hint) {}

  string comment;
  bool includeStack = false;

  // The text that leaves the window (by mail or "Copy"): the crash text, without its stack
  // memory unless it is included.
  string outgoingText() const;
};

class CrashReportWindow : public RefCountedAs<IBase> {
 public:
  enum Item { sendItem = 1, closeItem = 2, copyItem = 3 };

  // Builds and shows the window over the crash text; window() is null when no frame could be
  // made.
  CrashReportWindow(string const& crashText, string const& supportAddress);
  // Interface requests go to the frame's window.
  void* getInterface(uint32_t id) override;

  IWindow* window() const;
  CrashReport* report() const { return report_; }
  Toolbar* toolbar() const { return toolbar_; }

  // Takes the form's values; false (and nothing sent) when a view refuses its text.
  bool store();
  // The mail link of the stored values.
  string mailLink() const;
  // Toolbar item 1: opens the mail link and ends the run.
  void send();
  // The outgoing text to the clipboard.
  void copy();
  // Ends the run.
  void close();

 protected:
  ~CrashReportWindow() override;

 private:
  void onItem(IEvent* event);
  void onDestroyed(IEvent* event);

  ref_ptr<TopWindow> frame_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<FormPane> form_;
  ref_ptr<ViewGroup> group_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<CrashReport> report_;
  string supportAddress_;
  bool ended_ = false;
};
