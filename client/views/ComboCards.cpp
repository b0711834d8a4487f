// The section that follows a combo box, and the variable on load.
#include "client/views/ComboCards.h"

#include "base/MemberListener.h"

ComboCards::ComboCards(FormSection* section, EnumComboView* combo, IEnum* entries)
    : section_(section), combo_(combo), entries_(entries) {
  if (section_ && combo_)
    subscription_ = subscribe(combo_->changeEvent(), makeListener(this, &ComboCards::onChosen));
}

void ComboCards::onChosen(IEvent*) {
  uint32_t chosen = combo_->getValue();
  // A value the combo does not hold (an unknown loaded value) leaves the section as loaded.
  if (entries_->find(chosen))
    section_->select(chosen);
}
