// The SNMP profiles' list and dialog: version cards, the version-3 security cards, tries.
#include "client/views/SnmpProfileViews.h"

#include "base/MemberListener.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/session/Session.h"
#include "common/types/SnmpProfile.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/EditViews.h"
#include "gui/view/RadioView.h"

namespace {

// Lists SNMP profiles and edits them in a form whose fields depend on the chosen version. The
// version radio drives a section with one card per value, and in the version 3 card a second radio
// drives a nested section for the security level. The cards show the same community member through
// separate views, so onVersionChosen carries the typed text from the card left to the card
// entered. For that, shownVersion_ must still hold the old version when it runs.
constexpr MapEntry snmpVersions[] = {{0xFFFFFFFF, "none"}, {0, "1"}, {1, "2c"}, {3, "3"}, {0, nullptr}};
// A null text ends each of these tables, not the key, since 0 is a real choice in all four.
constexpr MapEntry snmpSecurities[] = {{0, "none"}, {1, "authorize"}, {2, "private"}, {0, nullptr}};
constexpr MapEntry authMethods[] = {{0, "md5"}, {1, "sha1"}, {0, nullptr}};
constexpr MapEntry cryptMethods[] = {{0, "des"}, {1, "aes"}, {0, nullptr}};
constexpr uint32_t profileTextMax = 0xFFFFFFFF;

}  // namespace

SnmpProfileListView::SnmpProfileListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<SnmpProfile>() : nullptr, nullptr) {
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  addColumn(createMapEntryColumn(memberAccess<&SnmpProfile::version>(), snmpVersions), "Version", 50, true,
            false);
  // The field is secret: the table's CSV export writes "***" for it.
  addColumn(createTextColumn(memberAccess<&SnmpProfile::community>()), "Community", 100, true, false);
  addColumn(createOptionalIntegerColumn(memberAccess<&SnmpProfile::port>(), 10), "Port", 50, true, false);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{2, 1});
  addNotesColumn();
}

SnmpProfileSettingsDialog::SnmpProfileSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                     ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* profile = static_cast<SnmpProfile*>(editObject());
  Form* f = form();
  // The form is loaded even with nothing to edit; no view is added and the version subscription is
  // not made.
  if (!f || !profile) {
    loadForm();
    return;
  }
  // Several objects keep their own names.
  if (!(objects && objects->isMultiple()))
    f->addView(
        createTextView("Name", static_cast<string*>(BaseObject::nameMember(profile)), 1, profileTextMax));
  RadioView* version = createRadioView("Version", &profile->version, getMapEntryEnum(snmpVersions), true);
  version_ = version;
  // Set before the subscription below, as the first change copies from this version's field.
  shownVersion_ = profile->version;
  f->addView(version);
  if (FormSection* cards = f->addSection(version)) {
    // Versions 1 and 2c: the community; version 3: the same field as the user name.
    for (uint32_t v : {0u, 1u}) {
      // Views added after addCase belong to that case, so each version gets its own port view over
      // the one port member.
      cards->addCase(v);
      cards->addView(createIntegerView("Port", &profile->port, 10, 1, 65535));
      // Slots 0 and 1 match the version number; version 3 uses slot 2, as communityOf expects.
      communities_[v] = createTextView("Community", &profile->community, 1, profileTextMax);
      cards->addView(communities_[v]);
    }
    cards->addCase(3);
    cards->addView(createIntegerView("Port", &profile->port, 10, 1, 65535));
    communities_[2] = createTextView("User Name", &profile->community, 1, profileTextMax);
    cards->addView(communities_[2]);
    RadioView* security =
        createRadioView("Security", &profile->v3Security, getMapEntryEnum(snmpSecurities), true);
    cards->addView(security);
    if (FormSection* levels = cards->addSection(security)) {
      levels->addCase(0);
      // Level 1 gets the authentication fields; level 2 gets its own views over the same members
      // and the encryption fields besides.
      for (uint32_t level : {1u, 2u}) {
        levels->addCase(level);
        levels->addView(
            createRadioView("Auth Method", &profile->v3AuthMethod, getMapEntryEnum(authMethods), true));
        levels->addView(createPasswordView("Auth Password", &profile->v3AuthPassword));
        if (level == 2) {
          levels->addView(
              createRadioView("Crypt Method", &profile->v3CryptMethod, getMapEntryEnum(cryptMethods), true));
          levels->addView(createPasswordView("Crypt Password", &profile->v3CryptPassword));
        }
      }
    }
    // A case without views: with version "none" neither port nor community is shown.
    cards->addCase(0xFFFFFFFF);
  }
  f->addView(createTrackSelectComboListField("Tries", &profile->tryCount, session, 1, 100, false, {}));
  f->addView(
      createTrackSelectComboListField("Try Timeout", &profile->tryTimeout, session, 10, 10000, false, {}),
      "ms");
  loadForm();
  // Subscribed after loadForm, so changes made while loading do not reach onVersionChosen.
  versionSubscription_ =
      subscribe(version->changeEvent(), makeListener(this, &SnmpProfileSettingsDialog::onVersionChosen));
}

SnmpProfileSettingsDialog::~SnmpProfileSettingsDialog() {
  versionSubscription_ = nullptr;
}

EditView* SnmpProfileSettingsDialog::communityOf(uint32_t version) const {
  return version == 0   ? communities_[0].get()
         : version == 1 ? communities_[1].get()
         : version == 3 ? communities_[2].get()
                        : nullptr;
}

void SnmpProfileSettingsDialog::onVersionChosen(IEvent*) {
  uint32_t chosen = version_->getValue();
  // Going from 2c to 3, from is communities_[1] and to is communities_[2], so the community text
  // becomes the user name. Version "none" has no field and gives null, so a step to or from it
  // copies nothing.
  EditView* from = communityOf(shownVersion_);
  EditView* to = communityOf(chosen);
  if (from && to && from != to)
    to->setText(from->getText());
  shownVersion_ = chosen;
}
