// RadioView: an id picked with radio buttons, one per entry of an enumeration, in a row or a
// column. A stored id that is no entry checks no button and is kept until the user picks one.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/IEnum.h"
#include "gui/control/RadioButton.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"
#include "runtime/Vector.h"

class RadioView final : public RefCountedAs<IView>, public IChoiceView {
 public:
  RadioView(string const& name, uint32_t* variable, IEnum* enumeration, bool horizontal);

  // 26 answers the IChoiceView.
  void* getInterface(uint32_t id) override;
  bool isValid() override { return true; }
  // A plain label, which the view then wraps.
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  // With no button checked (the stored id is no entry and the user picked none) the variable
  // keeps its id, rather than the "none" value 0xFFFFFFFF.
  void store() override;
  bool isChanged() override { return label_ && label_->isChanged(item_); }
  // Radio views are never disabled.
  void enable() override {}
  void disable() override {}
  bool isEnabled() override { return true; }

  // The id of the first checked button, 0xFFFFFFFF when none is.
  uint32_t getValue() override;
  IDependee* changeEvent() override { return change_; }

  struct Button {
    uint32_t id;
    ref_ptr<RadioButton> button;
    ref_ptr<Subscription> click;
  };
  vector<Button> const& buttons() const { return buttons_; }

 private:
  ~RadioView() override = default;
  void onClick(IEvent* event);

  string name_;
  uint32_t* variable_;
  ref_ptr<IEnum> enum_;
  bool horizontal_;
  vector<Button> buttons_;
  ref_ptr<IBase> pane_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<Dependee> change_;
};

[[nodiscard]] RadioView* createRadioView(string const& name, uint32_t* variable, IEnum* enumeration,
                                         bool horizontal);
