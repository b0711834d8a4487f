// The rule lists and dialogs: condition cells with presence and negation, the action cards.
#include "client/views/RuleViews.h"

#include "common/convert/AddressConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/NotView.h"
#include "gui/view/RadioView.h"

namespace {

// The values are matched by the cards of addActionCards, which handles 0, 1 and 2, so a new action
// needs a case there too. The row with the null name ends the table; its 0 is no second "accept".
constexpr MapEntry ruleActions[] = {{0, "accept"}, {1, "passthrough"}, {2, "drop"}, {0, nullptr}};

// The column stores no row data: each accessor turns a row into the address of one member, read
// afresh at every call. The flags' addresses are cast to bool without a check, so present and
// negated must name bool members.
class RuleConditionColumn final : public ColumnValue {
 public:
  RuleConditionColumn(MemberAccess value, IConvertor* convertor, MemberAccess present, MemberAccess negated)
      : ColumnValue(true), value_(value), convertor_(convertor), present_(present), negated_(negated) {}

  string text(BaseObject* row) override {
    // Presence is tested first, so a value left over from a condition since switched off is not
    // shown, negated or not.
    if (!*static_cast<bool*>(present_(row)))
      return string();
    string shown = convertor_->toString(value_(row));
    return *static_cast<bool*>(negated_(row)) ? "!" + shown : shown;
  }
  // Order follows the shown text, "!" included, not the underlying value, so an address range
  // sorts as text and rows without the condition compare as equal.
  bool less(BaseObject* a, BaseObject* b) override { return text(a) < text(b); }
  IDependee* changeEvent() override { return convertor_->changeEvent(); }

 private:
  MemberAccess value_;
  ref_ptr<IConvertor> convertor_;
  MemberAccess present_;
  MemberAccess negated_;
};

IEnum* notificationsOf(Session* session) {
  // A missing session or mirror gives an empty set rather than null, so columns and combo boxes
  // can be built either way.
  AMirror* found = session ? session->getMirror<Notification>() : nullptr;
  return found ? static_cast<IEnum*>(found) : emptyEnum();
}

// The first address of a rule's source range: the device address its row's Tools menu offers.
template <class Rule>
void* sourceAddress(BaseObject* row) {
  // Points into the row itself and not to a copy, so the pointer is good only while the row lives.
  return &static_cast<Rule*>(row)->src.first;
}

template <class Rule>
void addSourceColumn(ListPanel* list) {
  list->addColumn(createRuleConditionColumn(memberAccess<&Rule::src>(), newAddressRangeConvertor(true, true),
                                            memberAccess<&Rule::srcSet>(), memberAccess<&Rule::srcNot>()),
                  "Source Address", 70, true, false);
}

template <class Rule>
void addActionColumns(ListPanel* list, Session* session) {
  list->addColumn(createMapEntryColumn(memberAccess<&Rule::action>(), ruleActions), "Action", 100, true,
                  false);
  list->addColumn(createEnumColumn(memberAccess<&Rule::notifyID>(), notificationsOf(session)), "Notification",
                  100, true, false);
}

// "Source Address": optional (presence srcSet), an address range with both ends, negatable.
template <class Rule>
void addSourceView(Form* f, Rule* rule) {
  // Three members are bound in layers: the range view edits src, NotView wraps it with srcNot, and
  // the optional view outside ties both to srcSet.
  IView* range = createAddressRangeView("Source Address", &rule->src, false, true);
  f->addOptView(&rule->srcSet, new NotView(&rule->srcNot, range, "Not"), string());
}

// The notification card of "accept" and "passthrough"; "drop" and unknown actions show none.
template <class Rule>
FormSection* addActionCards(Form* f, Session* session, Rule* rule, IView* action) {
  // The trap rules' combo box is followed through ComboCards, so that an unknown action read
  // from the variable shows no card.
  FormSection* cards =
      dynamic_cast<RadioView*>(action) ? f->addSection(action) : f->addSection(&rule->action);
  // Without a section there is nothing to add cases to; a caller that uses the result has to test
  // it first.
  if (!cards)
    return nullptr;
  // Each case gets a combo box of its own, yet both edit the same notifyID, so "accept" and
  // "passthrough" share one stored choice.
  for (uint32_t a : {0u, 1u}) {
    cards->addCase(a);
    cards->addView(createEnumComboView("Notification", &rule->notifyID, notificationsOf(session), false));
  }
  cards->addCase(2);
  return cards;
}

}  // namespace

ColumnValue* createRuleConditionColumn(MemberAccess value, IConvertor* convertor, MemberAccess present,
                                       MemberAccess negated) {
  return new RuleConditionColumn(value, convertor, present, negated);
}

// The collection argument is ignored: the rows are the session's own mirror of syslog rules, so
// every such list of a session shows the same set. A null session leaves the panel without a
// mirror.
SyslogRuleListView::SyslogRuleListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<SyslogRule>() : nullptr, nullptr) {
  addStandardActions();
  addSourceColumn<SyslogRule>(this);
  addColumn(createRuleConditionColumn(memberAccess<&SyslogRule::regexp>(), newTextConvertor(0, 0xFFFFFFFF),
                                      memberAccess<&SyslogRule::regexpSet>(),
                                      memberAccess<&SyslogRule::regexpNot>()),
            "Regexp", 70, true, false);
  addActionColumns<SyslogRule>(this, session);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{4, 1});
  addNotesColumn();
  addDeviceAddressField(&sourceAddress<SyslogRule>);
}

SnmpTrapRuleListView::SnmpTrapRuleListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<SnmpTrapRule>() : nullptr, nullptr) {
  addStandardActions();
  addSourceColumn<SnmpTrapRule>(this);
  addActionColumns<SnmpTrapRule>(this, session);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{4, 1});
  addNotesColumn();
  addDeviceAddressField(&sourceAddress<SnmpTrapRule>);
}

SyslogRuleSettingsDialog::SyslogRuleSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                   ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* rule = static_cast<SyslogRule*>(editObject());
  if (Form* f = form(); f && rule) {
    addSourceView(f, rule);
    f->addOptView(&rule->regexpSet,
                  new NotView(&rule->regexpNot, createRegexpView("Regexp", &rule->regexp), "Not"), string());
    RadioView* action = createRadioView("Action", &rule->action, getMapEntryEnum(ruleActions), true);
    f->addView(action);
    addActionCards(f, session, rule, action);
  }
  loadForm();
}

SnmpTrapRuleSettingsDialog::SnmpTrapRuleSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                       ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* rule = static_cast<SnmpTrapRule*>(editObject());
  if (Form* f = form(); f && rule) {
    addSourceView(f, rule);
    EnumComboView* action = createEnumComboView("Action", &rule->action, getMapEntryEnum(ruleActions), false);
    f->addView(action);
    // A combo box is no RadioView, so addActionCards keys the section to the action variable;
    // ComboCards then has to link the box to the cards. The dialog keeps that link in
    // actionCards_.
    if (FormSection* cards = addActionCards(f, session, rule, action))
      actionCards_ = new ComboCards(cards, action, getMapEntryEnum(ruleActions));
  }
  loadForm();
}
