// The object columns against the test server: each factory's text, full text, alignment and
// tooltip source over the server's devices, services and notes (MAC addresses with and without
// a known manufacturer, ids naming no device, server-local note times), the tooltips registered
// by the object views, the notes marker and its change event as notes come and go, and the icon
// column's edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BarsBench.h"
#include "GuiBench.h"
#include "common/convert/ClientContext.h"
#include "common/convert/NameTables.h"
#include "common/convert/text/AddressText.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/SessionPeer.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/control/Control.h"
#include "gui/draw/DC.h"
#include "gui/table/ObjectColumns.h"
#include "gui/window/Tooltip.h"

namespace {

std::string s(string const& t) {
  return std::string(t.data(), t.size());
}

// A manufacturer of the table (whichever comes first with a name of more than 10 characters and a
// blank, so that the short form is cut and loses its blanks).
NameEntry const* someManufacturer() {
  NameEntry const* table = manufacturerTable();
  for (unsigned i = 0; i < manufacturerTableSize(); ++i) {
    std::string name = table[i].name;
    if (name.size() > 12 && name.find(' ') != std::string::npos && name.find(' ') < 10)
      return &table[i];
  }
  return nullptr;
}

std::string hexOf(std::vector<uint8_t> const& bytes) {
  std::string out;
  char b[3];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    out += b;
  }
  return out;
}

class ObjectColumnTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    registerObjectTypes();
    peer_.emplace();
    ASSERT_TRUE(peer_->ready());
    peer_->connect();
    ASSERT_TRUE(peer_->runUntilState(2));
    devices_ = peer_->session->getMirror<Device>();
    services_ = peer_->session->getMirror<Service>();
    notes_ = peer_->session->getMirror<Note>();
    ASSERT_TRUE(devices_ && services_ && notes_);
    ASSERT_TRUE(testing_transport::runUntil(
        [&] { return devices_->isFresh() && services_->isFresh() && notes_->isFresh(); }));
    dc_ = createScreenDC();
  }
  void TearDown() override {
    for (int kind = 0; kind < int(ObjectTooltipKind::count); ++kind)
      registerObjectTooltip(ObjectTooltipKind(kind), nullptr);
    dc_ = nullptr;
    devices_ = services_ = notes_ = nullptr;
    peer_.reset();
    guitest::GuiTest::TearDown();
  }
  bool set(uint32_t id, std::string const& fields) {
    return peer_->control(R"({"op": "set", "id": )" + std::to_string(id) + R"(, "fields": {"fields": )" +
                          fields + "}}");
  }
  // The tooltip's text, or "(none)".
  std::string tooltipOf(IColumnValue* column, BaseObject* row, int width = 2000) {
    ref_ptr<IWindow> tip = column->tooltip(nullptr, dc_, row, Point{1, 1}, Rect(0, 0, width, 16));
    if (!tip)
      return "(none)";
    auto* window = static_cast<Window*>(tip.get());
    auto* shown = dynamic_cast<TooltipWindow*>(window->getHandler());
    std::string text = shown ? s(shown->getText()) : "(not a tooltip window)";
    tip->destroy();
    return text;
  }

  FakeClientContext names_;
  std::optional<testing_session::SessionPeer> peer_;
  ref_ptr<AMirror> devices_;
  ref_ptr<AMirror> services_;
  ref_ptr<AMirror> notes_;
  ref_ptr<DC> dc_;
};

TEST_F(ObjectColumnTest, EachFactoryShowsItsFieldOverTheServersObjects) {
  NameEntry const* maker = someManufacturer();
  ASSERT_TRUE(maker);
  std::vector<uint8_t> known = {
      uint8_t(maker->id >> 16), uint8_t(maker->id >> 8), uint8_t(maker->id), 0xA1, 0x0B, 0x3C};
  // Locally administered: no manufacturer.
  std::vector<uint8_t> local = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  ASSERT_EQ(manufacturerName(ouiOf(local.data())), nullptr);
  ASSERT_TRUE(set(1100, R"({"macs": ")" + hexOf(known) + R"("})"));
  ASSERT_TRUE(set(1101, R"({"macs": ")" + hexOf(local) + R"("})"));
  ASSERT_TRUE(set(1103, R"({"addresses": []})"));
  ASSERT_TRUE(set(1201, R"({"deviceID": 4242})"));
  ASSERT_TRUE(set(1000, R"({"resolveMACAddressManufacturer": true})"));
  Config* config = peer_->session->getConfig();
  ASSERT_TRUE(config);
  ASSERT_TRUE(testing_transport::runUntil([&] {
    auto* d = static_cast<Device*>(devices_->find(1101));
    auto* sv = static_cast<Service*>(services_->find(1201));
    return d && d->macs.size() == 6 && sv && sv->deviceID == 4242 && config->resolveMacManufacturer();
  }));

  // The short form: the name without blanks cut to 10 characters, then the last three bytes.
  std::string compact;
  for (char c : std::string(maker->name)) {
    if (c != ' ' && compact.size() < 10)
      compact += c;
  }
  compact += ":A1:0B:3C";
  std::string knownFull = s(formatMacAddress(known.data(), 6)) + " - " + maker->name;

  Session* session = peer_->session.get();
  BaseObject* note = notes_->next(nullptr);
  ASSERT_TRUE(note);
  ASSERT_EQ(static_cast<Note*>(note)->timeAdded, 1700000100u);

  struct Case {
    char const* what;
    ref_ptr<ColumnValue> column;
    BaseObject* row;
    std::string text;
    std::string full;
    bool left;
    ObjectTooltipKind tooltip;
  };
  auto device = [&](uint32_t id) { return devices_->find(id); };
  auto service = [&](uint32_t id) { return services_->find(id); };
  MemberAccess macs = memberAccess<&Device::macs>();
  MemberAccess addresses = memberAccess<&Device::addresses>();
  MemberAccess deviceId = memberAccess<&Service::deviceID>();
  MemberAccess added = memberAccess<&Note::timeAdded>();
  ref_ptr<Note> never = new Note;
  never->timeAdded = 0;
  Case const cases[] = {
      {"a MAC of a known manufacturer", createMacColumn(macs, session), device(1100), compact, knownFull,
       true, ObjectTooltipKind::macAddress},
      {"a MAC without manufacturer", createMacColumn(macs, session), device(1101), "02:00:00:00:00:01",
       "02:00:00:00:00:01 - ", true, ObjectTooltipKind::macAddress},
      {"no MAC at all", createMacColumn(macs, session), device(1102), "", "XX:XX:XX:XX:XX:XX - unknown", true,
       ObjectTooltipKind::macAddress},
      {"an address list", createIpListColumn(addresses, session), device(1100), "10.0.0.1", "10.0.0.1", true,
       ObjectTooltipKind::ipList},
      {"an empty address list", createIpListColumn(addresses, session), device(1103), "", "", true,
       ObjectTooltipKind::ipList},
      {"a device id", createDeviceColumn(deviceId, session), service(1200), "gw", "gw", true,
       ObjectTooltipKind::device},
      {"a device id naming no device", createDeviceColumn(deviceId, session), service(1201), "", "", true,
       ObjectTooltipKind::device},
      // 1700000100 is Nov/14/2023 22:15:00 UTC; the server's zone stands at +2 hours since 2023.
      {"a time on the server's wall clock", createServerTimeColumn(added, session), note,
       "Nov/15/2023 00:15:00", "Nov/15/2023 00:15:00", false, ObjectTooltipKind::none},
      {"a regular expression", createRegexpColumn(memberAccess<&Device::customField1>()), device(1100),
       "rack 0", "rack 0", true, ObjectTooltipKind::none},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.row);
    EXPECT_EQ(s(c.column->text(c.row)), c.text);
    EXPECT_EQ(s(c.column->fullText(c.row)), c.full);
    EXPECT_EQ(c.column->leftAligned(), c.left);
    auto* own = dynamic_cast<SessionFieldColumnValue*>(c.column.get());
    EXPECT_EQ(own ? own->tooltipKind() : ObjectTooltipKind::none, c.tooltip);
    // No tooltip is registered: a cell whose full text says more shows it; an empty cell and
    // one that shows all there is have none.
    EXPECT_EQ(tooltipOf(c.column.get(), c.row), !c.text.empty() && c.full != c.text ? c.full : "(none)");
  }

  // A time of 0 is "never": an empty cell without a tooltip, not the first second of 1970 in the
  // server's zone.
  ref_ptr<ColumnValue> time = createServerTimeColumn(added, session);
  EXPECT_EQ(s(time->text(never.get())), "");
  EXPECT_EQ(tooltipOf(time.get(), never.get()), "(none)");

  // Ages count from the server's clock, right-aligned and sorted by the time.
  ref_ptr<ColumnValue> age = createAgeColumn(added, session);
  EXPECT_FALSE(age->leftAligned());
  std::string ageText = s(age->text(note));
  // "<days>d hh:mm:ss"
  std::string shape = ageText;
  for (char& c : shape) {
    if (c >= '0' && c <= '9')
      c = '9';
  }
  EXPECT_EQ(shape.substr(shape.find('d')), "d 99:99:99") << ageText;
  uint32_t days = (config->getServerTime() - 1700000100u) / 86400;
  EXPECT_EQ(ageText.substr(0, ageText.find('d')), std::to_string(days));

  // The order of each kind: by the value, never by the text shown (10.0.0.10 after 10.0.0.2).
  ref_ptr<Note> older = new Note;
  older->timeAdded = 1600000000;
  struct Order {
    char const* what;
    ref_ptr<ColumnValue> column;
    BaseObject* first;
    BaseObject* second;
  };
  ASSERT_TRUE(set(1102, R"({"addresses": ["10.0.0.10"]})"));
  ASSERT_TRUE(testing_transport::runUntil([&] {
    auto* d = static_cast<Device*>(devices_->find(1102));
    return d && s(formatIpv4Address(d->addresses[0])) == "10.0.0.10";
  }));
  Order const orders[] = {
      {"addresses", createIpListColumn(addresses, session), device(1101), device(1102)},
      {"ages, by the time", createAgeColumn(added, session), older.get(), note},
      {"server times", createServerTimeColumn(added, session), older.get(), note},
  };
  for (Order const& o : orders) {
    SCOPED_TRACE(o.what);
    EXPECT_TRUE(o.column->less(o.first, o.second));
    EXPECT_FALSE(o.column->less(o.second, o.first));
  }
}

// Rows of fields the server's sample objects do not have.
class AddressRow final : public BaseObject {
 public:
  uint32_t address = 0;
  AddressRange range;
  vector<uint32_t> oid;
};

uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  unsigned char bytes[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

TEST_F(ObjectColumnTest, AddressColumnsAndTheirTooltips) {
  Session* session = peer_->session.get();
  ref_ptr<AddressRow> row = new AddressRow;
  row->address = ip(10, 0, 1, 11);
  row->range = AddressRange{ip(10, 0, 1, 5), ip(10, 0, 1, 9)};
  ref_ptr<ColumnValue> single = createIpColumn(memberAccess<&AddressRow::address>(), session);
  ref_ptr<ColumnValue> range = createIpRangeColumn(memberAccess<&AddressRow::range>(), session);
  ref_ptr<ColumnValue> network = createNetworkColumn(memberAccess<&AddressRow::range>(), session);
  EXPECT_EQ(s(single->text(row.get())), "10.0.1.11");
  EXPECT_EQ(s(range->text(row.get())), "10.0.1.5-10.0.1.9");
  EXPECT_FALSE(s(network->text(row.get())).empty());

  // The views register their tooltips; the field each is handed is the cell's own (for a range
  // and a network, their first address), with the session.
  static std::vector<std::string> asked;
  asked.clear();
  registerObjectTooltip(ObjectTooltipKind::ipAddress,
                        [](IWindow*, void const* field, Session* s) -> IWindow* {
                          uint32_t address = *static_cast<uint32_t const*>(field);
                          string text = formatIpv4Address(address);
                          asked.push_back(std::string(text.data(), text.size()) + (s ? " with session" : ""));
                          return createTooltipWindow("device behind " + text);
                        });
  EXPECT_EQ(tooltipOf(single.get(), row.get()), "device behind 10.0.1.11");
  EXPECT_EQ(tooltipOf(range.get(), row.get()), "device behind 10.0.1.5");
  EXPECT_EQ(tooltipOf(network.get(), row.get()), "device behind 10.0.1.5");
  EXPECT_EQ(asked, (std::vector<std::string>{"10.0.1.11 with session", "10.0.1.5 with session",
                                             "10.0.1.5 with session"}));
  // A view's tooltip that has nothing to say leaves the default: the text when the cell cuts it.
  registerObjectTooltip(ObjectTooltipKind::ipAddress,
                        [](IWindow*, void const*, Session*) -> IWindow* { return nullptr; });
  EXPECT_EQ(tooltipOf(single.get(), row.get()), "(none)");
  EXPECT_EQ(tooltipOf(single.get(), row.get(), 5), "10.0.1.11");
}

TEST_F(ObjectColumnTest, NotesShowAsTheInfoMarkerAfterTheFlagMarks) {
  Session* session = peer_->session.get();
  ref_ptr<NotesFlagsColumnValue> column = createNotesFlagsColumn(session, devices_.get());
  BaseObject* gw = devices_->find(1100);
  BaseObject* sw = devices_->find(1101);
  ASSERT_TRUE(gw && sw);
  auto marks = [&](BaseObject* row) {
    vector<IFlagMark*> out;
    column->collectMarks(row, out);
    return out;
  };
  vector<FlagLetter*> own;
  gw->getFlagMarks(own);
  ASSERT_EQ(marks(gw).size(), own.size() + 1);
  EXPECT_EQ(marks(gw).back(), infoFlagIcon());
  EXPECT_EQ(s(infoFlagIcon()->getName()), "info");
  EXPECT_TRUE(marks(sw).empty() || marks(sw).back() != infoFlagIcon());
  EXPECT_EQ(s(column->text(gw)).find("sample Note"), std::string::npos) << "the text never holds the notes";
  std::string tip = s(column->tooltipText(gw));
  EXPECT_EQ(tip.substr(tip.size() - std::strlen("Nov/15/2023 00:15:00 - sample Note")),
            "Nov/15/2023 00:15:00 - sample Note");
  vector<FlagLetter*> switchOwn;
  sw->getFlagMarks(switchOwn);
  if (switchOwn == own) {
    // The same own marks: the one without the marker is a prefix and orders first.
    EXPECT_TRUE(column->less(sw, gw));
    EXPECT_FALSE(column->less(gw, sw));
  }

  // The change event fires as notes of listed devices come, change and go.
  int fired = 0;
  ref_ptr<EventListener> listener = new guitest::FunctionListener([&](IEvent*) { ++fired; });
  column->changeEvent()->addListener(listener.get());
  std::string answer = peer_->controlAnswer(
      R"({"op": "add", "object": {"type": "Note", "name": "second note", "fields": {"objID": 1100, "timeAdded": 1700003700}}})");
  ASSERT_NE(answer.find("\"ok\": true"), std::string::npos) << answer;
  ASSERT_TRUE(testing_transport::runUntil([&] { return fired > 0; }));
  EXPECT_EQ(s(column->notesText(1100)),
            "Nov/15/2023 00:15:00 - sample Note\r\nNov/15/2023 01:15:00 - second note");
  // A note about an object nobody lists changes no row.
  fired = 0;
  ASSERT_TRUE(peer_->control(
      R"({"op": "add", "object": {"type": "Note", "name": "stray", "fields": {"objID": 987654, "timeAdded": 1}}})"));
  ASSERT_TRUE(peer_->settle());
  EXPECT_EQ(fired, 0);
  ASSERT_TRUE(peer_->control(
      R"({"op": "add", "object": {"type": "Note", "name": "switch note", "fields": {"objID": 1101, "timeAdded": 1700000000}}})"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return fired > 0; }));
  EXPECT_EQ(marks(sw).back(), infoFlagIcon());
  uint32_t switchNote = 0;
  for (BaseObject* n = notes_->next(nullptr); n; n = notes_->next(n)) {
    if (static_cast<Note*>(n)->objID == 1101)
      switchNote = n->getId();
  }
  ASSERT_NE(switchNote, 0u);
  fired = 0;
  ASSERT_TRUE(peer_->control(R"({"op": "remove", "id": )" + std::to_string(switchNote) + "}"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return fired > 0; }));
  EXPECT_TRUE(marks(sw).empty() || marks(sw).back() != infoFlagIcon());
  column->changeEvent()->removeListener(listener.get());
}

// Rows whose icon and colour the test sets.
class IconRows final : public IEnum {
 public:
  BaseObject* find(uint32_t) override { return nullptr; }
  IBase* subscribe(EnumCallback) override { return nullptr; }
  uintptr_t getIcon(BaseObject* entry) override { return entry->getId() == 1 ? icon : 0; }
  Color getTextColor(BaseObject* entry) override {
    return entry->getId() == 1 ? Color::fromColorRef(0x00FFFFFF) : Color::fromColorRef(0x80000000);
  }
  uintptr_t icon = 0;
};

TEST_F(ObjectColumnTest, TheIconColumnDrawsOnlyWhereAnIconFits) {
  Icon* image = programImage(2105);
  ASSERT_TRUE(image);
  ref_ptr<IconRows> rows = new IconRows;
  rows->icon = uintptr_t(image->getHandle());
  ref_ptr<IconColumnValue> column = createIconColumn(rows.get());
  ref_ptr<BaseObject> withIcon = new BaseObject(1, "a");
  ref_ptr<BaseObject> without = new BaseObject(2, "b");
  struct Case {
    BaseObject* row;
    int width;
    int used;
  };
  for (Case c : {Case{withIcon.get(), 16, 16}, Case{withIcon.get(), 15, 0}, Case{withIcon.get(), 200, 16},
                 Case{without.get(), 200, 0}}) {
    EXPECT_EQ(column->paint(dc_, c.row, 0, Rect(3, 0, 3 + c.width, 16)), c.used) << c.width;
  }
  EXPECT_TRUE(s(column->text(withIcon.get())).empty());
  EXPECT_EQ(tooltipOf(column.get(), withIcon.get()), "(none)");
  // Colours compare as signed numbers: 0x80000000 is the smallest.
  EXPECT_TRUE(column->less(without.get(), withIcon.get()));
  EXPECT_FALSE(column->less(withIcon.get(), without.get()));
}

}  // namespace
