// Template variables: the session's eleven lists, the expansion table, commands split into
// arguments with values that must stay literal, and hostile texts that must neither crash nor
// take more than linear work.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TextValues.h"
#include "common/app/AppContext.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/template/BuildTemplateVariables.h"
#include "common/template/ExpandTemplate.h"
#include "common/types/ClientService.h"
#include "common/types/Device.h"
#include "message/tests/TransportFakes.h"

namespace {

// Builds a small set of object lists, derives the template variables from them and compares
// expanded texts and split commands with exact expected strings. SetUp fills the lists first and
// then makes the variable set; the tests address it by list index, and pass the object whose
// values are wanted. Values are read when a text is expanded, so a test may rename the shared
// device between two expansions and see the new name. The clock class returns one fixed time,
// which keeps the time variables predictable.
class FixedClock final : public RefCounted, public IServerSettings {
 public:
  explicit FixedClock(uint32_t local) : local_(local) {}
  // Forwarding to RefCounted gives one count to holders of the class and holders of the interface.
  void addRef() override { RefCounted::addRef(); }
  void release() override { RefCounted::release(); }
  uint32_t getServerTime() const override { return local_; }
  uint32_t getServerLocalTime() const override { return local_; }
  uint32_t toServerLocalTime(uint32_t utc) const override { return utc; }
  uint32_t fromServerLocalTime(uint32_t local) const override { return local; }
  bool resolveMacManufacturer() const override { return false; }

 private:
  uint32_t local_;
};

// Writes a field through its property's convertor, as text. A failed ASSERT returns from this
// helper only, which is why it returns void.
void setText(BaseObject* object, char const* field, char const* text) {
  ObjectProperty* p = object->getIface()->find(field);
  ASSERT_NE(p, nullptr) << field;
  p->convertor->fromString(p->member(object), string(text));
  // The text must read back unchanged, so callers have to pass it in the form the convertor itself
  // writes, such as ", " between two addresses.
  ASSERT_EQ(std::string(p->text(object).c_str()), text) << field;
}

using testing_text::str;

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    devices_ = new LocalEnum<Device>;
    types_ = new LocalEnum<DeviceType>;
    services_ = new LocalEnum<ClientService>;
    probes_ = new LocalEnum<Probe>;
    maps_ = new LocalEnum<NetworkMap>;
    notes_ = new LocalEnum<Note>;
    networks_ = new LocalEnum<Network>;

    type_ = new DeviceType;
    type_->setName(string("edge router"));
    ASSERT_TRUE(types_->add(type_));
    map_ = new NetworkMap;
    map_->setName(string("backbone"));
    ASSERT_TRUE(maps_->add(map_));

    gw_ = new Device;
    gw_->setName(string("gw"));
    // The device holds only the ids of its type and map, so the expected "edge router" and
    // "backbone" have to be found through the other lists.
    gw_->typeID = type_->getId();
    // Device status 3 expands to "down"; the services below use a different numbering, where 2 is
    // down and 1 is up.
    gw_->status = 3;
    gw_->netMapIDs.push_back(map_->getId());
    setText(gw_, "addresses", "10.0.0.1, 10.0.0.2");
    // With a password really set, a [Device.Password] that expanded would show up; the tests
    // expect the reference to stay as typed.
    gw_->pwd = string("device-secret");
    ASSERT_TRUE(devices_->add(gw_));
    ref_ptr<Device> other = new Device;
    other->setName(string("core"));
    other->status = 3;
    other->netMapIDs.push_back(map_->getId());
    ASSERT_TRUE(devices_->add(other));

    char const* probeNames[] = {"ping", "http", "dns"};
    for (char const* n : probeNames) {
      ref_ptr<Probe> p = new Probe;
      p->setName(string(n));
      ASSERT_TRUE(probes_->add(p));
    }
    // ping down, http down, dns up on gw; one down service on the other device.
    uint32_t const rows[][3] = {{1, 2, 0}, {2, 2, 0}, {3, 1, 0}, {1, 2, 1}};
    // The columns are probe id, status and device (0 for gw_, otherwise the second one). Ids 1 to
    // 3 mean ping, http and dns, which relies on a new list numbering its objects from 1 in the
    // order they are added. The last row puts a down ping on the other device, so a missing filter
    // by device would list ping twice for gw_.
    for (auto const& r : rows) {
      ref_ptr<ClientService> sv = new ClientService;
      sv->probeID = r[0];
      sv->status = r[1];
      sv->deviceID = r[2] == 0 ? gw_->getId() : other->getId();
      ASSERT_TRUE(services_->add(sv));
      if (!service_)
        service_ = sv;
    }
    ref_ptr<Note> note = new Note;
    note->setName(string("rack 4"));
    note->objID = gw_->getId();
    ASSERT_TRUE(notes_->add(note));
    ref_ptr<Note> second = new Note;
    second->setName(string("spare psu"));
    second->objID = gw_->getId();
    ASSERT_TRUE(notes_->add(second));

    clock_ = new FixedClock(1700000000);  // Nov 14 2023 22:13:20 on the server's wall clock
    TemplateSources sources;
    sources.devices = devices_;
    sources.deviceTypes = types_;
    sources.services = services_;
    sources.probes = probes_;
    sources.maps = maps_;
    sources.notes = notes_;
    sources.networks = networks_;
    // The last argument is what [Admin.Name] expands to.
    set_ = buildTemplateVariables(sources, clock_, string("operator"));
  }

  // Collects the variable names in list order, which the checks of positions 0 to 2 depend on;
  // next(nullptr) gives the first one.
  std::vector<std::string> names(unsigned list) {
    std::vector<std::string> out;
    TemplateVariables* v = set_->at(list);
    for (BaseObject* o = v->next(nullptr); o; o = v->next(o))
      out.push_back(str(o->name()));
    return out;
  }
  // The object may be null: variables of a class then give "?", while [Admin.Name] still has its
  // value.
  std::string expand(unsigned list, char const* text, BaseObject* object) {
    return str(expandTemplate(set_->at(list), string(text), object));
  }

  // Members are destroyed in reverse order, so the loop, the capture and the application context
  // outlive the lists and the variable set declared after them.
  testing_transport::LoopContext loop_;
  testing_transport::CoutCapture quiet_;
  AppContext app_;
  ref_ptr<LocalEnum<Device>> devices_;
  ref_ptr<LocalEnum<DeviceType>> types_;
  ref_ptr<LocalEnum<ClientService>> services_;
  ref_ptr<LocalEnum<Probe>> probes_;
  ref_ptr<LocalEnum<NetworkMap>> maps_;
  ref_ptr<LocalEnum<Note>> notes_;
  ref_ptr<LocalEnum<Network>> networks_;
  ref_ptr<DeviceType> type_;
  ref_ptr<NetworkMap> map_;
  ref_ptr<Device> gw_;
  ref_ptr<ClientService> service_;
  ref_ptr<FixedClock> clock_;
  ref_ptr<TemplateVariableSet> set_;
};

TEST_F(TemplateTest, ElevenListsEachStartingWithTheClock) {
  for (unsigned i = 0; i < TemplateVariableSet::count; ++i) {
    std::vector<std::string> n = names(i);
    // Two clock variables and at least one class variable. This is an ASSERT because fixed
    // positions are read afterwards without a bounds check.
    ASSERT_GE(n.size(), 3u) << i;
    EXPECT_EQ(n[0], "Time");
    EXPECT_EQ(n[1], "TimeAndDate");
    for (std::string const& name : n) {
      EXPECT_NE(name, "Admin.Password") << i;
      EXPECT_NE(name, "Device.Password") << i;
    }
  }
  // The first class variable of each list, and the classes that follow in the mixed ones.
  char const* const firsts[] = {"Device.Name",  "DeviceType.Name", "Service.ProbeTimeout", "Probe.Name",
                                "Network.Name", "NetMap.Name",     "Interface.Name",       "Interface.Name",
                                "Admin.Name",   "Device.Name",     "Service.ProbeTimeout"};
  // The array is indexed by list number, so a new list needs an entry here at the same position.
  for (unsigned i = 0; i < TemplateVariableSet::count; ++i)
    EXPECT_EQ(names(i)[2], firsts[i]) << i;
  auto has = [&](unsigned list, char const* name) {
    std::vector<std::string> n = names(list);
    return std::find(n.begin(), n.end(), name) != n.end();
  };
  // List 9 joins a device with its type and the administrator; list 10 joins a service with its
  // device, device type and probe, but has no administrator.
  EXPECT_TRUE(has(9, "DeviceType.Url"));
  EXPECT_TRUE(has(9, "Admin.Name"));
  EXPECT_FALSE(has(9, "Service.Status"));
  EXPECT_TRUE(has(10, "Device.FirstAddress"));
  EXPECT_TRUE(has(10, "DeviceType.NotesColumn"));
  EXPECT_TRUE(has(10, "Probe.Type"));
  EXPECT_FALSE(has(10, "Admin.Name"));
  EXPECT_TRUE(has(0, "Device.QenPackagesCommaList"));
  EXPECT_TRUE(has(6, "Interface.OutErrorsRate"));
  EXPECT_TRUE(has(7, "Interface.OperStatus"));
  // Every variable the lists name was made: no field was missing from its class.
  EXPECT_EQ(quiet_.text().find("missing"), std::string::npos) << quiet_.text();
  EXPECT_EQ(quiet_.text().find("has no field"), std::string::npos) << quiet_.text();
}

TEST_F(TemplateTest, ExpansionTable) {
  // Both names look like references. If inserted text were scanned again,
  // "[Device.Name]/[Device.Type]" on the second device would give "edge router/edge router".
  ref_ptr<Device> tricky = new Device;
  tricky->setName(string("[Device.Name]"));
  ref_ptr<Device> typeNamed = new Device;
  typeNamed->setName(string("[Device.Type]"));
  typeNamed->typeID = type_->getId();
  struct Case {
    unsigned list;
    char const* text;
    BaseObject* object;
    char const* expected;
  };
  // Three outcomes must stay distinct: an unknown or wrongly cased name stays as typed, a known
  // variable without a fitting object gives "?", and a known variable with nothing to show, like
  // ServicesAcked here, gives an empty text. In "[[Device.Name]]" the inner bracket opens the
  // reference, so the outer pair survives as "[gw]".
  Case const cases[] = {
      {0, "ping [Device.FirstAddress]", gw_, "ping 10.0.0.1"},
      {0, "[Device.AddressesCommaList]", gw_, "10.0.0.1, 10.0.0.2"},
      {0, "[Device.AddressesColumn]", gw_, "10.0.0.1\r\n10.0.0.2"},
      {0, "[Device.Name] [Device.Name]", gw_, "gw gw"},
      {0, "[device.name] [Device.Unknown]", gw_, "[device.name] [Device.Unknown]"},
      {0, "[Device.Name]", tricky, "[Device.Name]"},
      // Inserted text is not looked at again, also by variables that come later in the list.
      {0, "[Device.Name]/[Device.Type]", typeNamed, "[Device.Type]/edge router"},
      {0, "[Device.Name]", nullptr, "?"},
      {0, "[Device.Type] [Device.Status]", gw_, "edge router down"},
      {0, "[Device.ServicesDown]|[Device.ServicesUp]|[Device.ServicesAcked]", gw_, "ping, http|dns|"},
      {0, "[Device.NotesCommaList]", gw_, "rack 4, spare psu"},
      {0, "[Device.NotesColumn]", gw_, "rack 4\r\nspare psu"},
      {0, "[Device.NetMaps]", gw_, "backbone"},
      {0, "[Device.Password]", gw_, "[Device.Password]"},
      {0, "[Time] [TimeAndDate]", gw_, "22:13:20 Nov/14/2023 22:13:20"},
      {5, "[NetMap.DevicesDown] / [NetMap.DevicesUp]", map_, "gw, core / "},
      {1, "[DeviceType.Name]", type_, "edge router"},
      {2, "[Service.Status]", service_, "down"},
      {8, "[Admin.Name] [Admin.Password]", nullptr, "operator [Admin.Password]"},
      {9, "[Admin.Name]@[Device.Name]", gw_, "operator@gw"},
      // A variable of another class shows "?" instead of reading the wrong object.
      {10, "[Device.Name] [Service.Status]", service_, "? down"},
      {0, "[Device.Name", gw_, "[Device.Name"},
      {0, "[[Device.Name]]", gw_, "[gw]"},
      {0, "a]b[[]c[", gw_, "a]b[[]c["},
      {0, "", gw_, ""},
  };
  for (Case const& c : cases)
    EXPECT_EQ(expand(c.list, c.text, c.object), c.expected) << c.text;
}

TEST_F(TemplateTest, ServiceTimesNeedTheClientClass) {
  ref_ptr<Service> plain = new Service;
  EXPECT_EQ(expand(2, "[Service.TimeUp]", plain), "?");
  EXPECT_NE(expand(2, "[Service.TimeUp]", service_), "?");
}

TEST_F(TemplateTest, CommandsSplitFirstSoValuesStayOneLiteralArgument) {
  struct Case {
    char const* name;
    char const* text;
    std::vector<std::string> expected;  // empty: refused
  };
  // The template is split before values go in: "echo [Device.Name]" is two arguments already, so
  // "; rm -rf / #" fills the second whole. Quotes of either kind group text but do not stop
  // expansion, and "" yields an empty argument. A value may start with "-" only when its argument
  // already holds text, as in "--name=-x". Control characters in a value, a line break in the
  // template, an open quote, a trailing backslash and a blank command are refused.
  Case const cases[] = {
      {"gw", "ssh -l admin [Device.FirstAddress]", {"ssh", "-l", "admin", "10.0.0.1"}},
      {"; rm -rf / #", "echo [Device.Name]", {"echo", "; rm -rf / #"}},
      {"$(reboot) `id` | tee x", "echo [Device.Name]", {"echo", "$(reboot) `id` | tee x"}},
      {"a b  c", "echo x[Device.Name]y", {"echo", "xa b  cy"}},
      {"it's \"quoted\"", "echo '[Device.Name]'", {"echo", "it's \"quoted\""}},
      {"gw", "open \"http://[Device.FirstAddress]/a b\"", {"open", "http://10.0.0.1/a b"}},
      {"gw", "a\\ b 'c d' \"e \\\" f\" \"\" g", {"a b", "c d", "e \" f", "", "g"}},
      {"gw", "  tab\tsplit  ", {"tab", "split"}},
      {"-oProxyCommand=x", "ssh [Device.Name]", {}},
      {"-x", "tool --name=[Device.Name]", {"tool", "--name=-x"}},
      {"line\nbreak", "echo [Device.Name]", {}},
      {"bell\x07", "echo [Device.Name]", {}},
      {"gw", "echo \"open", {}},
      {"gw", "echo 'open", {}},
      {"gw", "echo trailing\\", {}},
      {"gw", "echo a\nb", {}},
      {"gw", "   ", {}},
      {"gw", "", {}},
      {"gw", "echo [Device.Password] [Admin.Password]", {"echo", "[Device.Password]", "[Admin.Password]"}},
  };
  for (Case const& c : cases) {
    gw_->setName(string(c.name));
    vector<string> args;
    string error;
    bool ok = expandCommand(set_->at(9), string(c.text), gw_, args, error);
    std::vector<std::string> got;
    for (string const& a : args)
      got.push_back(str(a));
    // A refusal must leave no arguments behind and give a reason, so a caller cannot run half a
    // command.
    if (c.expected.empty()) {
      EXPECT_FALSE(ok) << c.text << " with " << c.name;
      EXPECT_TRUE(got.empty());
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_TRUE(ok) << c.text << ": " << error.c_str();
      EXPECT_EQ(got, c.expected) << c.text << " with " << c.name;
    }
  }
}

// One argument of a command split already, expanded on its own: blanks and quotes in it stay, a
// value is never split, the checks of commands hold and a refusal names the variable.
TEST_F(TemplateTest, AnArgumentExpandsAloneWithTheCommandsChecks) {
  struct Case {
    char const* name;
    char const* argument;
    char const* expected;  // null: refused with this error
    char const* error;
  };
  // Unlike in a whole command, quotes are ordinary characters here: the second row keeps its
  // double quotes around the address.
  Case const cases[] = {
      {"a b; c", "x [Device.Name] 'y'", "x a b; c 'y'", nullptr},
      {"gw", "\"[Device.FirstAddress]\"", "\"10.0.0.1\"", nullptr},
      {"gw", "[Admin.Password]", "[Admin.Password]", nullptr},
      {"-rf", "[Device.Name]", nullptr, "an option would start with the value of [Device.Name]"},
      {"tab\there", "[Device.Name]", nullptr, "control character in the value of [Device.Name]"},
  };
  for (Case const& c : cases) {
    gw_->setName(string(c.name));
    string out, error;
    bool ok = expandArgument(set_->at(9), string(c.argument), gw_, out, error);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.argument << ": " << error.c_str();
      EXPECT_EQ(str(out), c.expected);
    } else {
      EXPECT_FALSE(ok) << c.argument;
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(str(error), c.error);
    }
  }
}

// A value that would begin an argument with "-" is refused wherever its reference stands, as
// long as nothing was written to the argument before it: empty values and empty quotes in front
// must not hide it.
TEST_F(TemplateTest, DashCheckLooksAtWhatTheArgumentHoldsNotAtTheReferencesOffset) {
  struct Case {
    char const* text;
    bool accepted;
  };
  Case const cases[] = {
      {"ssh [Device.Name] host", false},
      {"ssh [Device.CustomField1][Device.Name] host", false},
      {"ssh [Device.CustomField1][Device.CustomField2][Device.Name] host", false},
      {"ssh ''[Device.Name] host", false},
      {"ssh \"\"[Device.CustomField1][Device.Name]", false},
      {"ssh x[Device.Name] host", true},
      {"ssh [Device.CustomField3][Device.Name] host", true},
      {"ssh ./[Device.Name]", true},
      {"ssh [Device.CustomField1] host", true},
  };
  gw_->setName(string("-oProxyCommand=touch /tmp/x"));
  // Only the third custom field gets a value; the rows rely on the first two being empty in a new
  // device. So "[Device.CustomField1][Device.Name]" would begin with "-o", while
  // "[Device.CustomField3][Device.Name]" begins with "u-o" and is accepted.
  gw_->customField3 = string("u");
  for (Case const& c : cases) {
    vector<string> args;
    string error;
    bool ok = expandCommand(set_->at(9), string(c.text), gw_, args, error);
    EXPECT_EQ(ok, c.accepted) << c.text << ": " << error.c_str();
    if (!c.accepted) {
      EXPECT_NE(str(error).find("an option would start"), std::string::npos) << c.text;
    }
    // Checks the result itself, whatever was returned: rfind from position 0 can match only at the
    // start of the argument.
    for (string const& a : args)
      EXPECT_NE(str(a).rfind("-o", 0), 0u) << c.text;
  }
}

TEST_F(TemplateTest, RefusalsNameTheVariable) {
  gw_->customField1 = string("two\nlines");
  vector<string> args;
  string error;
  EXPECT_FALSE(expandCommand(set_->at(0), string("echo [Device.CustomField1]"), gw_, args, error));
  EXPECT_NE(str(error).find("[Device.CustomField1]"), std::string::npos) << error.c_str();
  EXPECT_FALSE(expandCommand(set_->at(0), string("echo \"unclosed"), gw_, args, error));
  // Bytes count from 0, so the quote after "echo " is byte 5. The exact match also shows that the
  // earlier error text was replaced, not appended to.
  EXPECT_EQ(str(error), "double quote not closed at byte 5");
}

TEST_F(TemplateTest, HugeAndHostileTextsStayLinearAndBounded) {
  // Every "[" without a "]": a scanner that searched for "]" from each "[" would be quadratic.
  std::string opens(1 << 20, '[');
  EXPECT_EQ(expand(0, opens.c_str(), gw_), opens);
  std::string unclosed;
  for (int i = 0; i < 60000; ++i)
    unclosed += "[Device.Name";
  EXPECT_EQ(expand(0, unclosed.c_str(), gw_), unclosed);
  // Values past the limit leave their references unexpanded.
  gw_->setName(string(4096, 'n'));
  // Full expansion would give 1000 times 4096, or 4096000 bytes, from a template of 13000. The
  // first value must still go in, and the last 13 bytes must be a reference left as typed.
  std::string many;
  for (int i = 0; i < 1000; ++i)
    many += "[Device.Name]";
  std::string out = expand(0, many.c_str(), gw_);
  EXPECT_LE(out.size(), many.size() + templateTextLimit);
  EXPECT_EQ(out.substr(0, 4096), std::string(4096, 'n'));
  EXPECT_EQ(out.substr(out.size() - 13), "[Device.Name]");
  // A command whose argument outgrows the kernel's limit is refused.
  vector<string> args;
  string error;
  // There is no blank in the text, so it is a single argument. Plain expansion stops at its limit
  // and returns the rest unexpanded, but a command must fail instead of running with a partly
  // expanded argument.
  EXPECT_FALSE(expandCommand(set_->at(0), string(many.c_str()), gw_, args, error));
  EXPECT_TRUE(args.empty());
}

}  // namespace
