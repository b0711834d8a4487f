// The router-system rows without a server: the tables' paths, the rows' marks and colours with
// their shared letters, and the wireless rate names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/router/QenPaths.h"
#include "client/router/QenRows.h"
#include "common/object/TypeRegistry.h"

namespace qenrowstest {

// Exercises the router-system row classes and free functions as tables of cases, with no session,
// window or mirror involved. Paths, rate names and strength groups are computed from literal input
// and compared with literal output. For marks, this helper asks a row for its flag marks and joins
// their letters in the order given, leaving out the shared disabled mark, so a disabled row shows
// only its other letters. The fixture registers the object types before rows are built.
std::string letters(BaseObject const& row) {
  vector<FlagLetter*> marks;
  row.getFlagMarks(marks);
  std::string out;
  for (FlagLetter* m : marks) {
    if (m != disabledFlagLetter())
      out += m->letter();
  }
  return out;
}

class QenRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
};

TEST_F(QenRowsTest, TablePaths) {
  // As a device id, noId asks for the path over all devices; as a result of qenPathDevice it means
  // that the path names no single device.
  constexpr uint32_t all = BaseObject::noId;
  struct Case {
    QenTable table;
    std::vector<uint32_t> one;
    // Empty where a table can only be read per device. Where a path exists, the second number
    // becomes 79 and the device drops out: {103, 78, 7, 20, 9} turns into {103, 79, 20, 9}.
    std::vector<uint32_t> every;
  } const cases[] = {
      {QenTable::Files, {103, 78, 7, 72}, {}},
      {QenTable::Packages, {103, 78, 7, 24, 23}, {}},
      {QenTable::Interfaces, {103, 78, 7, 20, 0}, {}},
      {QenTable::Ips, {103, 78, 7, 20, 1}, {}},
      {QenTable::Arps, {103, 78, 7, 20, 8}, {}},
      {QenTable::SimpleQueues, {103, 78, 7, 20, 9}, {103, 79, 20, 9}},
      {QenTable::Neighbors, {103, 78, 7, 20, 62}, {}},
      {QenTable::DhcpLeases, {103, 78, 7, 23, 1}, {}},
      {QenTable::Routes, {103, 78, 7, 44, 1}, {}},
      {QenTable::Registrations, {103, 78, 7, 88, 1}, {103, 79, 88, 1}},
  };
  for (Case const& c : cases) {
    vector<uint32_t> one = qenTablePath(c.table, 7);
    vector<uint32_t> every = qenTablePath(c.table, all);
    EXPECT_EQ(std::vector<uint32_t>(one.begin(), one.end()), c.one) << uint32_t(c.table);
    EXPECT_EQ(std::vector<uint32_t>(every.begin(), every.end()), c.every) << uint32_t(c.table);
    EXPECT_EQ(qenPathDevice(one), 7u);
    // For the eight tables without such a path this also checks that an empty path yields noId.
    EXPECT_EQ(qenPathDevice(every), all);
  }
  EXPECT_EQ(qenPathDevice(vector<uint32_t>{103, 15}), all);
}

TEST_F(QenRowsTest, MarksAndColours) {
  constexpr uint32_t plain = 0xFFFFFFFF;  // the base class's colour
  auto ip = [](bool disabled, bool invalid, bool dynamic) {
    QenIpRow r;
    r.disabled = disabled;
    r.invalid = invalid;
    r.dynamic = dynamic;
    return r;
  };
  struct Case {
    char const* what;
    std::string marks;
    uint32_t color;
    BaseObject const* row;
  };
  // The third row is disabled and invalid yet expects no letters and grey, so disabled suppresses
  // the invalid mark and wins the colour; the fourth shows that the dynamic mark survives.
  QenIpRow ips[] = {ip(false, false, false), ip(false, true, true), ip(true, true, false),
                    ip(true, false, true)};
  QenArpRow arp;
  arp.invalid = true;
  arp.dynamic = true;
  QenSimpleQueueRow queue;
  queue.dynamic = true;
  QenInterfaceRow iface;
  iface.dynamic = true;
  QenDhcpLeaseRow lease;
  lease.dynamic = true;
  QenRouteRow routes[6];
  // Types 2, 3, 4, 6 and 8 give C, S, r, o and b; 5 stands for a type without a letter.
  uint32_t kinds[] = {2, 3, 4, 6, 8, 5};
  for (int i = 0; i < 6; ++i)
    routes[i].type = kinds[i];
  routes[0].active = true;
  routes[1].dynamic = true;
  // Letter order is part of the expectation: an address gives "ID" where an ARP entry gives "DI",
  // and a route's type letter comes after A or D.
  Case const cases[] = {
      {"ip", "", plain, &ips[0]},
      {"ip invalid dynamic", "ID", qenInvalidText, &ips[1]},
      {"ip disabled invalid", "", qenGreyText, &ips[2]},
      {"ip disabled dynamic", "D", qenGreyText, &ips[3]},
      {"arp", "DI", qenInvalidText, &arp},
      {"queue", "D", plain, &queue},
      {"interface", "D", plain, &iface},
      {"lease", "D", plain, &lease},
      {"route connected active", "AC", plain, &routes[0]},
      {"route static dynamic", "DS", plain, &routes[1]},
      {"route rip", "r", plain, &routes[2]},
      {"route ospf", "o", plain, &routes[3]},
      {"route bgp", "b", plain, &routes[4]},
      {"route other", "", plain, &routes[5]},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(letters(*c.row), c.marks) << c.what;
    // Here plain is only a marker for "no own colour"; the qualified call bypasses any override,
    // so the row is compared with what the base class answers.
    if (c.color != plain)
      EXPECT_EQ(c.row->getTextColor().colorRef(), c.color) << c.what;
    else
      EXPECT_EQ(c.row->getTextColor(), c.row->BaseObject::getTextColor()) << c.what;
  }
  // One shared mark per letter and name, colour 0.
  EXPECT_EQ(qenLetter('D', "dynamic"), qenLetter('D', "dynamic"));
  // Both lists end in the dynamic mark, and comparing the pointers proves that different row
  // classes hand out the same object.
  vector<FlagLetter*> a, b;
  ips[1].getFlagMarks(a);
  lease.getFlagMarks(b);
  EXPECT_EQ(a.back(), b.back());
  EXPECT_EQ(a.back()->color(), 0u);
  EXPECT_EQ(std::string(a.back()->text().c_str()), "dynamic");
}

TEST_F(QenRowsTest, WirelessRateNames) {
  // Numbers outside 0 to 3 and 8 to 15 must give an empty string, not null, which EXPECT_STREQ
  // would tell apart.
  struct Case {
    uint32_t rate;
    char const* name;
  } const cases[] = {{0, "1Mbps"},   {1, "2Mbps"},   {2, "5.5Mbps"}, {3, "11Mbps"},  {4, ""},
                     {8, "6Mbps"},   {9, "9Mbps"},   {10, "12Mbps"}, {11, "18Mbps"}, {12, "24Mbps"},
                     {13, "36Mbps"}, {14, "48Mbps"}, {15, "54Mbps"}, {16, ""},       {999, ""}};
  for (Case const& c : cases)
    EXPECT_STREQ(wirelessRateName(c.rate), c.name) << c.rate;
}

TEST_F(QenRowsTest, SignalStrengthRowsByGroupPosition) {
  // The id is the group's position, so two groups of equal strength stay two rows; the third
  // number of a group does not appear in the row.
  struct Row {
    uint32_t id, strength, rate;
    bool operator==(Row const&) const = default;
  };
  // Strengths are negative numbers held unsigned: -60 becomes 4294967236.
  uint32_t const minus60 = uint32_t(-60);
  struct Case {
    char const* what;
    std::vector<uint32_t> numbers;
    std::vector<Row> rows;
  } const cases[] = {
      {"none", {}, {}},
      {"one", {minus60, 3, 7}, {{0, minus60, 3}}},
      {"equal strengths both show", {minus60, 3, 0, minus60, 15, 0}, {{0, minus60, 3}, {1, minus60, 15}}},
      {"an incomplete last group is dropped", {minus60, 3, 0, 50, 8}, {{0, minus60, 3}}},
      {"too short for a group", {1, 2}, {}},
  };
  for (Case const& c : cases) {
    vector<uint32_t> numbers;
    for (uint32_t n : c.numbers)
      numbers.push_back(n);
    std::vector<Row> got;
    for (ref_ptr<SignalStrengthRow> const& r : signalStrengthRows(numbers))
      got.push_back({r->getId(), r->strength, r->rate});
    EXPECT_EQ(got, c.rows) << c.what;
  }
}

}  // namespace qenrowstest
