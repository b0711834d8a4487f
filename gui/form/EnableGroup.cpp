// The enable group's conditions and its once-per-change enabling of the dependents.
#include "gui/form/EnableGroup.h"

#include "base/Assert.h"
#include "base/MemberListener.h"

EnableGroup::EnableGroup() : listener_(makeListener(this, &EnableGroup::onConditionChanged)) {}

EnableGroup::~EnableGroup() {
  // The subscriptions go first: none may call the listener's owner once it is being destroyed.
  conditions_.clear();
}

void EnableGroup::addChoiceCondition(IView* view, function<bool(uint32_t)> predicate) {
  IChoiceView* choice = choiceViewOf(view);
  ZORV_ASSERT(choice);
  conditions_.push_back(Condition{view, choice, nullptr, subscribe(choice->changeEvent(), listener_),
                                  std::move(predicate), false});
  update();
}

void EnableGroup::addBoolCondition(IView* view, bool flag) {
  IBoolView* check = boolViewOf(view);
  ZORV_ASSERT(check);
  conditions_.push_back(
      Condition{view, nullptr, check, subscribe(check->changeEvent(), listener_), nullptr, flag});
  update();
}

void EnableGroup::addDependent(IView* view) {
  if (!view)
    return;
  dependents_.push_back(Dependent{view, !state_});
  if (!state_)
    view->disable();
}

bool EnableGroup::holds(Condition const& condition) {
  if (!condition.view->isEnabled())
    return false;
  if (condition.choice)
    return condition.predicate && condition.predicate(condition.choice->getValue());
  return condition.check->getValue() == condition.expected;
}

void EnableGroup::update() {
  ref_ptr<EnableGroup> keep = this;
  bool state = true;
  for (Condition const& condition : conditions_)
    if (!holds(condition)) {
      state = false;
      break;
    }
  if (state == state_)
    return;
  state_ = state;
  // A dependent's enabling may fire change events that come back here (groups chained through
  // a dependent) and flip the state again midway. Each dependent remembers whether the group
  // disabled it, and only a difference from the newest state is applied, so every disable is
  // matched by exactly one enable however the calls nest.
  for (unsigned i = 0; i < dependents_.size(); ++i) {
    if (dependents_[i].disabled == !state_)
      continue;
    dependents_[i].disabled = !state_;
    ref_ptr<IView> view = dependents_[i].view;
    if (state_)
      view->enable();
    else
      view->disable();
  }
}

void EnableGroup::onConditionChanged(IEvent*) {
  update();
}

EnableGroup* createEnableGroup() {
  return new EnableGroup;
}
