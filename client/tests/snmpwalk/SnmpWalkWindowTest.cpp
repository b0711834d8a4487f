// The result walker and the walk window against the test server with the MIB fixture: tree rows
// along the MIB (scalars, table cells, unknown parts), tables passed, batches, the row menu and
// the objects it creates, a walk through the window, the device walker and the tool launcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Debug.h"
#include "client/field/FieldImages.h"
#include "client/mib/OidField.h"
#include "client/object/ObjectTable.h"
#include "client/snmpwalk/SnmpDeviceWalker.h"
#include "client/snmpwalk/SnmpTableWindow.h"
#include "client/snmpwalk/SnmpWalkType.h"
#include "client/snmpwalk/SnmpWalkWindow.h"
#include "client/tests/views/FormRowTyping.h"
#include "common/convert/text/AddressText.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Device.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/Bitmap.h"
#include "gui/layout/FormPane.h"
#include "platform/headless/Headless.h"
#include "runtime/StringBuf.h"
#include "tools/ToolsTesting.h"

namespace snmpwalkwindowtest {

using testing_transport::runUntil;

char const dump[] =
    ".1.3.6.1.2.1.1.1.0 = STRING: \"Test host\"\n"
    ".1.3.6.1.2.1.1.5.0 = STRING: \"edge\"\n"
    ".1.3.6.1.2.1.2.2.1.1.1 = INTEGER: 1\n"
    ".1.3.6.1.2.1.2.2.1.1.2 = INTEGER: 2\n"
    ".1.3.6.1.2.1.2.2.1.2.1 = STRING: \"lo\"\n"
    ".1.3.6.1.2.1.2.2.1.2.2 = STRING: \"eth0\"\n"
    ".1.3.6.1.2.1.2.2.1.10.1 = Counter32: 77\n"
    ".1.3.6.1.2.1.4.20.1.1.10.0.0.1 = IpAddress: 10.0.0.1\n"
    ".1.3.6.1.2.1.31.1.1.1.6.1 = Counter64: 12345678901\n"
    ".1.3.6.1.4.1.99999.1.0 = INTEGER: 5\n";

std::string jsonText(char const* text) {
  std::string out;
  for (char const* c = text; *c; ++c) {
    if (*c == '\n')
      out += "\\n";
    else if (*c == '"' || *c == '\\')
      out += std::string("\\") + *c;
    else
      out += *c;
  }
  return out;
}

uint32_t address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

std::string text(string const& s) {
  return std::string(s.c_str(), s.size());
}

// Exposes the batching hooks.
class BatchWalker final : public SnmpResultWalker {
 public:
  explicit BatchWalker(Session* s) : SnmpResultWalker(s) {}
  using SnmpResultWalker::onFinished;
  using SnmpResultWalker::onResult;
};

ob::message binding(char const* oid, uint32_t tag, uint32_t number) {
  ob::message b;
  b.set<ob::U32Array>(SNMP_BINDING_OID, Oid(oid).parts);
  b.set<ob::U32>(SNMP_BINDING_TAG, tag);
  b.set<ob::U32>(3, number);
  return b;
}

ob::message textBinding(char const* oid, char const* value) {
  ob::message b;
  b.set<ob::U32Array>(SNMP_BINDING_OID, Oid(oid).parts);
  b.set<ob::U32>(SNMP_BINDING_TAG, 4);
  b.set<ob::String>(5, value);
  return b;
}

class SnmpWalkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.peer.emplace(
        std::vector<std::string>{"--mib", ZORV_SOURCE_DIR "/tools/testpeer/data/mib-fixture.json"});
    ASSERT_TRUE(client_.startTools());
    mib_ = client_.session->getMirror<MibNode>();
    AMirror* profiles = client_.session->getMirror<SnmpProfile>();
    AMirror* modules = client_.session->getMirror<MibModule>();
    ASSERT_TRUE(mib_ && profiles && modules &&
                runUntil([&] { return mib_->isFresh() && profiles->isFresh() && modules->isFresh(); }));
    std::string req =
        std::string("{\"op\": \"snmp_walk\", \"address\": \"10.0.0.1\", \"community\": \"public\", ") +
        "\"text\": \"" + jsonText(dump) + "\"}";
    ASSERT_NE(client_.peer->controlAnswer(req).find("\"bindings\": 10"), std::string::npos);
  }
  // The tree rows as "<parent name>/<name>", in id order.
  static std::vector<std::string> tree(SnmpResultWalker* w) {
    std::vector<std::string> out;
    LocalEnum<SnmpWalkResult>* rows = w->treeRows();
    for (BaseObject* o = rows->next(nullptr); o; o = rows->next(o)) {
      auto* r = static_cast<SnmpWalkResult*>(o);
      BaseObject* parent = r->parentId == BaseObject::noId ? nullptr : rows->find(r->parentId);
      out.push_back((parent ? text(parent->name()) : std::string("-")) + "/" + text(r->name()));
    }
    return out;
  }
  toolstesting::ToolPeer client_;
  AMirror* mib_ = nullptr;
};

TEST_F(SnmpWalkWindowTest, TreeRowsAlongTheMib) {
  struct Case {
    char const* what;
    std::vector<ob::message> bindings;
    std::vector<std::string> tree;
    std::vector<std::string> tables;
  };
  std::vector<std::string> const top = {"-/iso",        "iso/org",       "org/dod",
                                        "dod/internet", "internet/mgmt", "mgmt/mib-2"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> out = top;
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };
  std::vector<Case> const cases = {
      // A scalar's .0 is the leaf's own value row.
      {"scalars",
       {textBinding("1.3.6.1.2.1.1.1.0", "host"), textBinding("1.3.6.1.2.1.1.5.0", "edge")},
       with({"mib-2/system", "system/sysDescr=host", "system/sysName=edge"}),
       {}},
      // A table cell gives the entry, the column and a value row named by the index.
      {"table cells",
       {textBinding("1.3.6.1.2.1.2.2.1.2.3", "eth1"), textBinding("1.3.6.1.2.1.2.2.1.2.4", "eth2")},
       with({"mib-2/interfaces", "interfaces/ifTable", "ifTable/ifEntry", "ifEntry/ifDescr", "ifDescr/3=eth1",
             "ifDescr/4=eth2"}),
       {"if"}},
      // Parts the MIB does not know make one value row named by them.
      {"unknown parts",
       {binding("1.3.6.1.4.1.99999.1.0", 2, 5)},
       {"-/iso", "iso/org", "org/dod", "dod/internet", "internet/4.1.99999.1.0=5"},
       {}},
      {"unknown root", {binding("7.1", 2, 9)}, {"-/7.1=9"}, {}},
      {"no oid", {ob::message()}, {}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<BatchWalker> w = new BatchWalker(client_.session);
    for (ob::message const& b : c.bindings)
      w->addResult(b);
    EXPECT_EQ(tree(w), c.tree);
    EXPECT_EQ(w->listRows()->count(), c.bindings.size());
    std::vector<std::string> tables;
    for (BaseObject* o = w->tables()->next(nullptr); o; o = w->tables()->next(o))
      tables.push_back(text(o->name()));
    EXPECT_EQ(tables, c.tables);
  }
  // The table's description is its parent's; list rows carry the deepest known node's modules.
  ref_ptr<BatchWalker> w = new BatchWalker(client_.session);
  w->addResult(textBinding("1.3.6.1.2.1.2.2.1.2.3", "eth1"));
  auto* info = static_cast<SnmpTableInfo*>(w->tables()->next(nullptr));
  ASSERT_TRUE(info);
  EXPECT_EQ(text(info->description), "A list of interface entries.");
  EXPECT_EQ(text(mib_->find(info->entryId)->name()), "ifEntry");
  auto* listRow = static_cast<SnmpWalkResult*>(w->listRows()->next(nullptr));
  ASSERT_TRUE(listRow);
  ASSERT_EQ(listRow->moduleIds.size(), 1u);
  EXPECT_EQ(text(client_.session->getMirror<MibModule>()->getName(listRow->moduleIds[0])), "IF-MIB");
  EXPECT_EQ(text(listRow->valueText), "eth1");
  // Icons: a leaf, a no-access inner node; none for value rows.
  auto* ifEntry = static_cast<SnmpWalkResult*>(w->treeRows()->find(9));
  ASSERT_TRUE(ifEntry && ifEntry->node);
  EXPECT_EQ(ifEntry->imageId(), SnmpWalkResult::noAccessImage);
  auto* value = static_cast<SnmpWalkResult*>(w->treeRows()->find(11));
  ASSERT_TRUE(value && value->valueRow);
  EXPECT_EQ(value->imageId(), 0u);
  // The second image is the same picture as a menu bitmap.
  Bitmap* menu = fieldMenuBitmap(SnmpWalkResult::noAccessImage);
  ASSERT_TRUE(menu);
  EXPECT_EQ(ifEntry->getSecondIcon(), uintptr_t(menu->getHandle()));
  EXPECT_NE(ifEntry->getSecondIcon(), ifEntry->getIcon());
  EXPECT_EQ(value->getSecondIcon(), 0u);
}

TEST_F(SnmpWalkWindowTest, ValueTooltipIsTheDevicesAndTimeoutIsInMs) {
  AMirror* devices = client_.session->getMirror<Device>();
  ASSERT_TRUE(devices && runUntil([&] { return devices->isFresh(); }));
  Device* onMap = nullptr;
  for (BaseObject* o = devices->next(nullptr); o && !onMap; o = devices->next(o)) {
    auto* d = static_cast<Device*>(o);
    if (!d->netMapElementIDs.empty() && !d->addresses.empty())
      onMap = d;
  }
  ASSERT_TRUE(onMap);
  // A value that is a known device's address shows that device's tooltip (with its chart).
  string known = formatIpv4Address(onMap->addresses[0]);
  IWindow* window = snmpValueTooltip(nullptr, &known, client_.session);
  ASSERT_TRUE(window) << text(known);
  EXPECT_GE(window->getPreferredSize(-1, -1).y, 300);
  window->destroy();
  window->release();
  platform::pumpUntilIdle();
  // Any other value leaves the cell its text tooltip.
  for (char const* other : {"", "0.0.0.0", "10.250.250.250", "not an address", "10.1.2.300", "7"}) {
    string value = other;
    EXPECT_FALSE(snmpValueTooltip(nullptr, &value, client_.session)) << other;
  }
  EXPECT_FALSE(snmpValueTooltip(nullptr, &known, nullptr)) << "no session";

  // The timeout is in milliseconds: its row carries the unit after the field.
  uint32_t gw = address(10, 0, 0, 1);
  openSnmpWalk(client_.session, gw, BaseObject::noId);
  auto* walk = client_.window<SnmpWalkWindow>("snmpwalk", gw);
  ASSERT_TRUE(walk && walk->retryForm());
  FormPane* pane = walk->retryForm()->getFormPane();
  ASSERT_TRUE(pane);
  std::vector<std::string> rows;
  for (FormRow const& row : pane->rows()) {
    rows.push_back(formtyping::labelText(row.label) + "|" + formtyping::labelText(row.extra));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Timeout|ms", "Tries|"}));
  ASSERT_TRUE(runUntil([&] { return !walk->walking(); }));
}

TEST_F(SnmpWalkWindowTest, BindingsArriveInBatches) {
  ref_ptr<BatchWalker> w = new BatchWalker(client_.session);
  for (uint32_t i = 1; i < SnmpResultWalker::batchSize; ++i) {
    std::string oid = "1.3.6.1.2.1.2.2.1.1." + std::to_string(i);
    w->onResult(binding(oid.c_str(), 2, i));
  }
  EXPECT_EQ(w->listRows()->count(), 0u);
  w->onResult(binding("1.3.6.1.2.1.2.2.1.1.20", 2, 20));
  EXPECT_EQ(w->listRows()->count(), 20u);
  w->onResult(binding("1.3.6.1.2.1.2.2.1.1.21", 2, 21));
  EXPECT_EQ(w->listRows()->count(), 20u);
  w->onFinished();
  EXPECT_EQ(w->listRows()->count(), 21u);
  // The tree path kept the column: one ifIndex row for all 21 values.
  uint32_t columns = 0;
  for (BaseObject* o = w->treeRows()->next(nullptr); o; o = w->treeRows()->next(o))
    columns += o->name() == "ifIndex";
  EXPECT_EQ(columns, 1u);
}

TEST_F(SnmpWalkWindowTest, WindowWalksAndItsMenuMakesObjects) {
  uint32_t gw = address(10, 0, 0, 1);
  openSnmpWalk(client_.session, gw, BaseObject::noId);
  auto* window = client_.window<SnmpWalkWindow>("snmpwalk", gw);
  ASSERT_TRUE(window);
  ASSERT_TRUE(runUntil([&] { return !window->walking(); }));
  EXPECT_EQ(text(window->statusText()), "end of mib");
  EXPECT_EQ(text(window->title()), "Snmp Walk 10.0.0.1");
  EXPECT_EQ(window->listRows()->count(), 10u);
  EXPECT_EQ(window->tables()->count(), 3u);
  // A second opening raises the same window.
  openSnmpWalk(client_.session, gw, BaseObject::noId);
  EXPECT_EQ(client_.window<SnmpWalkWindow>("snmpwalk", gw), window);

  struct Case {
    char const* oid;
    std::vector<unsigned> items;
    std::string code;
    std::string unit;
  };
  std::string const on = "\", 5, 5, \"10.0.0.1\", \"public\")";
  Case const cases[] = {
      {"1.3.6.1.2.1.2.2.1.10.1",
       {1, 2, 3, 4},
       "rate(diff32(oid_raw(\"1.3.6.1.2.1.2.2.1.10.1" + on + "))",
       "x/s"},
      {"1.3.6.1.2.1.31.1.1.1.6.1",
       {1, 2, 3, 4},
       "rate(diff64(oid_raw(\"1.3.6.1.2.1.31.1.1.1.6.1" + on + "))",
       "x/s"},
      {"1.3.6.1.2.1.1.5.0", {1, 2, 3, 4}, "oid_raw(\"1.3.6.1.2.1.1.5.0" + on, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.oid);
    SnmpWalkResult* row = nullptr;
    for (BaseObject* o = window->listRows()->next(nullptr); o; o = window->listRows()->next(o)) {
      if (static_cast<SnmpWalkResult*>(o)->oid.toString() == c.oid)
        row = static_cast<SnmpWalkResult*>(o);
    }
    ASSERT_TRUE(row);
    vector<unsigned> items = window->menuItems(row);
    EXPECT_EQ(std::vector<unsigned>(items.begin(), items.end()), c.items);
    ref_ptr<DataSource> source = window->makeDataSource(row);
    EXPECT_EQ(text(source->functionCode), c.code);
    EXPECT_EQ(text(source->unit), c.unit);
    EXPECT_EQ(text(source->name()), std::string("oid ") + c.oid + " on 10.0.0.1");
  }
  // The probe holds the row's value in the field of its kind.
  SnmpWalkResult* counter = nullptr;
  SnmpWalkResult* name = nullptr;
  for (BaseObject* o = window->listRows()->next(nullptr); o; o = window->listRows()->next(o)) {
    auto* r = static_cast<SnmpWalkResult*>(o);
    if (r->oid.toString() == "1.3.6.1.2.1.2.2.1.10.1")
      counter = r;
    if (r->oid.toString() == "1.3.6.1.2.1.1.5.0")
      name = r;
  }
  ASSERT_TRUE(counter && name);
  ref_ptr<Probe> probe = window->makeProbe(counter);
  EXPECT_EQ(probe->typeID, 5u);
  EXPECT_EQ(probe->snmpCompareMethod, 1u);
  EXPECT_EQ(probe->snmpOidType, 65u);
  EXPECT_EQ(probe->snmpValueNumber, 77u);
  EXPECT_EQ(text(probe->snmpOid.toString()), "1.3.6.1.2.1.2.2.1.10.1");
  EXPECT_EQ(text(window->makeProbe(name)->snmpValueString), "edge");
  // Inner tree rows offer only "Copy Oid".
  auto* inner = static_cast<SnmpWalkResult*>(window->treeRows()->next(nullptr));
  ASSERT_TRUE(inner && !inner->valueRow);
  EXPECT_EQ(window->menuItems(inner).size(), 1u);
  // "Copy Oid" and "Copy Value" put the texts on the clipboard.
  window->runItem(counter, SnmpWalkWindow::copyOidItem);
  EXPECT_EQ(text(getClipboard()->getText()), "1.3.6.1.2.1.2.2.1.10.1");
  window->runItem(name, SnmpWalkWindow::copyValueItem);
  EXPECT_EQ(text(getClipboard()->getText()), "edge");
  // A table of the "Table" tab opens the table window on the walked agent.
  auto* info = static_cast<SnmpTableInfo*>(window->tables()->next(nullptr));
  ASSERT_TRUE(info);
  openSnmpTable(client_.session, gw, window->profileId, window->agentId, info->entryId);
  std::string tableName = std::string("snmptable ") + text(mib_->find(info->entryId)->name());
  EXPECT_TRUE(client_.manager->find(string(tableName.c_str()), gw));
}

// The toolbar's state is its default item: "Start" does not look pressed while idle, Enter in the
// form (the default item) starts the walk and, while walking, stops it. The "Table" tab's
// description is one line, and a profile name with quotes and backslashes stays inside its
// string in a data source's code.
TEST_F(SnmpWalkWindowTest, DefaultItemOneLineDescriptionAndQuotedProfile) {
  uint32_t gw = address(10, 0, 0, 1);
  ref_ptr<SnmpWalkWindow> window = new SnmpWalkWindow(client_.session, 0, BaseObject::noId);
  Toolbar* bar = window->stateToolbar;
  ASSERT_TRUE(bar);
  EXPECT_FALSE(window->walking());
  for (int item : {SnmpWalkWindow::startItem, SnmpWalkWindow::stopItem})
    EXPECT_FALSE(bar->getItem(item)->checked) << item;
  window->address = gw;
  window->targetForm()->load();
  ASSERT_TRUE(client_.peer->control("{\"op\": \"hold\", \"path\": [34]}"));
  bar->pressDefault();
  EXPECT_TRUE(window->walking()) << "Enter did not start the walk";
  bar->pressDefault();
  EXPECT_FALSE(window->walking()) << "Enter while walking did not stop it";
  EXPECT_EQ(text(window->statusText()), "stopped");
  ASSERT_TRUE(client_.peer->control("{\"op\": \"release\"}"));
  bar->pressDefault();
  ASSERT_TRUE(runUntil([&] { return !window->walking(); }));
  EXPECT_EQ(text(window->statusText()), "end of mib");
  // The "Description" cell: the table's description as one line.
  ObjectTableColumn* description = nullptr;
  LocalEnum<ObjectTableColumn>* columns = window->tablesTable()->columns();
  for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
    if (c->name() == "Description")
      description = static_cast<ObjectTableColumn*>(c);
  }
  ASSERT_TRUE(description);
  auto* info = static_cast<SnmpTableInfo*>(window->tables()->next(nullptr));
  ASSERT_TRUE(info);
  info->description = "A list of\r\ninterface\nentries.";
  EXPECT_EQ(text(description->value->text(info)), "A list of  interface entries.");
  // A profile named with a quote and a backslash.
  std::string answer = client_.peer->controlAnswer(
      "{\"op\": \"add\", \"object\": {\"type\": \"Snmp Profile\", \"name\": \"lab \\\"x\\\\y\\\"\"}}");
  size_t at = answer.find("\"id\": ");
  ASSERT_NE(at, std::string::npos) << answer;
  uint32_t profile = uint32_t(std::stoul(answer.substr(at + 6)));
  ASSERT_TRUE(runUntil([&] { return client_.session->getMirror<SnmpProfile>()->find(profile) != nullptr; }));
  EXPECT_EQ(text(client_.session->getMirror<SnmpProfile>()->find(profile)->name()), "lab \"x\\y\"");
  window->profileId = profile;
  auto* row = static_cast<SnmpWalkResult*>(window->listRows()->next(nullptr));
  ASSERT_TRUE(row);
  std::string code = text(window->makeDataSource(row)->functionCode);
  EXPECT_NE(code.find(", \"lab \\\"x\\\\y\\\"\")"), std::string::npos) << code;
  window->close();
}

// "specific oid" shows an OID the user can type (also without choosing it from the MIB), and
// its "Select Oid" button opens the chooser.
TEST_F(SnmpWalkWindowTest, SpecificOidIsTypedOrChosen) {
  uint32_t gw = address(10, 0, 0, 1);
  ref_ptr<SnmpWalkWindow> window = new SnmpWalkWindow(client_.session, 0, BaseObject::noId);
  window->top()->getWindow()->setRect(nullptr, Rect(0, 0, 700, 500), 0);
  window->top()->getWindow()->show(true);
  window->address = gw;
  window->walkType = snmpWalkSpecificOid;
  window->targetForm()->load();
  platform::pumpUntilIdle();
  ASSERT_TRUE(formtyping::typeIntoRow(window->targetForm(), "Oid", "1.3.6.1.2.1.1.5.0"))
      << "no Oid row to type into";
  window->stateToolbar->click(SnmpWalkWindow::startItem);
  ASSERT_TRUE(runUntil([&] { return !window->walking(); }));
  EXPECT_EQ(text(window->statusText()), "done");
  ASSERT_EQ(window->listRows()->count(), 1u);
  EXPECT_EQ(text(static_cast<SnmpWalkResult*>(window->listRows()->next(nullptr))->oid.toString()),
            "1.3.6.1.2.1.1.5.0");
  // The shown row's field opens its chooser.
  OidField* field = nullptr;
  std::vector<FormSection*> sections;
  for (ref_ptr<ViewGroup> const& g : window->targetForm()->viewGroups())
    formtyping::sectionsIn(g->views(), sections);
  ASSERT_FALSE(sections.empty());
  FormCase* shown = sections[0]->currentCase();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->value, uint32_t(snmpWalkSpecificOid));
  for (ref_ptr<IView> const& v : shown->group->views())
    field = field ? field : dynamic_cast<OidField*>(v.get());
  ASSERT_TRUE(field);
  field->toolbar()->click(OidField::selectId);
  EXPECT_TRUE(field->chooser()) << "the chooser did not open";
  window->close();
}

// The buttons take the pointer: a click on "Start" after a walk that failed walks again, and a
// click on "Stop" stops it. The bar lay under the pane that shows it, which took every click.
TEST_F(SnmpWalkWindowTest, ClicksOnTheButtonsStartAndStopTheWalk) {
  uint32_t silent = address(10, 0, 0, 9);
  ref_ptr<SnmpWalkWindow> window = new SnmpWalkWindow(client_.session, silent, BaseObject::noId);
  window->top()->getWindow()->setRect(nullptr, Rect(0, 0, 620, 385), 0);
  window->top()->getWindow()->show(true);
  ASSERT_TRUE(runUntil([&] { return !window->walking(); }));
  EXPECT_EQ(text(window->statusText()), "no answer from the device (13)");
  platform::pumpUntilIdle();
  Toolbar* bar = window->stateToolbar;
  ASSERT_TRUE(bar);
  auto clickItem = [&](int item) {
    Rect r = bar->itemRect(item);
    Point at = bar->getWindow()->clientToScreen(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    platform::headless::click(at.x, at.y);
    platform::pumpUntilIdle();
  };
  ASSERT_TRUE(client_.peer->control("{\"op\": \"hold\", \"path\": [34], \"count\": -1}"));
  clickItem(SnmpWalkWindow::startItem);
  EXPECT_TRUE(window->walking()) << "the click on Start did not walk";
  clickItem(SnmpWalkWindow::stopItem);
  EXPECT_FALSE(window->walking()) << "the click on Stop did not stop";
  EXPECT_EQ(text(window->statusText()), "stopped");
  clickItem(SnmpWalkWindow::startItem);
  EXPECT_TRUE(window->walking()) << "the click on Start after Stop did not walk";
  ASSERT_TRUE(client_.peer->control("{\"op\": \"release\"}"));
  window->close();
}

TEST_F(SnmpWalkWindowTest, SecretsReachNoCreatedObjectOrCopiedText) {
  uint32_t gw = address(10, 0, 0, 1);
  openSnmpWalk(client_.session, gw, BaseObject::noId);
  auto* window = client_.window<SnmpWalkWindow>("snmpwalk", gw);
  ASSERT_TRUE(window);
  ASSERT_TRUE(runUntil([&] { return !window->walking(); }));
  // The SNMPv3 secrets travel in the request parameters only.
  window->params.set<ob::String>(11, "auth-Secret-1");
  window->params.set<ob::String>(12, "priv-Secret-2");
  window->stopAction();
  for (BaseObject* o = window->listRows()->next(nullptr); o; o = window->listRows()->next(o)) {
    auto* row = static_cast<SnmpWalkResult*>(o);
    std::string texts;
    ostringstream dump;
    printObject(dump, window->makeProbe(row).get());
    printObject(dump, window->makeDataSource(row).get());
    texts += dump.str().c_str();
    for (unsigned item : window->menuItems(row)) {
      if (item == SnmpWalkWindow::copyOidItem || item == SnmpWalkWindow::copyValueItem) {
        window->runItem(row, item);
        texts += text(getClipboard()->getText());
      }
    }
    EXPECT_EQ(texts.find("Secret"), std::string::npos) << texts;
  }
  EXPECT_EQ(std::string(debugLogTail().c_str()).find("Secret"), std::string::npos);
}

TEST_F(SnmpWalkWindowTest, DeviceWalkerAndToolLauncher) {
  AMirror* devices = client_.devices;
  uint32_t gwId = BaseObject::noId;
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o)) {
    if (o->name() == "gw")
      gwId = o->getId();
  }
  ASSERT_NE(gwId, BaseObject::noId);
  ref_ptr<SnmpDeviceWalker> walker = new SnmpDeviceWalker(client_.session, gwId, BaseObject::noId);
  EXPECT_TRUE(walker->walking());
  ASSERT_TRUE(runUntil([&] { return !walker->walking(); }));
  EXPECT_EQ(walker->listRows()->count(), 10u);
  ref_ptr<IEnum> tree = walker->treeEnum();
  EXPECT_TRUE(tree->next(nullptr));
  // An unknown device leaves the walker idle.
  ref_ptr<SnmpDeviceWalker> idle = new SnmpDeviceWalker(client_.session, 0x7FFFFFF0, BaseObject::noId);
  EXPECT_FALSE(idle->walking());
  // Tool kind 3 opens the walk window on the device's first address.
  uint32_t tool = client_.addTool(tools::toolSnmpWalk, "", -1);
  ASSERT_NE(tool, BaseObject::noId);
  tools::runTool(client_.session, devices->find(gwId), tool);
  auto* window = client_.window<SnmpWalkWindow>("snmpwalk", address(10, 0, 0, 1));
  ASSERT_TRUE(window);
  ASSERT_TRUE(runUntil([&] { return !window->walking(); }));
  EXPECT_EQ(window->listRows()->count(), 10u);
}

}  // namespace snmpwalkwindowtest
