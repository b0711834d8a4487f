// EnumComboView: an id picked from an enumeration in a drop-down list. An id that is not (yet)
// an entry shows the first entry with a blue label, and the view reloads by itself when the
// entry arrives, never while the user has the list open.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "common/object/IEnum.h"
#include "gui/control/ComboBox.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"

class EnumComboView final : public RefCountedAs<IView>, public IChoiceView {
 public:
  EnumComboView(string const& name, uint32_t* variable, IEnum* enumeration, bool sorted);

  // 26 answers the IChoiceView.
  void* getInterface(uint32_t id) override;
  bool isValid() override { return !label_ || !label_->isError(item_); }
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  // While the stored id is missing and the user picked nothing, the variable keeps its id: the
  // first entry the list shows instead was never chosen.
  void store() override;
  // Loads when unchanged or while the stored id is missing.
  void refresh() override;
  bool isChanged() override { return label_ && label_->isChanged(item_); }
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  // The selected entry's id; without a selection, the id the typed name reads as (0 for none).
  uint32_t getValue() override;
  IDependee* changeEvent() override { return change_; }

  // Selects the variable's entry, or the first entry when it has none.
  void select();
  void onChanged(IEvent* event);
  ComboBox* getCombo() const { return combo_; }
  bool isMissing() const { return missing_; }

 private:
  ~EnumComboView() override = default;
  void setState(LabelState state);
  void onEnumChanged(unsigned kind, BaseObject* entry);

  string name_;
  uint32_t* variable_;
  ref_ptr<IEnum> enum_;
  bool sorted_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<ComboBox> combo_;
  ref_ptr<Dependee> change_;
  bool missing_ = false;
  int enableCount_ = 0;
  ref_ptr<IBase> enumSubscription_;
  ref_ptr<Timer> reload_;
  ref_ptr<Subscription> selectionSubscription_;
  ref_ptr<Subscription> editSubscription_;
  bool loading_ = false;
};

[[nodiscard]] EnumComboView* createEnumComboView(string const& name, uint32_t* variable, IEnum* enumeration,
                                                 bool sorted);
[[nodiscard]] EnumComboView* createSortedEnumComboView(string const& name, uint32_t* variable,
                                                       IEnum* enumeration);
