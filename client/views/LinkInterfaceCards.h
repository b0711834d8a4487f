// The "Interface" cards of a link's mastering type, shared by the link settings and any other
// form that edits how a link is mastered: under the mastering type's choice, a "simple" link shows
// nothing more, an "snmp" link the chosen device's SNMP interfaces (by interface index), a
// "qendrova" link its router-system interfaces (by object id), both bound to one variable.
#pragma once

#include <cstdint>

#include "common/object/IEnum.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/view/IView.h"

// Adds the section switched by the choice view (added by the caller before) to the form and
// answers it; null when the form makes none.
FormSection* addLinkInterfaceCards(Form* form, IView* masteringType, uint32_t* masterInterface,
                                   IEnum* snmpInterfaces, IEnum* qenInterfaces);
