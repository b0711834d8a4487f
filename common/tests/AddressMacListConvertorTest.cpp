// The MAC list of an address: sorted, without repeats, the first match only, both text forms,
// and the session's live mapping list from the test server.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "SessionPeer.h"
#include "TextValues.h"
#include "common/convert/AddressMacListConvertor.h"
#include "common/convert/ClientContext.h"
#include "common/convert/ManufacturerConvertors.h"
#include "common/convert/NameTables.h"
#include "common/convert/text/AddressText.h"
#include "common/mirror/ObjectEnum.h"
#include "common/object/TypeRegistry.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

using testing_text::ip;
using testing_text::str;

// A row of the generated manufacturer table with a plain name whose MACs sort after 02:...
NameEntry const* someRow() {
  // Returns the first row that fits, or null, which the caller has to check.
  for (NameEntry const* e = manufacturerTable(); e->name; ++e) {
    // An id from 0x100000 up makes the first byte at least 0x10, which places the MAC after one
    // starting with 02.
    bool plain = *e->name != 0 && e->id >= 0x100000;
    for (char const* p = e->name; *p; ++p)
      plain = plain && static_cast<unsigned char>(*p) < 0x80;
    if (plain)
      return e;
  }
  return nullptr;
}

// Values are cut to their low eight bits.
vector<uint8_t> macOf(std::initializer_list<unsigned> bytes) {
  vector<uint8_t> out;
  for (unsigned b : bytes)
    out.push_back(uint8_t(b));
  return out;
}

// A mapping list filled by hand, so that the convertor can be tested without a session. The ids
// matter: the list is walked in their order, which decides what counts as the first match.
class MappingList {
 public:
  MappingList() : list(new ObjectEnum) { registerObjectTypes(); }
  void add(uint32_t id, char const* address, vector<uint8_t> const& mac) {
    // This reference ends with the call; afterwards the mapping lives on through the list.
    ref_ptr<MacMapping> m = new MacMapping;
    m->setId(id);
    m->address = ip(address);
    m->mac = mac;
    list->insert(m.get());
  }
  ref_ptr<ObjectEnum> list;
};

// Runs one list through the combinations of the two flags and compares whole texts, so order,
// separators and dropped repeats are all checked together.
TEST(AddressMacListConvertor, CollectsSortsAndDropsRepeats) {
  FakeClientContext context;
  NameEntry const* row = someRow();
  ASSERT_NE(row, nullptr);
  // The shift binds tighter than the mask, so each expression picks one byte of the id.
  vector<uint8_t> known = macOf({row->id >> 16 & 0xFF, row->id >> 8 & 0xFF, row->id & 0xFF, 1, 2, 3});
  vector<uint8_t> local = macOf({0xFE, 0xFF, 0xFF, 0x0A, 0x0B, 0x0C});
  vector<uint8_t> low = macOf({0x02, 0, 0, 0, 0, 1});
  // Neither prefix may be in the table, since the expected texts leave the name after " - " empty.
  ASSERT_EQ(manufacturerName(ouiOf(local.data())), nullptr);
  ASSERT_EQ(manufacturerName(ouiOf(low.data())), nullptr);
  MappingList m;
  // Walked in id order: local first, then low, a repeat of local, another address, a short MAC.
  m.add(10, "10.0.0.1", local);
  m.add(11, "10.0.0.1", low);
  m.add(12, "10.0.0.1", local);
  m.add(13, "10.0.0.2", known);
  // Five bytes still match the address; the entry is shown as placeholders and "unknown" instead
  // of being skipped.
  m.add(14, "10.0.0.3", macOf({1, 2, 3, 4, 5}));
  m.add(15, "10.0.0.2", low);

  std::string knownPlain = str(formatMacAddress(known.data(), 6));
  std::string knownCompact = str(formatMacWithManufacturer(known.data(), 6));
  // If both forms were equal, the cases with manufacturer could not tell them apart.
  ASSERT_NE(knownCompact, knownPlain);
  std::string knownName = row->name;
  struct Case {
    char const* address;
    bool firstOnly, withManufacturer;
    std::string text;
  };
  Case const cases[] = {
      {"10.0.0.1", false, false, "02:00:00:00:00:01 - , FE:FF:FF:0A:0B:0C - "},
      {"10.0.0.1", true, false, "FE:FF:FF:0A:0B:0C - "},
      {"10.0.0.1", false, true, "02:00:00:00:00:01, FE:FF:FF:0A:0B:0C"},
      {"10.0.0.2", false, false, "02:00:00:00:00:01 - , " + knownPlain + " - " + knownName},
      {"10.0.0.2", false, true, "02:00:00:00:00:01, " + knownCompact},
      {"10.0.0.2", true, true, knownCompact},
      {"10.0.0.3", false, false, "XX:XX:XX:XX:XX:XX - unknown"},
      {"10.0.0.9", false, false, ""},
      {"0.0.0.0", false, true, ""},
  };
  for (Case const& c : cases) {
    ref_ptr<IConvertor> conv = newAddressMacListConvertor(m.list.get(), c.firstOnly, c.withManufacturer);
    uint32_t a = ip(c.address);
    EXPECT_EQ(str(conv->toString(&a)), c.text)
        << c.address << " " << c.firstOnly << " " << c.withManufacturer;
  }
}

// Without a list or a session the text is empty, and input is refused even when it is a
// well-formed address.
TEST(AddressMacListConvertor, DisplayOnlyAndWithoutMappings) {
  // The cast selects the overload; a bare nullptr would fit both the list and the session pointer.
  ref_ptr<IConvertor> none = newAddressMacListConvertor(static_cast<IEnum*>(nullptr), false, false);
  uint32_t a = ip("10.0.0.1");
  EXPECT_EQ(str(none->toString(&a)), "");
  EXPECT_FALSE(none->isValid(string("10.0.0.1")));
  // Must leave the address untouched, as this kind only displays.
  none->fromString(&a, string("1.2.3.4"));
  EXPECT_EQ(a, ip("10.0.0.1"));
  EXPECT_EQ(str(none->typeName()), "convertor");
  EXPECT_TRUE(none->isSet(&a));
  ref_ptr<IConvertor> noSession = newAddressMacListConvertor(static_cast<Session*>(nullptr), false, false);
  EXPECT_EQ(str(noSession->toString(&a)), "");
}

// Uses one convertor throughout, made before the mappings are known to have arrived, to show that
// its text follows the mirror.
TEST(AddressMacListConvertor, FollowsTheSessionsMappingList) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  ref_ptr<IConvertor> conv = newAddressMacListConvertor(p.session.get(), false, false);
  AMirror* mirror = p.session->getMirror<MacMapping>();
  ASSERT_NE(mirror, nullptr);
  // The mappings arrive through the event loop, so the text is meaningful only once the mirror is
  // fresh.
  ASSERT_TRUE(runUntil([&] { return mirror->isFresh(); }));
  // The sample network maps 10.9.0.1 to one locally administered MAC.
  uint32_t a = ip("10.9.0.1");
  EXPECT_EQ(str(conv->toString(&a)), "02:A1:B2:C3:D4:E5 - ");
  ASSERT_TRUE(p.control(
      R"({"op": "add", "object": {"type": "Mac Mapping", "name": "second", "fields": {"address": "10.9.0.1", "mac": "0200000000aa"}}})"));
  // One mapping from the sample network and the one just added.
  ASSERT_TRUE(runUntil([&] { return mirror->count() == 2; }));
  // The later mapping comes first, because 02:00 sorts before 02:A1.
  EXPECT_EQ(str(conv->toString(&a)), "02:00:00:00:00:AA - , 02:A1:B2:C3:D4:E5 - ");
}

}  // namespace
