// The probe list and the probe form: one card per probe type, a second card per SNMP value type.
#include "client/views/ProbeViews.h"

#include "client/mib/OidField.h"
#include "client/tools/DeviceTools.h"
#include "client/views/ComboCards.h"
#include "common/convert/EnumConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/snmp/SnmpConvertors.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/MultiView.h"
#include "gui/view/RadioView.h"

namespace {

// Each id is also the number of a card in ProbeSettingsDialog, so a new type needs an entry here
// and an addCase there. The null name ends the list.
constexpr MapEntry probeTypes[] = {{1, "ICMP"}, {2, "Random"}, {3, "TCP"},      {4, "DNS"},  {5, "SNMP"},
                                   {6, "UDP"},  {7, "Logic"},  {8, "Function"}, {0, nullptr}};

// addSnmpCard makes one card per entry, up to the null name. An id added here without a case in
// snmpValueView gets the unsigned integer field.
constexpr MapEntry snmpValueTypes[] = {{2, "integer"},           {4, "octet string"}, {6, "object id"},
                                       {64, "ip address"},       {65, "counter"},     {66, "gauge"},
                                       {67, "timeticks"},        {68, "opaque"},      {70, "counter64"},
                                       {71, "unsigned integer"}, {0, nullptr}};

// Both comparison lists are stored in the same snmpCompareMethod. Ids 1 and 2 mean the same in
// each, while 3 to 6 exist only here and 7 and 8 only in the textual list, so no id may be given a
// second meaning.
constexpr MapEntry numericComparisons[] = {
    {1, "== (equal)"}, {2, "!= (not equal)"},     {3, "< (less)"}, {4, "<= (less or equal)"},
    {5, "> (more)"},   {6, ">= (more or equal)"}, {0, nullptr}};
constexpr MapEntry textualComparisons[] = {
    {1, "== (equal)"}, {2, "!= (not equal)"}, {7, "match regexp"}, {8, "not match regexp"}, {0, nullptr}};

// Here 0 is a real choice, "and", so only the null name can mark the end.
constexpr MapEntry logicTypes[] = {{0, "and"}, {1, "or"}, {2, "not"}, {0, nullptr}};

// The largest uint32_t, passed as the upper limit of text fields that need no tighter one.
constexpr uint32_t probeTextMax = 0xFFFFFFFF;

// Covers octet string (4), object id (6) and opaque (68). An IP address (64) is not among them,
// although it is typed as text.
bool isTextual(uint32_t valueType) {
  return valueType == 4 || valueType == 6 || valueType == 68;
}

// Only the packet size passes presets; the other fields leave the list empty.
IView* probeListField(Session* session, char const* name, uint32_t* variable, uint32_t min, uint32_t max,
                      vector<uint32_t> const& presets = {}) {
  return createTrackSelectComboListField(name, variable, session, min, max, false, presets);
}

// The TCP, DNS and UDP cards each make their own view through this function, but all three edit
// the same defaultPort.
IView* portView(Probe* probe) {
  return createIntegerView("Port", &probe->defaultPort, 10, 0, 65535);
}

// Adds six rows in the order Send, Receive, three times over. The UDP card uses it too, so UDP
// exchanges are kept in the tcpSend and tcpReceive fields.
void addExchanges(FormSection* card, Probe* probe) {
  // The array holds pointers to the probe's own strings. It may go when the function ends, but the
  // probe must outlive the views.
  string* const pairs[][2] = {{&probe->tcpSend1, &probe->tcpReceive1},
                              {&probe->tcpSend2, &probe->tcpReceive2},
                              {&probe->tcpSend3, &probe->tcpReceive3}};
  for (auto const& pair : pairs) {
    card->addView(createEscapedTextView("Send", pair[0]));
    card->addView(createEscapedTextView("Receive", pair[1]));
  }
}

// The value field of an SNMP value type.
IView* snmpValueView(Session* session, Probe* probe, uint32_t valueType) {
  // Several types share one stored field. Integer, counter, gauge, timeticks and unsigned integer
  // all use snmpValueNumber, and octet string and opaque both use snmpValueString; only the view
  // and its range differ.
  switch (valueType) {
    case 2:
      // The number is stored unsigned. Viewing the same bits as int32_t lets the field show and
      // take negative values: -1 is kept as 4294967295.
      return createIntRangeView("Integer Value", reinterpret_cast<int32_t*>(&probe->snmpValueNumber),
                                INT32_MIN, INT32_MAX);
    case 4:
      return createTextView("String Value", &probe->snmpValueString, 0, probeTextMax);
    case 6:
      return createOidField("Oid Value", &probe->snmpValueOid, session, false);
    case 64:
      return createAddressView("IP Address Value", &probe->snmpValueIP, true);
    case 65:
      return createIntegerView("Counter Value", &probe->snmpValueNumber, 10, 0, 0xFFFFFFFF);
    case 66:
      return createIntegerView("Gauge Value", &probe->snmpValueNumber, 10, 0, 0xFFFFFFFF);
    case 67:
      return createEditView("Timeticks Value", &probe->snmpValueNumber, newTimeTicksConvertor(), 0, 1, true,
                            nullptr);
    case 68:
      return createTextView("Opaque Value", &probe->snmpValueString, 0, probeTextMax);
    case 70:
      // A 64-bit counter can exceed the 0xFFFFFFFF limit of the other number fields, so it has a
      // field of its own.
      return createNumberView("Counter64", &probe->snmpValueBigNumber);
    // Serves 71, and also any id without a case above.
    default:
      return createIntegerView("Unsigned Integer Value", &probe->snmpValueNumber, 10, 0, 0xFFFFFFFF);
  }
}

// Fills the SNMP card that the caller has just opened, and nests a second set of cards in it,
// chosen by snmpOidType. The link for the nested set goes into the caller's list, which keeps it
// alive after this function returns.
void addSnmpCard(FormSection* card, Session* session, Probe* probe, vector<ref_ptr<ComboCards>>& links) {
  card->addView(
      createNoteRow("This probe will get single SNMP OIDs value and perform specified comparison. "
                    "Service will be decided as up if valid response for given OID is received and "
                    "result of comparison yields logical true"));
  AMirror* profiles = session ? session->getMirror<SnmpProfile>() : nullptr;
  // The extra entry "default" stands for noId, meaning no profile of the probe's own. Without a
  // session it is the only choice.
  card->addView(
      createEnumComboView("Snmp Profile", &probe->snmpProfileID,
                          createEnumWithEntry(profiles ? static_cast<IEnum*>(profiles) : emptyEnum(),
                                              BaseObject::noId, "default"),
                          false));
  card->addView(createCheckView("Treat service as available only if up", &probe->snmpAvailIfUp));
  card->addView(createOidField("Oid", &probe->snmpOid, session, false));
  EnumComboView* valueType =
      createEnumComboView("Oid Type", &probe->snmpOidType, getMapEntryEnum(snmpValueTypes), false);
  card->addView(valueType);
  FormSection* values = card->addSection(&probe->snmpOidType);
  if (!values)
    return;
  // The link gets the same type list that the loop below walks, so each type in the combo has its
  // card.
  links.push_back(new ComboCards(values, valueType, getMapEntryEnum(snmpValueTypes)));
  // Each pass opens a card and puts two fields on it. Type 4 gets the textual comparisons and a
  // string field; type 65 gets the numeric comparisons and a counter field.
  for (MapEntry const* e = snmpValueTypes; e->name; ++e) {
    values->addCase(e->id);
    // Every card has its own combo, because the choices depend on the type, yet all of them edit
    // the one snmpCompareMethod.
    values->addView(
        createEnumComboView("Compare Method", &probe->snmpCompareMethod, probeComparisons(e->id), false));
    values->addView(snmpValueView(session, probe, e->id));
  }
}

}  // namespace

// Any id that is not textual, even an unknown one, gets the numeric list.
IEnum* probeComparisons(uint32_t snmpValueType) {
  return getMapEntryEnum(isTextual(snmpValueType) ? textualComparisons : numericComparisons);
}

// The list's filter, the form's type combo and the link to its cards all take their choices from
// here, which keeps the three in step.
IEnum* probeTypeEnum() {
  return getMapEntryEnum(probeTypes);
}

ProbeListView::ProbeListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<Probe>() : nullptr, nullptr) {
  addStandardActions();
  // The list asks for a width of 250.
  if (Table* t = table())
    t->setPreferredWidth(250);
  // The filter and the Type column read typeID through the same accessor, so a row's filter group
  // agrees with its cell.
  addFilter("Type", memberAccess<&Probe::typeID>(), probeTypeEnum(), false);
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  addColumn(createMapEntryColumn(memberAccess<&Probe::typeID>(), probeTypes), "Type", 100, true, false);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{2, 1, 1, 1});
  addNotesColumn();
}

// Builds the form in two levels: fields common to all probes, then a section with one card per
// typeID. The views point into the object that editObject() returns and edit it directly. Each way
// out, the early ones included, ends with loadForm, so any new view must be added before that
// call.
ProbeSettingsDialog::ProbeSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                         ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* probe = static_cast<Probe*>(editObject());
  Form* f = form();
  if (!f || !probe) {
    loadForm();
    return;
  }
  // Several objects keep their own names.
  if (!(objects && objects->isMultiple()))
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(probe)), 1, probeTextMax));
  // Kept in a variable because the link to the cards needs this very view.
  EnumComboView* type = createEnumComboView("Type", &probe->typeID, probeTypeEnum(), false);
  f->addView(type);
  // Stands outside the cards, so the agent can be set for every probe type.
  f->addView(
      createEnumComboView("Agent", &probe->agentID, tools::createAgentChoices(session, true, true), false));
  // Only the shown card is validated and stored; the others keep the copy's values.
  FormSection* cards = f->addSection(&probe->typeID);
  if (!cards) {
    loadForm();
    return;
  }
  // This is the link for the probe type; addSnmpCard appends the one for the SNMP value type. Both
  // stay in cards_ with the dialog.
  cards_.push_back(new ComboCards(cards, type, probeTypeEnum()));
  // A card takes the views added after its addCase until the next addCase. Moving a line across
  // such a call moves the field to another probe type.
  cards->addCase(1);
  cards->addView(createNoteRow("This probe will send ICMP echo request message (what ping program does)"));
  // The presets include both ends of the allowed range, 28 and 65535; a new preset must lie
  // between them.
  cards->addView(probeListField(session, "Packet Size", &probe->icmpSize, 28, 65535,
                                {28, 32, 64, 128, 256, 512, 1024, 1500, 2500, 5000, 10000, 65535}),
                 "bytes");
  cards->addView(createIntegerView("TTL", &probe->icmpTtl, 10, 0, 255));
  cards->addView(probeListField(session, "Retry Count", &probe->icmpRetryCount, 1, 100), "times");
  // The upper limit is the largest uint32_t, so only the field's own width bounds the interval.
  cards->addView(probeListField(session, "Retry Interval", &probe->icmpRetryInterval, 10, 4294967295u), "ms");

  cards->addCase(2);
  cards->addView(createNoteRow(
      "Services status will be reported as up with following probability. Useful for debugging"));
  cards->addView(probeListField(session, "Probability", &probe->randomProbability, 0, 100));

  cards->addCase(3);
  cards->addView(createNoteRow("General TCP probe, that can be used for various TCP protocol checking"));
  cards->addView(portView(probe));
  cards->addView(createCheckView("Connect Only", &probe->tcpOnlyConnect));
  // The box only stores the choice. The rows below keep their Send, Receive order whether it is
  // ticked or not.
  cards->addView(createCheckView("First Receive, Then Send", &probe->tcpFirstReceive));
  addExchanges(cards, probe);

  cards->addCase(4);
  cards->addView(createNoteRow(
      "This probe will send DNS resolve requests with following name to resolve and optionally check if "
      "hosts "
      "response contains specified IP addresses. Service will be decided as up if response contains at least "
      "one of them"));
  cards->addView(portView(probe));
  cards->addView(createTextView("DNS name", &probe->dnsName, 0, probeTextMax));
  cards->addView(createAddressListView("Allowed Addresses", &probe->dnsAddresses));

  cards->addCase(5);
  // Passes cards_ on so that the nested link is stored beside the one for the probe type.
  addSnmpCard(cards, session, probe, cards_);

  cards->addCase(6);
  cards->addView(createNoteRow("UDP probe, that can be used for various UDP protocol checking"));
  cards->addView(portView(probe));
  addExchanges(cards, probe);

  cards->addCase(7);
  cards->addView(createNoteRow(
      "Logic probe, that invokes one or more other probes and then performs logical operation on results"));
  // Labelled "Type" like the combo at the top, but it edits logicType and has no effect on which
  // card is shown.
  cards->addView(createRadioView("Type", &probe->logicType, getMapEntryEnum(logicTypes), true));
  AMirror* probes = session ? session->getMirror<Probe>() : nullptr;
  // Stores the ids of the chosen probes and takes the choices from the session's probe mirror.
  // Without a session there is nothing to choose from.
  cards->addView(createU32MultiEditView(
      "Probes To Use", &probe->logicProbeIDs,
      newSelectionConvertor(probes ? static_cast<IEnum*>(probes) : emptyEnum()), 1, 10));

  cards->addCase(8);
  cards->addView(
      createNoteRow("Performs custom functions to decide if service is available and up. If up graphs "
                    "value of another function"));
  // From here each note explains the field right below it, so the two must be moved together. Unit
  // has no note.
  cards->addView(createNoteRow("Should return true if service is available"));
  cards->addView(createTextView("Available", &probe->functionAvailable, 0, probeTextMax));
  cards->addView(createNoteRow("If return string is empty then service is assumed up"));
  cards->addView(createTextView("Error", &probe->functionError, 0, probeTextMax));
  cards->addView(createNoteRow("Should return value to graph if up"));
  cards->addView(createTextView("Value", &probe->functionValue, 0, probeTextMax));
  cards->addView(createTextView("Unit", &probe->functionUnit, 0, probeTextMax));
  loadForm();
}
