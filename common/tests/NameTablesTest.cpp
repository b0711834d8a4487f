// Name tables: the documented rows, order and uniqueness, and the manufacturer table against the
// registry file it was generated from (read here independently, row by row).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "common/convert/NameTables.h"

namespace {

TEST(NameTables, DocumentedRows) {
  EXPECT_STREQ(serviceName(22), "ssh");
  EXPECT_STREQ(serviceName(1), "tcpmux");
  EXPECT_STREQ(serviceName(161), "snmp");
  EXPECT_STREQ(serviceName(8291), "tulmar");
  EXPECT_STREQ(serviceName(27960), "quake3");
  EXPECT_EQ(serviceName(2), nullptr);
  EXPECT_EQ(serviceName(65535), nullptr);
  EXPECT_STREQ(ipProtocolName(17), "udp");
  EXPECT_STREQ(ipProtocolName(98), "encap");
  EXPECT_EQ(ipProtocolName(7), nullptr);
  EXPECT_STREQ(ethertypeName(0x0800), "ip");
  EXPECT_STREQ(ethertypeName(0x8100), "rarp");
  EXPECT_STREQ(ethertypeName(0), "ip");
  EXPECT_EQ(ethertypeName(0x9999), nullptr);
  EXPECT_EQ(tableSize(serviceTable()), 232u);
  EXPECT_EQ(tableSize(ipProtocolTable()), 24u);
  EXPECT_EQ(tableSize(ethertypeTable()), 8u);
}

TEST(NameTables, OrderedTablesAscendWithUniqueIds) {
  for (NameEntry const* table : {serviceTable(), ipProtocolTable(), manufacturerTable()}) {
    unsigned n = tableSize(table);
    ASSERT_GT(n, 0u);
    for (unsigned i = 1; i < n; ++i)
      ASSERT_LT(table[i - 1].id, table[i].id) << i;
    for (unsigned i = 0; i < n; ++i)
      ASSERT_STREQ(findName(table, n, table[i].id), table[i].name);
  }
  EXPECT_EQ(tableSize(manufacturerTable()), manufacturerTableSize());
}

// Every row of the registry file is in the table with its name (blanks collapsed, cut to 89
// characters), and nothing else is: the generator is checked against a second reading.
TEST(NameTables, ManufacturersMatchTheRegistry) {
  std::ifstream in("/usr/share/ieee-data/oui.txt");
  ASSERT_TRUE(in) << "the Debian package ieee-data is not installed";
  std::map<uint32_t, std::string> expected;
  std::string line;
  while (std::getline(in, line)) {
    // "<6 hex digits>  (base 16)  <name>", blanks around.
    size_t start = line.find_first_not_of(" \t");
    size_t mark = line.find("(base 16)");
    if (start == std::string::npos || mark == std::string::npos || line.size() < start + 6)
      continue;
    std::string id = line.substr(start, 6);
    if (id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
        line.find_first_not_of(" \t", start + 6) != mark)
      continue;
    std::string name;
    for (char c : line.substr(mark + 9)) {
      bool blank = c == ' ' || (c >= '\t' && c <= '\r');
      if (blank && (name.empty() || name.back() == ' '))
        continue;
      name.push_back(blank ? ' ' : c);
    }
    while (!name.empty() && name.back() == ' ')
      name.pop_back();
    // Cut to 89 characters, counting UTF-8 lead bytes only.
    unsigned chars = 0;
    size_t cut = 0;
    while (cut < name.size() && (chars < 89 || (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)) {
      if ((static_cast<unsigned char>(name[cut]) & 0xC0) != 0x80)
        ++chars;
      ++cut;
    }
    name.resize(cut);
    expected.emplace(std::stoul(id, nullptr, 16), name);
  }
  ASSERT_GT(expected.size(), 10000u);
  EXPECT_EQ(manufacturerTableSize(), expected.size());
  for (auto const& [oui, name] : expected) {
    char const* got = manufacturerName(oui);
    ASSERT_NE(got, nullptr) << std::hex << oui;
    EXPECT_EQ(std::string(got), name) << std::hex << oui;
  }
  // An id that the registry does not hold (it is reserved for local use) has no name.
  EXPECT_EQ(expected.count(0xFFFFFF), 0u);
  EXPECT_EQ(manufacturerName(0xFFFFFF), nullptr);
  EXPECT_EQ(manufacturerName(0x1000000), nullptr);
}

TEST(NameTables, OuiKeyTakesByteZeroHighest) {
  unsigned char const mac[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  EXPECT_EQ(ouiOf(mac), 0x123456u);
}

}  // namespace

namespace {

TEST(NameTables, EnumerationsAreMadeOnceAndNameByTableId) {
  EXPECT_EQ(getServiceNames(), getServiceNames());
  EXPECT_EQ(getManufacturerNames(), getManufacturerNames());
  EXPECT_EQ(std::string(getServiceNames()->getName(22).c_str()), "ssh");
  EXPECT_EQ(std::string(getIpProtocolNames()->getName(17).c_str()), "udp");
  EXPECT_EQ(std::string(getEthertypeNames()->getName(0x86DD).c_str()), "ipv6");
  EXPECT_TRUE(getServiceNames()->getName(2).empty());
  NameEntry const& row = manufacturerTable()[manufacturerTableSize() / 2];
  EXPECT_EQ(std::string(getManufacturerNames()->getName(row.id).c_str()), row.name);
  EXPECT_TRUE(getManufacturerNames()->getName(0xFFFFFF).empty());
}

}  // namespace

namespace {

TEST(NameTables, ManufacturerEnumerationWalksEveryRowInOrder) {
  IEnum* names = getManufacturerNames();
  unsigned n = 0;
  uint32_t last = 0;
  for (BaseObject* e = names->next(nullptr); e; e = names->next(e)) {
    if (n) {
      ASSERT_LT(last, e->getId());
    }
    last = e->getId();
    ++n;
  }
  EXPECT_EQ(n, manufacturerTableSize());
}

}  // namespace
