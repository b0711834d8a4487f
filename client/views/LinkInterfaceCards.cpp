// The mastering type's "Interface" cards.
#include "client/views/LinkInterfaceCards.h"

#include "gui/view/EnumComboView.h"

// Builds the section case by case: a view belongs to the case added just before it, so the order
// of calls matters, and the case numbers must match the mastering type's values 0, 1 and 2.
FormSection* addLinkInterfaceCards(Form* form, IView* masteringType, uint32_t* masterInterface,
                                   IEnum* snmpInterfaces, IEnum* qenInterfaces) {
  FormSection* cards = form ? form->addSection(masteringType) : nullptr;
  if (!cards)
    return nullptr;
  cards->addCase(0);
  cards->addCase(1);
  cards->addView(createEnumComboView("Interface", masterInterface, snmpInterfaces, true));
  cards->addCase(2);
  cards->addView(createEnumComboView("Interface", masterInterface, qenInterfaces, true));
  return cards;
}
