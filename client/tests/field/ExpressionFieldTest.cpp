// The expression field in a form against the test server with the MIB fixture: the toolbar with
// and without a session, insertion over a selection, variables, MIB paths (a missing ancestor and
// a disabled field insert nothing), a device walk's tree as the OID source, store and load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/field/ExpressionField.h"
#include "client/snmpwalk/SnmpDeviceWalker.h"
#include "common/object/ArrayEnum.h"
#include "gui/control/Edit.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/view/EditView.h"
#include "gui/view/ViewLabel.h"
#include "gui/window/TopWindowFrame.h"
#include "support/ClientPeer.h"

namespace expressionfieldtest {

using testing_transport::runUntil;

MapEntry const variableEntries[] = {{1, "Device.Name"}, {2, "Device.Address"}, {0, nullptr}};

std::string text(string const& s) {
  return std::string(s.c_str(), s.size());
}

class ExpressionFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.peer.emplace(
        std::vector<std::string>{"--mib", ZORV_SOURCE_DIR "/tools/testpeer/data/mib-fixture.json"});
    ASSERT_TRUE(client_.start());
    mib_ = client_.session->getMirror<MibNode>();
    ASSERT_TRUE(mib_ && runUntil([&] { return mib_->isFresh(); }));
  }
  void TearDown() override {
    if (top_ && top_->getWindow())
      top_->getWindow()->destroy();
    form_ = nullptr;
    top_ = nullptr;
  }
  ExpressionField* make(Session* session, uint32_t device = BaseObject::noId) {
    top_ = createTopWindow(nullptr, "expression", nullptr, 0, 0, true, Point{});
    form_ = createForm(top_, nullptr, false);
    ExpressionField* field =
        session ? createExpressionField("Label", &value_, getMapEntryEnum(variableEntries), session, device)
                : createExpressionField("Label", &value_, getMapEntryEnum(variableEntries));
    form_->addView(field);
    form_->load();
    return field;
  }
  MibNode* node(char const* name) {
    for (BaseObject* o = mib_->next(nullptr); o; o = mib_->next(o)) {
      if (o->name() == name)
        return static_cast<MibNode*>(o);
    }
    return nullptr;
  }
  static std::string shown(ExpressionField* f) { return text(f->editView()->getText()); }
  static void select(ExpressionField* f, int from, int to) {
    f->editView()->getEdit()->setSelection(from, to);
  }

  clientpeer::ClientPeer client_;
  AMirror* mib_ = nullptr;
  ref_ptr<TopWindow> top_;
  ref_ptr<Form> form_;
  string value_ = "Name: word end";
};

TEST_F(ExpressionFieldTest, ToolbarAndInsertion) {
  struct Case {
    bool session;
    std::vector<int> items;
  };
  Case const cases[] = {{false, {1}}, {true, {1, 2, 3}}};
  for (Case const& c : cases) {
    ExpressionField* f = make(c.session ? client_.session : nullptr);
    ASSERT_TRUE(f->toolbar());
    std::vector<int> items;
    for (int id = 1; id <= 3; ++id) {
      if (f->toolbar()->getItem(id))
        items.push_back(id);
    }
    EXPECT_EQ(items, c.items);
    TearDown();
  }
  ExpressionField* f = make(nullptr);
  EXPECT_EQ(shown(f), "Name: word end");
  // Over a selected word: replaced, the insertion selected, the label marked changed.
  select(f, 6, 10);
  f->insertText("[Device.Name]");
  EXPECT_EQ(shown(f), "Name: [Device.Name] end");
  int start = 0;
  int end = 0;
  f->editView()->getEdit()->getSelection(&start, &end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 19);
  EXPECT_EQ(f->editView()->getViewLabel()->getState(f->editView()->getLabelItem()), LabelState::Changed);
  // A variable by id; an unknown id adds nothing.
  select(f, 0, 0);
  f->insertVariable(2);
  EXPECT_EQ(shown(f), "[Device.Address]Name: [Device.Name] end");
  f->insertVariable(99);
  EXPECT_EQ(shown(f), "[Device.Address]Name: [Device.Name] end");
  // A selection past the end is taken as the end.
  select(f, 1000, 2000);
  f->insertText("!");
  EXPECT_EQ(shown(f), "[Device.Address]Name: [Device.Name] end!");
  // Stored into the bound text; loading shows the bound text again.
  ASSERT_TRUE(form_->apply(false));
  EXPECT_EQ(text(value_), "[Device.Address]Name: [Device.Name] end!");
  value_ = "other";
  form_->load();
  EXPECT_EQ(shown(f), "other");
}

TEST_F(ExpressionFieldTest, OidPaths) {
  ExpressionField* f = make(client_.session);
  select(f, 0, 1000);
  f->insertOid(node("sysDescr"));
  EXPECT_EQ(shown(f), "[oid(\"iso.org.dod.internet.mgmt.mib-2.system.sysDescr.0\")]");
  select(f, 0, 1000);
  f->insertOid(node("ifDescr"));
  EXPECT_EQ(shown(f), "[oid(\"iso.org.dod.internet.mgmt.mib-2.interfaces.ifTable.ifEntry.ifDescr.0\")]");
  std::string const before = shown(f);
  // A node whose ancestor is missing inserts nothing.
  ref_ptr<MibNode> stray = new MibNode;
  stray->setName("stray");
  stray->parentID = 0x7FFFFFF0;
  select(f, 0, 1000);
  f->insertOid(stray);
  EXPECT_EQ(shown(f), before);
  // A disabled field ignores choices.
  f->disable();
  f->insertOid(node("sysName"));
  f->insertVariable(1);
  EXPECT_EQ(shown(f), before);
  f->enable();
  select(f, 0, 1000);
  f->insertVariable(1);
  EXPECT_EQ(shown(f), "[Device.Name]");
}

TEST_F(ExpressionFieldTest, DeviceWalkIsTheOidSource) {
  std::string dump =
      ".1.3.6.1.2.1.1.5.0 = STRING: \\\"edge\\\"\\n.1.3.6.1.2.1.2.2.1.2.1 = STRING: \\\"lo\\\"\\n";
  ASSERT_NE(
      client_.peer
          ->controlAnswer(
              "{\"op\": \"snmp_walk\", \"address\": \"10.0.0.1\", \"community\": \"public\", \"text\": \"" +
              dump + "\"}")
          .find("\"bindings\": 2"),
      std::string::npos);
  uint32_t gw = BaseObject::noId;
  for (BaseObject* o = client_.devices->next(nullptr); o; o = client_.devices->next(o)) {
    if (o->name() == "gw")
      gw = o->getId();
  }
  ExpressionField* f = make(client_.session, gw);
  f->chooseOid();
  SnmpDeviceWalker* walker = f->deviceWalker();
  ASSERT_TRUE(walker);
  ASSERT_TRUE(runUntil([&] { return !walker->walking(); }));
  // A second choice walks again with a new walker.
  SnmpWalkResult* value = nullptr;
  for (BaseObject* o = walker->treeRows()->next(nullptr); o; o = walker->treeRows()->next(o)) {
    auto* r = static_cast<SnmpWalkResult*>(o);
    if (r->valueRow && r->oid.toString() == "1.3.6.1.2.1.2.2.1.2.1")
      value = r;
  }
  ASSERT_TRUE(value);
  select(f, 0, 1000);
  f->insertWalkResult(value);
  EXPECT_EQ(shown(f), "[oid(\"iso.org.dod.internet.mgmt.mib-2.interfaces.ifTable.ifEntry.ifDescr.1\")]");
  ref_ptr<SnmpDeviceWalker> first = walker;
  f->chooseOid();
  EXPECT_NE(f->deviceWalker(), first.get());
}

// The edit counts positions in UTF-16 units, the text is UTF-8: characters of two, three and four
// bytes (the last a surrogate pair in the edit) before and after the caret stay whole, the
// insertion lands at the caret and the selection covers exactly the inserted text.
TEST_F(ExpressionFieldTest, InsertionKeepsCharactersWhole) {
  struct Case {
    char const* before;
    int from;
    int to;
    char const* after;
    int selectedFrom;
  };
  Case const cases[] = {
      {"\u00e9", 1, 1, "\u00e9[Device.Name]", 1},
      {"a\u20acb", 2, 2, "a\u20ac[Device.Name]b", 2},
      {"\U0001F600z", 2, 2, "\U0001F600[Device.Name]z", 2},
      {"x\u00e9\u20ac\U0001F600", 1, 1, "x[Device.Name]\u00e9\u20ac\U0001F600", 1},
      {"\u00e9\U0001F600 \u20ac", 3, 4, "\u00e9\U0001F600[Device.Name]\u20ac", 3},
      {"a\u00e9\u20acb", 1, 3, "a[Device.Name]b", 1},
  };
  for (Case const& c : cases) {
    value_ = c.before;
    ExpressionField* f = make(nullptr);
    select(f, c.from, c.to);
    f->insertText("[Device.Name]");
    EXPECT_EQ(shown(f), c.after) << c.before;
    int start = 0;
    int end = 0;
    f->editView()->getEdit()->getSelection(&start, &end);
    EXPECT_EQ(start, c.selectedFrom) << c.before;
    EXPECT_EQ(end, c.selectedFrom + 13) << c.before;
    ASSERT_TRUE(form_->apply(false));
    EXPECT_EQ(text(value_), c.after) << "stored as shown";
    TearDown();
  }
}

}  // namespace expressionfieldtest
