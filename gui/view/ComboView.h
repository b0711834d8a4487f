// ComboView: a value typed, or picked from suggestions, in an editable combo box and converted by
// a convertor, checked as it changes. A pick may be announced before the combo's text shows it;
// a recheck once the loop is idle catches the late text.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"
#include "gui/control/ComboBox.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"

class ComboView final : public RefCountedAs<IView>, public IChoiceView {
 public:
  // `numeric`: the variable is a u32, so getValue may read the text into one.
  ComboView(string const& name, void* variable, IConvertor* convertor, IEnum* suggestions, bool sorted,
            bool numeric);

  // 26 answers the IChoiceView.
  void* getInterface(uint32_t id) override;
  bool isValid() override { return !error_; }
  void describeError(string& title, string& text, bool focus) override;
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  // A text the convertor refuses never reaches the variable.
  void store() override;
  bool isChanged() override { return label_ && label_->isChanged(item_); }
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  // The number the text reads as, 0 when it reads none. A view over another type than u32
  // answers 0: reading its text into a u32 would write a string or a byte vector over it.
  uint32_t getValue() override;
  IDependee* changeEvent() override { return change_; }

  void onChanged(IEvent* event);
  ComboBox* getCombo() const { return combo_; }
  bool recheckPending() const { return recheck_ && recheck_->queued(); }

 private:
  ~ComboView() override = default;
  void setState(LabelState state);
  void recheck();

  string name_;
  void* variable_;
  ref_ptr<IConvertor> convertor_;
  ref_ptr<IEnum> suggestions_;
  bool sorted_;
  bool numeric_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<ComboBox> combo_;
  ref_ptr<Dependee> change_;
  int enableCount_ = 0;
  bool error_ = false;
  string lastText_;
  ref_ptr<Timer> recheck_;
  ref_ptr<Subscription> selectionSubscription_;
  ref_ptr<Subscription> editSubscription_;
  bool loading_ = false;
};

[[nodiscard]] ComboView* createTextComboView(string const& name, string* variable, IEnum* suggestions);
// The MAC convertor's byte vector.
[[nodiscard]] ComboView* createMacComboView(string const& name, void* variable, IEnum* suggestions);
// A number or an entry's name, suggesting the entries.
[[nodiscard]] ComboView* createEnumNumberComboView(string const& name, uint32_t* variable, IEnum* enumeration,
                                                   int base, uint32_t min, uint32_t max, bool sorted);
[[nodiscard]] ComboView* createComboView(string const& name, void* variable, IConvertor* convertor,
                                         IEnum* suggestions);
