// Template variables and filtered views of a logged-in session against the test server: the
// session's lists read its mirrors, the login password never expands, the lists go with the
// connection, and a filtered view follows the server's changes exactly.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SessionPeer.h"
#include "common/app/AppContext.h"
#include "common/filter/FilteredEnum.h"
#include "common/template/ExpandTemplate.h"
#include "common/types/Device.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

// Works out the expected content of a view from scratch by testing every object of the source.
// next(nullptr) gives the first object and a null result ends the walk. A set of ids leaves order
// out of the comparison.
std::set<uint32_t> refilter(IEnum* source, IObjectFilter* filter) {
  std::set<uint32_t> out;
  for (BaseObject* o = source->next(nullptr); o; o = source->next(o)) {
    if (filter->matches(o))
      out.insert(o->getId());
  }
  return out;
}

// Collects the ids a view delivers, in the same form as refilter, so the two can be compared
// directly.
std::set<uint32_t> walk(IEnum* view) {
  std::set<uint32_t> out;
  for (BaseObject* o = view->next(nullptr); o; o = view->next(o))
    out.insert(o->getId());
  return out;
}

TEST(TemplatePeerTest, SessionListsReadItsMirrorsAndGoWithTheConnection) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  EXPECT_EQ(p.session->getTemplateVars(), nullptr);
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  TemplateVariableSet* vars = p.session->getTemplateVars();
  ASSERT_NE(vars, nullptr);
  // A second call returns the same set instead of building a new one.
  EXPECT_EQ(p.session->getTemplateVars(), vars);
  AMirror* devices = p.session->getMirror<Device>();
  ASSERT_NE(devices, nullptr);
  // The mirror fills as messages arrive, so looking up an object before it is fresh could find
  // nothing.
  ASSERT_TRUE(runUntil([&] { return devices->isFresh(); }));
  auto* gw = devices->findAs<Device>(1100);
  ASSERT_NE(gw, nullptr);
  // The name is read from the object, so the test does not depend on what the server calls it.
  std::string expected = std::string(gw->name().c_str()) + " 10.0.0.1";
  EXPECT_EQ(
      std::string(expandTemplate(vars->at(0), string("[Device.Name] [Device.FirstAddress]"), gw).c_str()),
      expected);
  // The name expands from the login while the password placeholder stays in the text as written.
  EXPECT_EQ(
      std::string(expandTemplate(vars->at(8), string("[Admin.Name]:[Admin.Password]"), nullptr).c_str()),
      "admin:[Admin.Password]");
  vector<string> args;
  string error;
  ASSERT_TRUE(expandCommand(vars->at(9), string("ping -c 1 [Device.FirstAddress]"), gw, args, error));
  // The command is split into separate arguments: ping, -c, 1 and the address.
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[3], "10.0.0.1");

  // This reference keeps the set alive past the disconnect, so the null below shows that the
  // session let go of it, whoever else still holds it.
  ref_ptr<TemplateVariableSet> kept = vars;
  p.session->disconnect();
  EXPECT_EQ(p.session->getTemplateVars(), nullptr);
}

TEST(TemplatePeerTest, AFilteredViewOfAMirroredListFollowsTheServersChanges) {
  AppContext app;
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  AMirror* devices = p.session->getListMirror<Device>(15, false);
  ASSERT_TRUE(runUntil([&] { return devices->isFresh(); }));
  ref_ptr<IObjectFilter> filter = filterRegexp(&BaseObject::nameMember, string("^sel"));
  ref_ptr<FilteredEnum> view = new FilteredEnum(devices, filter);
  int events = 0;
  std::string fault;
  // Comparing inside the callback checks that the view is already up to date when its subscribers
  // are told. Differences are collected as text and checked at the end.
  ref_ptr<IBase> sub = view->subscribe([&](unsigned, BaseObject*) {
    ++events;
    if (walk(view) != refilter(devices, filter))
      fault += "differs after an event; ";
  });
  EXPECT_EQ(walk(view), std::set<uint32_t>{});
  // In turn, 1100 enters, 1101 enters, 1100 leaves by its new name, 1101 leaves by being removed
  // and 1102 enters, so only 1102 remains.
  char const* const steps[] = {
      R"({"op": "set", "id": 1100, "fields": {"name": "selected gw"}})",
      R"({"op": "set", "id": 1101, "fields": {"name": "sel-2"}})",
      R"({"op": "set", "id": 1100, "fields": {"name": "gw again"}})",
      R"({"op": "remove", "id": 1101})",
      R"({"op": "set", "id": 1102, "fields": {"name": "select me"}})",
  };
  int wanted = 0;
  for (char const* step : steps) {
    ASSERT_TRUE(p.control(step)) << step;
    ++wanted;
    // The count runs on over all steps, so each step has to bring an event before its result is
    // compared; more than one is allowed.
    ASSERT_TRUE(runUntil([&] { return events >= wanted; })) << step;
    EXPECT_EQ(walk(view), refilter(devices, filter)) << step;
  }
  EXPECT_EQ(fault, "");
  EXPECT_EQ(walk(view), std::set<uint32_t>{1102});
}

}  // namespace
