// The section's cases on its card pane and the selector that picks one.
#include "gui/form/FormSection.h"

#include "base/Assert.h"
#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "gui/form/FormRows.h"

// Shows one of several sub-forms, picked by a number from a choice view or a variable. Each case
// pairs a view group with a pane that is a card, and case and card share an index. createLabel
// makes the card pane, so the section must be placed in a form before addCase, and a case must
// exist before views are added. A selector change or a load ends in select, which sets current_;
// validating, storing and change queries go to that case.
FormSection::FormSection(IBase* context, IView* choiceView)
    : context_(context), choiceView_(choiceView), choice_(choiceViewOf(choiceView)) {
  ZORV_ASSERT(choice_);
  listener_ = makeListener(this, &FormSection::onSelectorChanged);
  subscription_ = subscribe(choice_->changeEvent(), listener_);
}

// The variable is read through this pointer at each load, so it must outlive the section.
FormSection::FormSection(IBase* context, uint32_t* selector) : context_(context), variable_(selector) {
  listener_ = makeListener(this, &FormSection::onSelectorChanged);
  // A variable tells nobody when it changes: the section follows it on load and refresh.
  subscription_ = subscribe(nullDependee(), listener_);
}

FormSection::~FormSection() {
  // Without this, a choice view that outlives the section could still report a change to a
  // destroyed object.
  if (subscription_)
    subscription_->cancel();
}

uint32_t FormSection::selectorValue() const {
  if (choice_)
    return choice_->getValue();
  return variable_ ? *variable_ : 0;
}

void FormSection::onSelectorChanged(IEvent*) {
  select(selectorValue());
}

bool FormSection::isValid() {
  if (!current_)
    return true;
  string title;
  string text;
  return current_->group->validate(title, text, false);
}

void FormSection::describeError(string& title, string& text, bool focus) {
  if (current_)
    current_->group->validate(title, text, focus);
}

IBase* FormSection::createLabel(IBase* parent) {
  cards_ = createCardPane(parent);
  return cards_.get();
}

void FormSection::load() {
  // Refreshing views can run other code, so the section is held and the loop walks a copy of the
  // list.
  ref_ptr<FormSection> keep = this;
  vector<ref_ptr<FormCase>> cases = cases_;
  for (ref_ptr<FormCase> const& c : cases)
    c->group->refresh();
  select(selectorValue());
}

void FormSection::store() {
  // A hidden case's views keep what the user typed but never reach the variables.
  if (ref_ptr<FormCase> shown = current_)
    shown->group->store();
}

bool FormSection::isChanged() {
  return current_ && current_->group->isChanged();
}

void FormSection::addCase(uint32_t value) {
  ZORV_ASSERT(cards_);
  // Creating the pane inside the card pane also appends it as a card, which keeps both indexes in
  // step.
  ref_ptr<FormPane> pane = createFormPane(cards_);
  if (!pane)
    return;
  pane->setMargins(0, 0, 0, 0);
  cases_.push_back(ref_ptr<FormCase>(new FormCase(value, context_, pane)));
  if (!current_) {
    current_ = cases_.front();
    cards_->select(0);
  }
}

void FormSection::addView(IView* view) {
  addView(view, string());
}

void FormSection::addView(IView* view, string const& caption) {
  FormCase* last = lastCase();
  // A new view may arrive with no owner; this holds it until the group has it.
  ref_ptr<IView> keep = view;
  ZORV_ASSERT(last);
  if (!view)
    return;
  last->group->addView(view);
  placeViewRow(last->pane, view, caption);
}

void FormSection::addViewWithWidget(IView* view, IBase* widget) {
  FormCase* last = lastCase();
  ref_ptr<IView> keep = view;
  ZORV_ASSERT(last);
  if (!view)
    return;
  last->group->addView(view);
  placeViewRowWithWidget(last->pane, view, widget);
}

void FormSection::addDependentView(IView* view, EnableGroup* group, string const& caption) {
  ref_ptr<IView> keep = view;
  addView(view, caption);
  if (group)
    group->addDependent(view);
}

void FormSection::addSeparator() {
  FormCase* last = lastCase();
  ZORV_ASSERT(last);
  placeSeparatorRow(last->pane);
}

FormPane* FormSection::getPane() {
  FormCase* last = lastCase();
  return last ? last->pane.get() : nullptr;
}

FormSection* FormSection::addSection(IView* choiceView) {
  FormSection* section = createFormSection(context_, choiceView);
  // Placing the nested section makes its card pane, so the caller can add cases to it as soon as
  // this returns.
  addView(section);
  return section;
}

FormSection* FormSection::addSection(uint32_t* selector) {
  FormSection* section = createFormSection(context_, selector);
  addView(section);
  return section;
}

// With cases 3, 5, 3, the value 3 gives index 0. The value 4 gives index -1 and a null current_,
// after which isValid answers true and store does nothing.
void FormSection::select(uint32_t value) {
  FormCase* found = nullptr;
  int index = -1;
  for (unsigned i = 0; i < cases_.size(); ++i)
    if (cases_[i]->value == value) {
      found = cases_[i];
      index = int(i);
      break;
    }
  if (found == current_)
    return;
  current_ = found;
  if (cards_)
    cards_->select(index);
}

FormSection* createFormSection(IBase* context, IView* choiceView) {
  return new FormSection(context, choiceView);
}

FormSection* createFormSection(IBase* context, uint32_t* selector) {
  return new FormSection(context, selector);
}
