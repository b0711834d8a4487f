// TabbedObjectView: a panel made of tabs, each holding another panel (a list, a table, a chart).
// Only the current child is told it is shown, so children that poll their data poll only while
// their tab is up; the drag, open and show hooks reach every child, and each child's saved state
// lives under "tab" + its index. Subclasses add their tabs and give the title. GUI thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/panel/PanelBase.h"
#include "gui/layout/TabbedPane.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class TabbedObjectView : public PanelBase {
 public:
  explicit TabbedObjectView(IBase* parent);

  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }

  // Adds the child's window as a page under the title; the view keeps one reference to it. The
  // child is told it is shown exactly when it lands on the current index.
  void addTab(string const& title, IPanel* child);

  // Goes to the current child only.
  void setActive(bool active) override;
  // Handed to every child, those added later included.
  void setDragHook(EventListener* hook) override;
  void setOpenHook(EventListener* hook) override;
  void setShowHook(EventListener* hook) override;

  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  TabbedPane* tabs() const { return tabs_; }
  // The parent the children are made in: the tab strip's pages.
  IBase* tabHost() const;
  uint32_t childCount() const { return children_.size(); }
  IPanel* child(uint32_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  int currentIndex() const { return current_; }
  // Selects the tab as a click on it does (the children are told).
  void selectTab(int index);

 protected:
  ~TabbedObjectView() override;

 private:
  void onTabChanged(IEvent* event);
  // The current tab changed to the tabbed pane's: the old child hears it is hidden, the new one
  // that it is shown.
  void followCurrent();

  int count_ = 0;
  ref_ptr<TabbedPane> tabs_;
  vector<ref_ptr<IPanel>> children_;
  ref_ptr<Subscription> changeSubscription_;
  int current_ = 0;
  bool active_ = true;
  ref_ptr<EventListener> dragHook_;
  ref_ptr<EventListener> openHook_;
  ref_ptr<EventListener> showHook_;
};
