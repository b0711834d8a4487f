// EnableGroup: views (dependents) that are enabled only while every condition holds, each a
// choice view's value passing a predicate or a check view's state matching a flag. A condition
// whose view is disabled does not hold, so groups chained through a disabled view follow at once.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/view/IView.h"
#include "runtime/Vector.h"

class EnableGroup : public RefCountedAs<IBase> {
 public:
  EnableGroup();

  // The view must answer IChoiceView (26). Holds while the view is enabled and the predicate
  // accepts its value. Re-evaluates the group at once.
  virtual void addChoiceCondition(IView* view, function<bool(uint32_t)> predicate);
  // The view must answer IBoolView (27). Holds while the view is enabled and its state equals
  // the flag. Re-evaluates the group at once.
  virtual void addBoolCondition(IView* view, bool flag);
  // Disabled at once while the conditions do not hold.
  virtual void addDependent(IView* view);
  // Every dependent is enabled or disabled once per change of the state and never otherwise,
  // so the views' counted enabling stays balanced.
  virtual void update();

  bool getState() const { return state_; }

 protected:
  ~EnableGroup() override;

 private:
  struct Condition {
    ref_ptr<IView> view;
    IChoiceView* choice;
    IBoolView* check;
    ref_ptr<Subscription> subscription;
    function<bool(uint32_t)> predicate;
    bool expected;
  };
  struct Dependent {
    ref_ptr<IView> view;
    // The group's disable is in effect.
    bool disabled;
  };
  bool holds(Condition const& condition);
  void onConditionChanged(IEvent* event);

  ref_ptr<EventListener> listener_;
  vector<Condition> conditions_;
  vector<Dependent> dependents_;
  bool state_ = true;
};

[[nodiscard]] EnableGroup* createEnableGroup();
