// The server configuration's views against the test server: SNMP profiles (version and security
// cards sharing the community, secrets kept out of CSV, clipboard, dumps, titles and the log),
// syslog and trap rules (condition cells, optional views, action cards), tools (kinds, marks,
// the embedded list presetting its device), the history list and probes (type cards, ranges as
// typed, comparisons per value type, hidden cards' values kept, a typed value reaching the server).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FormRowTyping.h"
#include "base/Debug.h"
#include "client/object/ObjectTable.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/tests/views/ViewsFrameTest.h"
#include "client/views/ClientTool.h"
#include "client/views/HistoryActionListView.h"
#include "client/views/ProbeViews.h"
#include "client/views/Registrations.h"
#include "client/views/RuleViews.h"
#include "client/views/SnmpProfileViews.h"
#include "client/views/StatusMarks.h"
#include "client/views/ToolViews.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/convert/AddressConvertors.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/SnmpProfile.h"
#include "common/xml/ObjectXml.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnValues.h"
#include "gui/table/Table.h"
#include "gui/view/RadioView.h"
#include "gui/window/TopWindow.h"
#include "runtime/StringBuf.h"
#include "support/ClientPeer.h"

namespace configviewstest {

using clientpeer::ClientPeer;

// The peer p, the frame and the helpers open, show, rowNames and clickRadio come from
// ViewsFrameTest. This class adds the lookup of table columns and the wait for a filled mirror.
class ConfigViewsTest : public ViewsFrameTest {
 protected:
  // Walks the columns from next(nullptr) to the null at the end and returns their titles in that
  // order, so comparing the result checks the order as well as the names.
  static std::vector<std::string> columnsOf(ListPanel* list) {
    std::vector<std::string> titles;
    LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c))
      titles.push_back(c->name().c_str());
    return titles;
  }
  // Returns the first column with this title, or null. The callers use the result without testing
  // it, so they must ask for a title that the list really has.
  static ObjectTableColumn* column(ListPanel* list, char const* title) {
    LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
      if (c->name() == title)
        return static_cast<ObjectTableColumn*>(c);
    }
    return nullptr;
  }
  // Waits until the mirror of T has its data from the server. A failure is recorded but does not
  // stop the test here, as a helper that returns a value cannot use a fatal assertion; the callers
  // therefore assert on the returned pointer themselves.
  template <class T>
  AMirror* freshMirror() {
    AMirror* m = p.session->getMirror<T>();
    EXPECT_TRUE(m && testing_transport::runUntil([m] { return m->isFresh(); }));
    return m;
  }
};

// Opens each list type through the registry and compares it with one row of the table. The history
// list is then opened a second time to look at its toolbar.
TEST_F(ConfigViewsTest, ListsHaveTheirTitlesFlagsColumnsAndRegistrations) {
  struct Case {
    char const* type;
    // Whether the registry offers the view in its list; the views of profiles and rules are
    // registered and can be opened, but are not listed.
    bool listed;
    char const* title;
    uint32_t flags;
    std::vector<std::string> columns;
    char const* window;  // the settings window's type, or null
  } const cases[] = {
      {"Snmp Profile",
       false,
       "Snmp Profiles",
       206,
       {"Flag", "Name", "Version", "Community", "Port", "Notes"},
       "Snmp Profile"},
      {"Syslog Rule",
       false,
       "Syslog Rules",
       255,
       {"Flag", "Source Address", "Regexp", "Action", "Notification", "Notes"},
       "Syslog Rule"},
      {"Snmp Trap Rule",
       false,
       "Snmp Trap Rules",
       255,
       {"Flag", "Source Address", "Action", "Notification", "Notes"},
       "Snmp Trap Rule"},
      {"Tool", true, "Tools", 206, {"Flag", "Name", "Device", "Notes"}, "Tool"},
      {"History Action", true, "History Actions", 1, {"Flag", "Time", "Action"}, nullptr},
      {"Probe", true, "Probes", 206, {"Flag", "Name", "Type", "Notes"}, "Probe"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    ref_ptr<IPanel> view = open(c.type);
    auto* list = dynamic_cast<ListPanel*>(view.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(std::string(list->getTitle().c_str()), c.title);
    EXPECT_EQ(list->featureFlags(), c.flags);
    EXPECT_EQ(ViewRegistry::instance()->isListed(c.type), c.listed);
    std::vector<std::string> got = columnsOf(list);
    // The order column's title is the table's own; compare the rest.
    if (!got.empty() && c.columns[0] == "Order")
      got[0] = "Order";
    EXPECT_EQ(got, c.columns);
    // A null window leaves the registration unchecked: history actions are expected to have no
    // columns or flags for editing, and no settings window is asked for.
    if (c.window) {
      EXPECT_TRUE(findSettingsWindow(c.window));
    }
    // The probe list's size hint is a width of 250.
    EXPECT_EQ(list->table()->preferredWidth(), std::string(c.type) == "Probe" ? 250 : 0);
    // The frame lets go of this list before the next one is opened in it.
    frame_->setCenter(nullptr);
  }
  ref_ptr<IPanel> history = open("History Action");
  EXPECT_TRUE(dynamic_cast<HistoryActionListView*>(history.get()));
  Toolbar* bar = static_cast<ListPanel*>(history.get())->objectTable()->toolbar();
  // A button counts as absent both when the toolbar has no item with this id and when the item
  // exists but takes up no space.
  for (int id = 100; id <= 109; ++id)
    EXPECT_TRUE(!bar->getItem(id) || bar->itemRect(id).isEmpty()) << "no button " << id;
}

// The version radio switches the cards; version 3 shows the user name (the community field) and
// the security card; an unknown version shows no card and is stored as loaded.
TEST_F(ConfigViewsTest, SnmpProfileCardsFollowVersionAndSecurity) {
  AMirror* profiles = freshMirror<SnmpProfile>();
  ASSERT_TRUE(profiles);
  // These rows frame the card whatever the version is. The expected list is head, card and tail in
  // that order, so version 3 with security 1 has 2 + 5 + 2 = 9 rows.
  std::vector<std::string> const head = {"Name", "Version"};
  std::vector<std::string> const tail = {"Tries", "Try Timeout"};
  // Security 9 and version 7 are values without a card of their own. The unknown security still
  // shows the card of version 3 up to the security choice, while the unknown version leaves just
  // head and tail.
  struct Case {
    uint32_t version;
    uint32_t security;
    std::vector<std::string> card;
  } const cases[] = {
      {0, 0, {"Port", "Community"}},
      {1, 0, {"Port", "Community"}},
      {3, 0, {"Port", "User Name", "Security"}},
      {3, 1, {"Port", "User Name", "Security", "Auth Method", "Auth Password"}},
      {3,
       2,
       {"Port", "User Name", "Security", "Auth Method", "Auth Password", "Crypt Method", "Crypt Password"}},
      {3, 9, {"Port", "User Name", "Security"}},
      {0xFFFFFFFF, 0, {}},
      {7, 0, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.security));
    ref_ptr<SnmpProfile> profile = new SnmpProfile;
    profile->setName("lab");
    profile->version = c.version;
    profile->v3Security = c.security;
    profile->community = "opsuser";
    ref_ptr<ObjectArray> objects = new ObjectArray(profile.get());
    ref_ptr<SnmpProfileSettingsDialog> dialog =
        show(new SnmpProfileSettingsDialog(nullptr, p.session, profiles, objects), "Snmp Profile");
    std::vector<std::string> want = head;
    want.insert(want.end(), c.card.begin(), c.card.end());
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(rowNames(dialog), want);
    // Nothing was typed, so applying must give back the loaded numbers, even those that no radio
    // button stands for.
    ASSERT_TRUE(dialog->form()->apply(true));
    auto* edited = static_cast<SnmpProfile*>(dialog->editObject());
    EXPECT_EQ(edited->version, c.version) << "stored as loaded";
    EXPECT_EQ(edited->v3Security, c.security);
    dialog->close();
  }

  // A version-3 profile's user name is the community once the version goes back to 2c, as typed;
  // "none" (-1) can be chosen and stored.
  ref_ptr<SnmpProfile> v3 = new SnmpProfile;
  v3->setName("v3");
  v3->version = 3;
  v3->community = "opsuser";
  ref_ptr<ObjectArray> objects = new ObjectArray(v3.get());
  ref_ptr<SnmpProfileSettingsDialog> dialog =
      show(new SnmpProfileSettingsDialog(nullptr, p.session, profiles, objects), "Snmp Profile");
  ASSERT_TRUE(formtyping::typeIntoRow(dialog->form(), "User Name", "newuser"));
  // The switch comes before anything is applied, so the typed name has to pass from one card to
  // the other inside the form.
  clickRadio(dialog, 1);
  std::vector<std::string> names = rowNames(dialog);
  // Name, Version, Port, Community, Tries and Try Timeout; the count must be right before index 3
  // is read as the community.
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[3], "Community");
  // The text is read from the edit window itself, which shows what the user would see before the
  // form is applied.
  HWND edit = formtyping::editOf(formtyping::shownRows(dialog->form())[3].control);
  ASSERT_TRUE(edit);
  EXPECT_EQ(windowFromHandle(edit)->getText(), "newuser") << "the user name typed on the version 3 card";
  ASSERT_TRUE(dialog->form()->apply(true));
  EXPECT_EQ(static_cast<SnmpProfile*>(dialog->editObject())->version, 1u);
  EXPECT_EQ(static_cast<SnmpProfile*>(dialog->editObject())->community, "newuser");
  // The "none" choice has the id -1, which is 0xFFFFFFFF in the unsigned 32-bit field.
  clickRadio(dialog, 0xFFFFFFFF);
  ASSERT_TRUE(dialog->form()->apply(true));
  EXPECT_EQ(static_cast<SnmpProfile*>(dialog->editObject())->version, 0xFFFFFFFFu);
  dialog->close();
}

// Typed texts against the ranges: refused ones keep the form from storing anything; plain number
// fields clamp while typing (above the maximum, or below a one-digit minimum).
TEST_F(ConfigViewsTest, RangesAreTypedStoredOrRefused) {
  AMirror* probes = freshMirror<Probe>();
  AMirror* profiles = freshMirror<SnmpProfile>();
  ASSERT_TRUE(probes && profiles);
  struct Case {
    bool probe;  // else an SNMP profile of version 2c
    char const* row;
    char const* text;
    bool accepted;
    // Read just for accepted texts; a refused case carries a 0 that is not compared.
    uint32_t stored;
  } const cases[] = {
      {true, "Packet Size", "27", false, 0},
      {true, "Packet Size", "28", true, 28},
      {true, "Packet Size", "65535", true, 65535},
      {true, "Packet Size", "65536", false, 0},
      {true, "TTL", "0", true, 0},
      {true, "TTL", "255", true, 255},
      {true, "TTL", "256", true, 255},
      {true, "Retry Interval", "9", false, 0},
      {true, "Retry Interval", "10", true, 10},
      {true, "Retry Count", "0", false, 0},
      {true, "Retry Count", "100", true, 100},
      {false, "Port", "0", true, 1},
      {false, "Port", "65535", true, 65535},
      {false, "Tries", "101", false, 0},
      {false, "Try Timeout", "9", false, 0},
      {false, "Try Timeout", "10000", true, 10000},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.row) + "=" + c.text);
    // Held as the common base class, so that the typing and the checks below serve both kinds of
    // dialog.
    ref_ptr<ObjectWindow> dialog;
    if (c.probe) {
      ref_ptr<Probe> probe = new Probe;
      probe->setName("echo");
      // Type 1 is the one whose card has the packet size, TTL and retry rows; with another type
      // there would be no row to type into.
      probe->typeID = 1;
      ref_ptr<ObjectArray> objects = new ObjectArray(probe.get());
      dialog = show(new ProbeSettingsDialog(nullptr, p.session, probes, objects), "Probe").get();
    } else {
      ref_ptr<SnmpProfile> profile = new SnmpProfile;
      profile->setName("lab");
      // The version has to be one with a card, or the "Port" row would not be there.
      profile->version = 1;
      ref_ptr<ObjectArray> objects = new ObjectArray(profile.get());
      dialog =
          show(new SnmpProfileSettingsDialog(nullptr, p.session, profiles, objects), "Snmp Profile").get();
    }
    ASSERT_TRUE(formtyping::typeIntoRow(dialog->form(), c.row, c.text));
    EXPECT_EQ(dialog->form()->apply(true), c.accepted);
    if (c.accepted) {
      BaseObject* o = dialog->editObject();
      ObjectProperty* field = nullptr;
      // Translates the row's label into the name of the stored field; a label that matches none of
      // the comparisons is taken for "Try Timeout". A new row in the table needs its branch here.
      char const* name = std::string(c.row) == "Packet Size"      ? "icmpSize"
                         : std::string(c.row) == "TTL"            ? "icmpTtl"
                         : std::string(c.row) == "Retry Interval" ? "icmpRetryInterval"
                         : std::string(c.row) == "Retry Count"    ? "icmpRetryCount"
                         : std::string(c.row) == "Port"           ? "port"
                         : std::string(c.row) == "Tries"          ? "tryCount"
                                                                  : "tryTimeout";
      field = o->getIface()->find(name);
      ASSERT_TRUE(field);
      // The field is read through the object's property list as a raw pointer, so each field named
      // above has to be a uint32_t.
      EXPECT_EQ(*static_cast<uint32_t*>(field->access(o)), c.stored);
    }
    dialog->close();
  }
}

// The type picks the card, and within type 5 the value type picks the last rows. Types 0 and 42
// have no card, and value type 99 has neither a comparison nor a value row.
TEST_F(ConfigViewsTest, ProbeCardsFollowTheTypeAndTheValueType) {
  AMirror* probes = freshMirror<Probe>();
  ASSERT_TRUE(probes);
  std::vector<std::string> const head = {"Name", "Type", "Agent"};
  struct Case {
    uint32_t type;
    // Matters for type 5 alone; the other cases leave it 0.
    uint32_t oidType;
    std::vector<std::string> card;
  } const cases[] = {
      {1, 0, {"", "Packet Size", "TTL", "Retry Count", "Retry Interval"}},
      {2, 0, {"", "Probability"}},
      {3, 0, {"", "Port", "Send", "Receive", "Send", "Receive", "Send", "Receive"}},
      {4, 0, {"", "Port", "DNS name", "Allowed Addresses"}},
      {5, 2, {"", "Snmp Profile", "Oid", "Oid Type", "Compare Method", "Integer Value"}},
      {5, 4, {"", "Snmp Profile", "Oid", "Oid Type", "Compare Method", "String Value"}},
      {5, 67, {"", "Snmp Profile", "Oid", "Oid Type", "Compare Method", "Timeticks Value"}},
      {5, 70, {"", "Snmp Profile", "Oid", "Oid Type", "Compare Method", "Counter64"}},
      {5, 99, {"", "Snmp Profile", "Oid", "Oid Type"}},
      {6, 0, {"", "Port", "Send", "Receive", "Send", "Receive", "Send", "Receive"}},
      {7, 0, {"", "Type", "Probes To Use"}},
      {8, 0, {"", "", "Available", "", "Error", "", "Value", "Unit"}},
      {0, 0, {}},
      {42, 0, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.oidType));
    ref_ptr<Probe> probe = new Probe;
    probe->setName("p");
    probe->typeID = c.type;
    probe->snmpOidType = c.oidType;
    // Given to each probe, although just the card of type 7 shows a choice of probes.
    probe->logicProbeIDs = vector<uint32_t>{1020};
    // A value no card of this type shows, out of the ICMP card's range: kept as it was.
    probe->icmpSize = c.type == 1 ? 56 : 7;
    ref_ptr<ObjectArray> objects = new ObjectArray(probe.get());
    ref_ptr<ProbeSettingsDialog> dialog =
        show(new ProbeSettingsDialog(nullptr, p.session, probes, objects), "Probe");
    std::vector<std::string> want = head;
    want.insert(want.end(), c.card.begin(), c.card.end());
    std::vector<std::string> got = rowNames(dialog);
    // Note rows and multi-line rows have no label of their own.
    EXPECT_EQ(got, want);
    // A failed apply prints the form's own error text, which tells which row refused its value.
    ASSERT_TRUE(dialog->form()->apply(true)) << dialog->form()->errorText().c_str();
    auto* edited = static_cast<Probe*>(dialog->editObject());
    EXPECT_EQ(edited->typeID, c.type) << "stored as loaded";
    EXPECT_EQ(edited->snmpOidType, c.oidType);
    // The 7 is below the 28 that the packet size row demands. That apply succeeded with it shows
    // that rows of hidden cards are neither checked nor written; type 1 shows the row and so gets
    // a valid 56.
    EXPECT_EQ(edited->icmpSize, c.type == 1 ? 56u : 7u);
    dialog->close();
  }
}

// The list of comparisons offered depends on the value type alone: types compared as text get
// equality and regular expressions, the others get equality and ordering.
TEST_F(ConfigViewsTest, ComparisonsFollowTheValueType) {
  auto ids = [](IEnum* e) {
    std::vector<uint32_t> out;
    for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
      out.push_back(o->getId());
    return out;
  };
  // Ids 1 and 2 are common to both lists. Text adds 7 and 8, the regular expression matches named
  // at the end of this test, and numbers add 3 to 6.
  std::vector<uint32_t> const textual = {1, 2, 7, 8};
  std::vector<uint32_t> const numeric = {1, 2, 3, 4, 5, 6};
  struct Case {
    uint32_t type;
    bool textual;
  } const cases[] = {{2, false},  {4, true},   {6, true},  {64, false}, {65, false},
                     {66, false}, {67, false}, {68, true}, {70, false}, {71, false}};
  for (Case const& c : cases)
    EXPECT_EQ(ids(probeComparisons(c.type)), c.textual ? textual : numeric) << c.type;
  IEnum* textualNames = probeComparisons(4);
  EXPECT_EQ(textualNames->entryName(textualNames->find(7)), "match regexp");
  EXPECT_EQ(textualNames->entryName(textualNames->find(8)), "not match regexp");
}

// A rule condition's cell: empty without presence, "!" before the value when negated. Missing
// notifications and unknown actions leave their cells empty.
TEST_F(ConfigViewsTest, RuleCellsShowPresenceAndNegation) {
  ref_ptr<IPanel> view = open("Syslog Rule");
  auto* list = dynamic_cast<SyslogRuleListView*>(view.get());
  ASSERT_TRUE(list);
  // The expected text is made by the same kind of convertor as an address cell needs, so the test
  // does not depend on how a range is written.
  ref_ptr<IConvertor> ranges = newAddressRangeConvertor(true, true);
  AddressRange range{0x0100000A, 0xFE00000A};
  std::string const rangeText = ranges->toString(&range).c_str();
  // An empty text would make a cell that shows nothing look right in the case where the source is
  // present.
  ASSERT_FALSE(rangeText.empty());
  // The second case is the telling one: negation without presence must still give an empty cell,
  // not a lone "!".
  struct Case {
    bool srcSet, srcNot, regexpSet, regexpNot;
    std::string source, regexp;
  } const cases[] = {
      {false, false, false, false, "", ""},
      {false, true, false, true, "", ""},
      {true, false, true, false, rangeText, "link down"},
      {true, true, true, true, "!" + rangeText, "!link down"},
  };
  for (Case const& c : cases) {
    ref_ptr<SyslogRule> rule = new SyslogRule;
    // Range and regexp are filled in for each case and just the flags differ, so an empty cell is
    // the work of the flag and not of a missing value.
    rule->src = range;
    rule->regexp = "link down";
    rule->srcSet = c.srcSet;
    rule->srcNot = c.srcNot;
    rule->regexpSet = c.regexpSet;
    rule->regexpNot = c.regexpNot;
    // An id for which no notification exists, and below it an action outside the known ones; both
    // cells must stay empty instead of showing the number.
    rule->notifyID = 987654;
    rule->action = 9;
    EXPECT_EQ(std::string(column(list, "Source Address")->value->text(rule).c_str()), c.source);
    EXPECT_EQ(std::string(column(list, "Regexp")->value->text(rule).c_str()), c.regexp);
    EXPECT_EQ(column(list, "Notification")->value->text(rule), "");
    EXPECT_EQ(column(list, "Action")->value->text(rule), "");
  }
  // The sample rule on the server: negated range and regexp, action "passthrough".
  AMirror* rules = list->collection();
  // The sample is taken from the mirror, so at least one rule must have arrived before
  // next(nullptr) is asked for the first.
  ASSERT_TRUE(testing_transport::runUntil([rules] { return rules->isFresh() && rules->count() > 0; }));
  BaseObject* sample = rules->next(nullptr);
  AddressRange sampleRange{0x0100000A, 0xFE00000A};
  EXPECT_EQ(column(list, "Source Address")->value->text(sample), "!" + ranges->toString(&sampleRange));
  EXPECT_EQ(column(list, "Action")->value->text(sample), "passthrough");
}

// For each action one syslog rule and one trap rule go through their dialogs. Actions 0 and 1
// bring the notification row; 2 and the unknown 9 do not, and both must come back from the form
// unchanged.
TEST_F(ConfigViewsTest, RuleDialogsShowOptionalConditionsAndActionCards) {
  AMirror* syslog = freshMirror<SyslogRule>();
  AMirror* traps = freshMirror<SnmpTrapRule>();
  ASSERT_TRUE(syslog && traps);
  struct Case {
    uint32_t action;
    bool notification;
  } const cases[] = {{0, true}, {1, true}, {2, false}, {9, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.action);
    ref_ptr<SyslogRule> rule = new SyslogRule;
    rule->action = c.action;
    ref_ptr<ObjectArray> objects = new ObjectArray(rule.get());
    ref_ptr<SyslogRuleSettingsDialog> dialog =
        show(new SyslogRuleSettingsDialog(nullptr, p.session, syslog, objects), "Syslog Rule");
    std::vector<std::string> names = rowNames(dialog);
    std::vector<std::string> want = {"Source Address", "Regexp", "Action"};
    if (c.notification)
      want.push_back("Notification");
    EXPECT_EQ(names, want);
    ASSERT_TRUE(dialog->form()->apply(true));
    auto* edited = static_cast<SyslogRule*>(dialog->editObject());
    EXPECT_EQ(edited->action, c.action);
    // The row of an optional condition is shown even when the condition is absent, so applying the
    // form could easily switch it on; the flags prove it does not.
    EXPECT_FALSE(edited->srcSet) << "an absent source stays absent";
    EXPECT_FALSE(edited->regexpSet);
    dialog->close();

    ref_ptr<SnmpTrapRule> trap = new SnmpTrapRule;
    trap->action = c.action;
    trap->trapIDs.push_back(4);
    ref_ptr<ObjectArray> trapObjects = new ObjectArray(trap.get());
    ref_ptr<SnmpTrapRuleSettingsDialog> trapDialog =
        show(new SnmpTrapRuleSettingsDialog(nullptr, p.session, traps, trapObjects), "Snmp Trap Rule");
    // A trap rule has no regular expression, so the second entry is removed and the rest of the
    // syslog expectation is used again.
    want.erase(want.begin() + 1);
    EXPECT_EQ(rowNames(trapDialog), want);
    ASSERT_TRUE(trapDialog->form()->apply(true));
    EXPECT_EQ(static_cast<SnmpTrapRule*>(trapDialog->editObject())->action, c.action);
    trapDialog->close();
  }
}

TEST_F(ConfigViewsTest, ToolKindsGiveTheirPicturesAndBuiltinMark) {
  // An image of 0 means that the kind has no picture; this holds for kinds 2 and 11 and for
  // 0xFFFFFFFF.
  struct Case {
    uint32_t kind;
    uint32_t image;
  } const cases[] = {{0, 2071}, {1, 2072}, {2, 0},    {3, 2074},  {4, 2075}, {5, 2111},      {6, 2112},
                     {7, 2113}, {8, 2114}, {9, 2106}, {10, 2076}, {11, 0},   {0xFFFFFFFF, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(toolKindImage(c.kind), c.image);
    ref_ptr<ClientTool> tool = new ClientTool;
    tool->type = c.kind;
    // Both sides are reduced to "is there one", because the icon is a handle and the table holds
    // an image number; the two cannot be compared directly.
    EXPECT_EQ(tool->getSecondIcon() != 0, c.image != 0) << "the picture is drawn";
    if (c.image) {
      // Two calls must return the same handle; loading the picture at each call would give
      // different ones.
      EXPECT_EQ(tool->getSecondIcon(), tool->getSecondIcon()) << "loaded once";
    }
  }
  ref_ptr<ClientTool> tool = new ClientTool;
  vector<FlagLetter*> marks;
  tool->getFlagMarks(marks);
  EXPECT_TRUE(marks.empty());
  tool->builtin = true;
  // The marks are added to the caller's vector. It is still empty from the call before, so the
  // single built-in mark is all it may hold now.
  tool->getFlagMarks(marks);
  EXPECT_EQ(marks, vector<FlagLetter*>{getBuiltinFlag()});
}

// A new tool is always "execute"; a built-in one shows its type alone; "Device" is offered only
// while the first tool is for every device, with "all", the device types and the devices.
TEST_F(ConfigViewsTest, ToolDialogEditsExecuteToolsOnly) {
  AMirror* tools = p.session->getMirror<Tool>();
  ASSERT_TRUE(tools);
  // An id of noId marks a new tool, and a device of noId means every device. The second case is a
  // new tool tied to device 1100 and therefore has no "Device" row.
  struct Case {
    uint32_t id;
    uint32_t kind;
    uint32_t device;
    std::vector<std::string> rows;
    char const* shownType;
  } const cases[] = {
      {BaseObject::noId, 0, BaseObject::noId, {"Type", "Name", "Command", "Device"}, "execute"},
      {BaseObject::noId, 4, 1100, {"Type", "Name", "Command"}, "execute"},
      {77, 0, BaseObject::noId, {"Type"}, "ping"},
      {78, 4, BaseObject::noId, {"Type", "Name", "Command", "Device"}, "execute"},
      {79, 99, BaseObject::noId, {"Type"}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.id);
    ref_ptr<Tool> tool = new Tool;
    tool->setId(c.id);
    tool->setName("t");
    tool->type = c.kind;
    tool->deviceID = c.device;
    ref_ptr<ObjectArray> objects = new ObjectArray(tool.get());
    ref_ptr<ToolSettingsDialog> dialog =
        show(new ToolSettingsDialog(nullptr, p.session, tools, objects), "Tool");
    EXPECT_EQ(rowNames(dialog), c.rows);
    ASSERT_TRUE(dialog->form()->apply(true));
    // The number is turned back into its name through the enum of kinds. The unknown 99 has no
    // entry, so find gives null and the expected name is empty.
    uint32_t type = static_cast<Tool*>(dialog->editObject())->type;
    BaseObject* kind = toolKindEnum()->find(type);
    EXPECT_EQ(kind ? std::string(toolKindEnum()->entryName(kind).c_str()) : std::string(), c.shownType);
    // More than one row means that the tool can be edited, and then type 4, "execute", is stored
    // even if the new tool came in with 0. A dialog with the type alone keeps what was loaded,
    // such as 99.
    EXPECT_EQ(type, c.rows.size() > 1 ? 4u : c.kind);
    dialog->close();
  }
  ref_ptr<IEnum> choices = createToolDeviceChoices(p.session);
  BaseObject* first = choices->next(nullptr);
  ASSERT_TRUE(first);
  // The entry for "all" has the id noId, the same value that a tool for every device holds, so
  // choosing it needs no translation.
  EXPECT_EQ(first->getId(), BaseObject::noId);
  EXPECT_EQ(choices->entryName(first), "all");
  EXPECT_TRUE(choices->find(1010)) << "a device type";
  EXPECT_TRUE(choices->find(1100)) << "a device";
}

// Embedded in a device dialog the list shows that device's tools, and "Add" opens a tool preset
// to the device, which the dialog does not offer for change.
TEST_F(ConfigViewsTest, EmbeddedToolListPresetsItsDevice) {
  // The last argument makes the list an embedded one. Its columns lack "Device", which the free
  // list has, since all rows belong to one device.
  ref_ptr<ToolListView> list = new ToolListView(p.session, frame_, nullptr, true);
  EXPECT_EQ(columnsOf(list), (std::vector<std::string>{"Flag", "Name", "Notes"}));
  list->setDevice(1100);
  AMirror* tools = list->collection();
  ASSERT_TRUE(tools);
  ASSERT_TRUE(testing_transport::runUntil([tools] { return tools->isFresh() && tools->count() > 0; }));
  // A second tool for device 1101 gives the filter something to leave out; with tools of one
  // device alone, an unfiltered table would look the same.
  ASSERT_TRUE(p.peer->control(R"({"op": "add", "object": {"type": "Tool", "name": "elsewhere", "fields": )"
                              R"({"type": 4, "deviceID": 1101}}})"));
  // The foreign tool must have reached the mirror first; otherwise a single displayed row would
  // say nothing about the filter.
  ASSERT_TRUE(testing_transport::runUntil([tools] { return tools->count() > 1; }));
  platform::pumpUntilIdle();
  Table* table = list->table();
  // The table puts off its reload, so one still outstanding is carried out by hand before the rows
  // are counted.
  if (table->reloadNeeded())
    table->reload();
  ASSERT_EQ(table->displayedCount(), 1);
  auto* shown = dynamic_cast<Tool*>(table->displayedAt(0)->object.get());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->deviceID, 1100u);
  EXPECT_TRUE(dynamic_cast<ClientTool*>(shown)) << "the client's class, with marks and pictures";

  // The test sets no device and no type on this tool, so the 1100 and the 4 found below come from
  // createWindow and the dialog.
  ref_ptr<BaseObject> fresh = tools->createObject();
  ref_ptr<ObjectArray> objects = new ObjectArray(fresh.get());
  ref_ptr<IBase> window = list->createWindow(objects);
  auto* dialog = dynamic_cast<ToolSettingsDialog*>(window.get());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(static_cast<Tool*>(dialog->editObject())->deviceID, 1100u);
  EXPECT_EQ(static_cast<Tool*>(dialog->editObject())->type, 4u);
  // This dialog is not put on screen, so the rows are counted per view group of the form instead
  // of being read by name.
  std::vector<std::string> rows;
  for (ref_ptr<ViewGroup> const& g : dialog->form()->viewGroups())
    rows.push_back(std::to_string(g->views().size()));
  EXPECT_EQ(rows, (std::vector<std::string>{"3"})) << "Type, Name, Command: no Device";
  dialog->close();

  // The free list does not preset anything: the opener opens the type's window.
  ref_ptr<ToolListView> free = new ToolListView(p.session, frame_, nullptr, false);
  // Null tells the caller that the list has no window of its own to offer.
  EXPECT_FALSE(free->createWindow(objects));
}

// The probe's "Packet Size" typed in its dialog is what the server stores.
TEST_F(ConfigViewsTest, TypedPacketSizeReachesTheServer) {
  AMirror* probes = freshMirror<Probe>();
  ASSERT_TRUE(probes);
  ASSERT_TRUE(p.peer->control(R"({"op": "add", "object": {"type": "Probe", "id": 1090, "name": "echo", )"
                              R"("fields": {"typeID": 1}}})"));
  // The probe is added on the server and copied from the client's mirror, so it has to arrive
  // there before it can be edited.
  ASSERT_TRUE(testing_transport::runUntil([probes] { return probes->find(1090) != nullptr; }));
  ref_ptr<BaseObject> copy = probes->createObject();
  probes->copyObject(copy, probes->find(1090));
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  ref_ptr<ProbeSettingsDialog> dialog =
      show(new ProbeSettingsDialog(nullptr, p.session, probes, objects), "Probe");
  ASSERT_TRUE(formtyping::typeIntoRow(dialog->form(), "Packet Size", "1500"));
  dialog->onOk();
  // The change is followed all the way round: first the server's stored field, read as text, and
  // then the client's mirror, which must receive the new value as well.
  EXPECT_TRUE(testing_transport::runUntil([&] { return p.field(1090, "icmpSize") == "1500"; }))
      << p.field(1090, "icmpSize");
  EXPECT_TRUE(testing_transport::runUntil(
      [&] { return static_cast<Probe*>(probes->find(1090))->icmpSize == 1500u; }));
}

// SNMP secrets: the passwords are masked views; neither they nor the community reach a dump, the
// clipboard's XML (written directly and through "Copy"), the window title, the log or a CSV
// export (the community column writes "***").
TEST_F(ConfigViewsTest, SnmpSecretsStayOutOfEveryOutput) {
  AMirror* profiles = freshMirror<SnmpProfile>();
  ASSERT_TRUE(profiles);
  ASSERT_TRUE(p.peer->control(
      R"({"op": "add", "object": {"type": "Snmp Profile", "id": 1095, "name": "secure", "fields": )"
      R"({"version": 3, "community": "opsuser-c0mm", "v3Security": 2, "v3AuthPassword": "auth-S3cret", )"
      R"("v3CryptPassword": "crypt-S3cret"}}})"));
  ASSERT_TRUE(testing_transport::runUntil([profiles] { return profiles->find(1095) != nullptr; }));
  std::vector<std::string> const secrets = {"opsuser-c0mm", "auth-S3cret", "crypt-S3cret"};
  // Returns the first secret found, so a failed comparison with "" prints which one got out.
  auto leaks = [&](std::string const& text) {
    for (std::string const& s : secrets) {
      if (text.find(s) != std::string::npos)
        return s;
    }
    return std::string();
  };
  BaseObject* profile = profiles->find(1095);
  // Makes sure that the client does hold the password; if it had not been sent, the searches below
  // would succeed for the wrong reason.
  ASSERT_EQ(static_cast<SnmpProfile*>(profile)->v3AuthPassword, "auth-S3cret");

  // Dump and clipboard.
  ostringstream dump;
  printObject(dump, profile);
  EXPECT_EQ(leaks(dump.str().c_str()), "") << "dump";
  ostringstream xml;
  writeXml(profile->getIface(), profile, xml);
  EXPECT_EQ(leaks(xml.str().c_str()), "") << "clipboard";

  // The dialog: masked password views, a title without secrets, nothing logged.
  ref_ptr<BaseObject> copy = profiles->createObject();
  profiles->copyObject(copy, profile);
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  ref_ptr<SnmpProfileSettingsDialog> dialog =
      show(new SnmpProfileSettingsDialog(nullptr, p.session, profiles, objects), "Snmp Profile");
  int masked = 0;
  for (formtyping::ShownRow const& r : formtyping::shownRows(dialog->form())) {
    // With security 2 both password rows are on the card; rows with other names are passed over.
    if (r.name.find("Password") == std::string::npos)
      continue;
    HWND edit = formtyping::editOf(r.control);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD) << r.name;
    ++masked;
  }
  // The loop alone would also pass without any password row, so the number of masked ones is fixed
  // at two.
  EXPECT_EQ(masked, 2);
  EXPECT_EQ(leaks(dialog->topWindow()->getWindow()->getText().c_str()), "") << "title";
  // A new password gives Ok something to send, so the log is examined after a real change of a
  // secret.
  ASSERT_TRUE(formtyping::typeIntoRow(dialog->form(), "Auth Password", "auth-N3w"));
  dialog->onOk();
  EXPECT_TRUE(testing_transport::runUntil([&] { return p.field(1095, "v3AuthPassword") == "auth-N3w"; }));
  EXPECT_EQ(leaks(debugLogTail().c_str()), "") << "log";
  // The new password is not in the list of secrets and needs its own search.
  EXPECT_EQ(debugLogTail().find("auth-N3w"), string::npos) << "log";

  // CSV export of the list.
  ref_ptr<IPanel> view = open("Snmp Profile");
  auto* list = dynamic_cast<ListPanel*>(view.get());
  ASSERT_TRUE(list);
  ASSERT_TRUE(testing_transport::runUntil([list] { return list->collection()->isFresh(); }));
  platform::pumpUntilIdle();
  char dir[] = "/tmp/profilecsvXXXXXX";
  // mkdtemp writes the generated name over the six X characters, so dir has to be a writable array
  // and is used only after this call.
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/profiles.csv";
  list->objectTable()->writeCsv(string(path.c_str()));
  std::string csv;
  // If the file cannot be opened, csv stays empty and the search for "secure" below reports it.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      csv.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_NE(csv.find("secure"), std::string::npos) << csv;
  EXPECT_NE(csv.find("***"), std::string::npos) << csv;
  // Name, version, community and port of the sample profile in column order. The word "public"
  // here is the profile's name, while the community column holds the stars.
  EXPECT_NE(csv.find(",public,2c,***,161,"), std::string::npos)
      << "the sample's community is masked too: " << csv;
  EXPECT_EQ(leaks(csv), "") << csv;
  // The file goes first, because rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir);

  // "Copy" of the row: the server's copy of the object reaches the clipboard without secrets.
  getClipboard()->setText("nothing yet");
  // The row is selected by its id, and onCopy below works on the selection.
  list->table()->selectId(1095);
  platform::pumpUntilIdle();
  list->onCopy();
  // The copy needs an answer from the server, so the clipboard changes later. The text put there
  // before does not contain "secure", so finding that word means the new content has arrived.
  ASSERT_TRUE(
      testing_transport::runUntil([] { return getClipboard()->getText().find("secure") != string::npos; }));
  std::string copied = getClipboard()->getText().c_str();
  // An ordinary field must still be in the copied XML; leaving out the whole object would also
  // hide the secrets.
  EXPECT_NE(copied.find("<version>3</version>"), std::string::npos) << copied;
  EXPECT_EQ(leaks(copied), "") << copied;
}

// Ok on a window whose form nobody changed sends nothing: no view writes a value of its own,
// and no default the object did not hold goes to the server.
TEST_F(ConfigViewsTest, OkOnAnUnchangedWindowSendsNothing) {
  // The windows are made through the registered factories, so one loop can cover four object
  // types. The type name both finds the factory and labels the window in the manager.
  struct Case {
    char const* type;
    uint32_t id;
    AMirror* mirror;
  } const cases[] = {{"Snmp Profile", 1001, p.session->getMirror<SnmpProfile>()},
                     {"Snmp Profile", 1002, p.session->getMirror<SnmpProfile>()},
                     {"Probe", 1020, p.session->getMirror<Probe>()},
                     {"Probe", 1021, p.session->getMirror<Probe>()},
                     {"Link", 1400, p.session->getMirror<Link>()},
                     {"Link Type", 1030, p.session->getMirror<LinkType>()}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
    AMirror* mirror = c.mirror;
    ASSERT_TRUE(mirror);
    // Both conditions are polled together, because the object is copied right after this and find
    // must not return null then.
    ASSERT_TRUE(testing_transport::runUntil([&] { return mirror->isFresh() && mirror->find(c.id); }));
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, mirror->find(c.id));
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    SettingsWindowFactory const* factory = findSettingsWindow(c.type);
    ASSERT_TRUE(factory);
    ref_ptr<IBase> made = (*factory)(nullptr, p.session, mirror, objects);
    ref_ptr<ObjectWindow> dialog = dynamic_cast<ObjectWindow*>(made.get());
    ASSERT_TRUE(dialog);
    // Added only if the manager does not have a window for this object yet, so the object does not
    // get a second entry.
    if (!p.manager->find(c.type, c.id))
      p.manager->add(static_cast<IBase*>(dialog.get()), c.type, c.id, nullptr);
    platform::pumpUntilIdle();
    // Set after the window is built and its queued work is done, right before the click, so that
    // the edits read below are those caused by Ok.
    p.mark();
    dialog->toolbar()->click(ObjectWindow::OkItem);
    // An edit might still be on its way when the click returns; reading the list before things
    // settle could miss it.
    ASSERT_TRUE(p.settle());
    // Without this check a click that did nothing at all would also pass as "sends nothing".
    EXPECT_TRUE(dialog->isClosed());
    std::vector<clientpeer::Edit> sent = p.edits();
    EXPECT_TRUE(sent.empty()) << ::testing::PrintToString(sent);
  }
}

}  // namespace configviewstest
