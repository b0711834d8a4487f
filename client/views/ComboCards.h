// ComboCards: keeps a form section's shown case in step with a combo box over the same variable.
// On load and refresh the section reads the variable itself, so that a value the combo does not
// know shows no case (and is stored as loaded); while the user chooses, the chosen entry's case
// is shown.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/IEnum.h"
#include "gui/form/FormSection.h"
#include "gui/view/EnumComboView.h"

class ComboCards final : public RefCountedAs<IBase> {
 public:
  ComboCards(FormSection* section, EnumComboView* combo, IEnum* entries);
  void onChosen(IEvent* event);

 private:
  ~ComboCards() override = default;

  ref_ptr<FormSection> section_;
  ref_ptr<EnumComboView> combo_;
  ref_ptr<IEnum> entries_;
  ref_ptr<Subscription> subscription_;
};
