// The frame the network tool windows share: a top window with the tool's title, a form and a
// toolbar ("Start", "Stop", "Close") above an object table over the tool's rows, a status bar
// with one text, and the table's layout saved with the window's placement. The tool window owns
// one and reacts to its toolbar; an observer (the sampler, tests) hears titles and status texts.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/ObjectTable.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/BorderPane.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"
#include "runtime/String.h"

class Session;

// What the frames tell an observer: `window` is the tool window's widget.
struct ToolWindowObserver {
  function<void(IBase* window, string const& title)> titleChanged;
  function<void(IBase* window, string const& text)> statusChanged;
};
// Installs the observer every frame tells from now on and answers the one before.
ToolWindowObserver setToolWindowObserver(ToolWindowObserver observer);

class ToolFrame {
 public:
  static constexpr int startItem = 0;
  static constexpr int stopItem = 1;
  static constexpr int closeItem = 2;

  // Builds the frame (hidden; the window manager shows it when it registers the widget). `owner`
  // is the tool window's widget, which receives the table's persistence.
  bool build(IBase* owner, IPersistent* persistent, Session* session, string const& title, IEnum* rows);
  // The form's parent pane: forms go there before finish().
  BorderPane* formPane() const { return upper_; }
  // Puts the form (or a pane of forms) into the upper part.
  void setFormWidget(IBase* widget);
  // The window's activation gives the keyboard focus to the form.
  void focusOnActivation(Form* form);

  void setTitle(string const& title);
  void setStatus(string const& text);
  // Start disabled and Stop enabled while running, the other way round while stopped.
  void setRunning(bool running);
  // Destroys the top window (which stops the tool through its destroy listener).
  void close();

  TopWindow* top() const { return top_; }
  Toolbar* toolbar() const { return toolbar_; }
  ObjectTable* objectTable() const { return table_; }
  Table* table() const;
  StatusBar* statusBar() const { return status_; }
  SubscriptionList* subscriptions() const { return subscriptions_; }
  string const& status() const { return statusText_; }
  string const& title() const { return title_; }
  bool running() const { return running_; }

 private:
  IBase* owner_ = nullptr;
  ref_ptr<TopWindow> top_;
  ref_ptr<BorderPane> upper_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<ObjectTable> table_;
  ref_ptr<StatusBar> status_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<SubscriptionList> subscriptions_;
  string statusText_;
  string title_;
  bool running_ = false;
};

// The form value "To" as typed into tool windows: the address field of the session, or a plain
// address edit without one.
IView* createToolAddressView(string const& name, uint32_t* variable, Session* session);

// The frame's toolbar items call the handler with the item's id.
void subscribeToolbar(ToolFrame& frame, function<void(int)> handler);
// The top window's destruction (however the window is closed) calls stop.
void subscribeClosing(ToolFrame& frame, function<void()> stop);
