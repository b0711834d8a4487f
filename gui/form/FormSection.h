// FormSection: alternative sub-forms (cases) on the cards of a CardPane, one per value of a
// selector (a choice view, or an unsigned variable read on load and refresh). The case matching
// the selector is shown; only it is validated, stored and asked whether it changed, while the
// hidden cases keep what the user typed into them. To the form the section is one view filling a
// wide row.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/form/EnableGroup.h"
#include "gui/layout/CardPane.h"
#include "gui/layout/FormPane.h"
#include "gui/view/IView.h"
#include "gui/view/ViewGroup.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// One alternative: the selector value, its views and its pane (a card of the section).
class FormCase final : public RefCountedAs<IBase> {
 public:
  FormCase(uint32_t value, IBase* context, FormPane* pane)
      : value(value), group(createViewGroup(context)), pane(pane) {}

  uint32_t value;
  ref_ptr<ViewGroup> group;
  ref_ptr<FormPane> pane;

 private:
  ~FormCase() override = default;
};

class FormSection : public RefCountedAs<IView> {
 public:
  // The choice view must answer IChoiceView (26); the section follows its changes at once.
  FormSection(IBase* context, IView* choiceView);
  // The variable is read on load and refresh only.
  FormSection(IBase* context, uint32_t* selector);

  bool isValid() override;
  void describeError(string& title, string& text, bool focus) override;
  // The section's CardPane, made here and kept: the section fills a wide row.
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase*, IBase*) override { return nullptr; }
  // Refreshes every case (hidden ones keep the user's input), then shows the selected one.
  void load() override;
  // The shown case only; nothing without one.
  void store() override;
  void refresh() override { load(); }
  bool isChanged() override;
  void enable() override {}
  void disable() override {}
  bool isEnabled() override { return true; }

  // A new case (the first one is shown until a load selects). The section must have been added
  // to a form first, which made its card pane.
  virtual void addCase(uint32_t value);
  // The add operations work on the last case added.
  virtual void addView(IView* view);
  virtual void addView(IView* view, string const& caption);
  virtual void addViewWithWidget(IView* view, IBase* widget);
  virtual void addDependentView(IView* view, EnableGroup* group, string const& caption);
  virtual void addSeparator();
  virtual FormPane* getPane();
  // A nested section in the last case, added to it as a view and returned.
  virtual FormSection* addSection(IView* choiceView);
  virtual FormSection* addSection(uint32_t* selector);
  // Shows the first case with the value; a value with no case hides every card.
  virtual void select(uint32_t value);

  uint32_t selectorValue() const;
  FormCase* currentCase() const { return current_; }
  vector<ref_ptr<FormCase>> const& cases() const { return cases_; }
  CardPane* getCardPane() const { return cards_; }

 protected:
  ~FormSection() override;

 private:
  void onSelectorChanged(IEvent* event);
  FormCase* lastCase() const { return cases_.empty() ? nullptr : cases_.back().get(); }

  ref_ptr<IBase> context_;
  // The selector: a choice view (held) or a variable.
  ref_ptr<IView> choiceView_;
  IChoiceView* choice_ = nullptr;
  uint32_t* variable_ = nullptr;
  ref_ptr<Subscription> subscription_;
  ref_ptr<EventListener> listener_;
  vector<ref_ptr<FormCase>> cases_;
  FormCase* current_ = nullptr;
  ref_ptr<CardPane> cards_;
};

[[nodiscard]] FormSection* createFormSection(IBase* context, IView* choiceView);
[[nodiscard]] FormSection* createFormSection(IBase* context, uint32_t* selector);
