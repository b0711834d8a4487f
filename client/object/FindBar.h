// FindBar: the search strip at the bottom of object tables and map windows: a "What" field,
// options, a status text and the items "Prev", "Next" (Enter; Shift reverses it) and "Close"
// (Escape). It searches nothing itself: each press fires a FindEvent with its settings to its
// listeners, which search their own rows and set the status; a close request is fired the same
// way, and the owner removes the bar. GUI thread only.
#pragma once

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/FindSettings.h"

class BorderPane;
class FlowPane;
class Form;
class InfoView;
class Toolbar;
class ToolbarEvent;

class FindBar : public Dependee {
 public:
  static constexpr int itemPrev = 1;
  static constexpr int itemNext = 2;
  static constexpr int itemClose = 3;

  // Interface requests go to the pane (1 is its window).
  void* getInterface(uint32_t id) override;

  // Validates and stores the three forms (the first failure is shown and ends it), then fires a
  // FindEvent with "searching..." shown, and shows the status the listeners set.
  virtual void search();
  // The text test the listeners use (findMatches).
  static bool matches(FindSettings const& settings, string const& text) {
    return findMatches(settings, text);
  }

  FindSettings* settings() const { return settings_.get(); }
  BorderPane* pane() const { return pane_.get(); }
  Toolbar* toolbar() const { return toolbar_.get(); }
  Form* textForm() const { return textForm_.get(); }
  // The status shown ("searching...", "not found" or blank).
  InfoView* statusView() const { return statusView_.get(); }

 protected:
  friend FindBar* createFindBar(IBase* parent, bool mapOptions);
  FindBar() = default;
  ~FindBar() override;

 private:
  bool create(IBase* parent, bool mapOptions);
  void onItem(ToolbarEvent* event);

  ref_ptr<BorderPane> pane_;
  ref_ptr<FlowPane> row_;
  ref_ptr<Form> textForm_;
  ref_ptr<Form> optionsForm_;
  ref_ptr<Form> statusForm_;
  ref_ptr<InfoView> statusView_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<SubscriptionList> subscriptions_ = new SubscriptionList;
  ref_ptr<FindSettings> settings_ = new FindSettings;
};

// A new bar (count 0) in the window of the parent (interface 1), or null when its windows cannot
// be made. The map options add "Find In Labels" and "Find In Tooltips".
[[nodiscard]] FindBar* createFindBar(IBase* parent, bool mapOptions);
