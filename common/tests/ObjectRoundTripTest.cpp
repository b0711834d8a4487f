// One sample object of every registered type, with a changed value in every field a command
// carries, written for a command (mask 5), decoded by the test server's own M2 codec and kept
// in a list there, sent back in a get-all page and read as the server's objects are (mask 7):
// equal to what was sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "TypeTesting.h"
#include "common/object/TypeRegistry.h"
#include "message/Ids.h"
#include "runtime/ByteOrder.h"
#include "runtime/tests/ShellWord.h"

namespace {

// Sets every field in the write mask to a value unlike the defaults; the values differ by field
// so that two fields swapped on the way would show.
void fillSample(BaseObject* object, uint32_t seed) {
  ObjectInterface* t = object->getIface();
  uint32_t k = 0;
  for (ObjectProperty* p : t->properties) {
    ++k;
    if (!p->inMask(field::maskWrite) || p->name == "sys-id" || !p->access || !p->codec->fieldId())
      continue;
    void* m = p->member(object);
    uint32_t v = seed * 1000 + k;
    switch (p->typeCode) {
      case vt::boolean:
        *static_cast<bool*>(m) = !*static_cast<bool*>(m);
        break;
      case vt::u32:
      case vt::id:
      case vt::color:
      case vt::time:
      case vt::ipv4:
        *static_cast<uint32_t*>(m) = v;
        break;
      case vt::u64:
        *static_cast<uint64_t*>(m) = 0x100000000ull * k + seed;
        break;
      case vt::text: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %u \xc3\xbc\r\nend", p->name.c_str(), v);
        *static_cast<string*>(m) = buf;
        break;
      }
      case vt::raw:
        *static_cast<vector<uint8_t>*>(m) = {uint8_t(k), 0, 0xFF, uint8_t(seed), 0x80, 7};
        break;
      case vt::u32List:
      case vt::ipv4List:
        *static_cast<vector<uint32_t>*>(m) = {v, 0xFFFFFFFF, 0, k};
        break;
      case vt::textList:
        *static_cast<vector<string>*>(m) = {p->name, string(), string("second item")};
        break;
      case vt::ipv6: {
        uint8_t const bytes[16] = {0x20, 0x01, 0x0d, 0xb8,          0,         0, 0, 0, 0, 0, 0,
                                   0,    0,    0,    uint8_t(seed), uint8_t(k)};
        addr6* a = static_cast<addr6*>(m);
        for (unsigned i = 0; i < 16; ++i)
          a->bytes()[i] = bytes[i];
        break;
      }
      default:
        ADD_FAILURE() << t->typeName.c_str() << "." << p->name.c_str() << ": no sample for code "
                      << p->typeCode;
    }
  }
}

bool writeFile(string const& path, ob::bytes const& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  // An empty list's page has no bytes, and no buffer to hand to fwrite.
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

bool readFile(string const& path, ob::bytes& data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  unsigned char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    for (size_t i = 0; i < n; ++i)
      data.push_back(buf[i]);
  }
  std::fclose(f);
  return true;
}

TEST(ObjectRoundTrip, EveryTypeThroughTheTestServer) {
  registerObjectTypes();
  string dir = string(ZORV_BINARY_DIR) + "/common/roundtrip";
  ASSERT_EQ(std::system(("mkdir -p " + testing_shell::shellWord(dir)).c_str()), 0);
  std::string command =
      "python3 " + testing_shell::shellWord(string(ZORV_SOURCE_DIR) + "/common/tests/data/m2_roundtrip.py") +
      " " + testing_shell::shellWord(string(ZORV_SOURCE_DIR) + "/tools/testpeer") + " " +
      testing_shell::shellWord(dir);
  vector<ref_ptr<BaseObject>> sent;
  uint32_t seed = 0;
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    ++seed;
    ref_ptr<BaseObject> o = t->factory();
    o->setId(5000 + seed);
    char name[48];
    std::snprintf(name, sizeof name, "sample %u", seed);
    o->setName(name);
    fillSample(o.get(), seed);
    // What the type derives after a read (names, totals, addresses) is part of the sample.
    o->readFields(ob::message(), field::maskRead);
    ob::message msg;
    o->writeFields(msg, field::maskWrite);
    char file[32];
    std::snprintf(file, sizeof file, "type%02u.m2", seed);
    ASSERT_TRUE(writeFile(dir + "/" + file, msg.flatten()));
    command += " " + testing_shell::shellWord(t->typeName + "=" + dir + "/" + file);
    sent.push_back(o);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command.c_str();

  seed = 0;
  for (ref_ptr<BaseObject> const& o : sent) {
    ++seed;
    ObjectInterface* t = o->getIface();
    SCOPED_TRACE(t->typeName.c_str());
    char file[40];
    std::snprintf(file, sizeof file, "/type%02u.m2.page", seed);
    ob::bytes flat;
    ASSERT_TRUE(readFile(dir + file, flat));
    ob::message page(flat);
    vector<ob::bytes> objs = page.get<ob::MessageArray>(ob::STD_OBJS);
    ASSERT_EQ(objs.size(), 1u);
    ref_ptr<BaseObject> back = t->factory();
    back->readFields(ob::message(objs[0]), field::maskRead);
    EXPECT_EQ(back->getId(), o->getId());
    EXPECT_EQ(back->name(), o->name());
    unsigned compared = 0;
    for (ObjectProperty* p : t->properties) {
      if (!p->inMask(field::maskWrite) || p->typeCode == vt::none)
        continue;
      ++compared;
      EXPECT_TRUE(p->equalValues(back.get(), o.get()))
          << p->name.c_str() << ": sent " << type_testing::valueText(o.get(), p->name.c_str()).c_str()
          << ", got " << type_testing::valueText(back.get(), p->name.c_str()).c_str();
    }
    EXPECT_GE(compared, 2u);
  }
}

// The test server's sample network, every list it serves, through the client: each object read
// from its get-all page as a mirror reads it and written back for a command holds every stored
// value the server has.
TEST(ObjectRoundTrip, TheSampleNetworkThroughTheClient) {
  registerObjectTypes();
  string dir = string(ZORV_BINARY_DIR) + "/common/samplenet";
  std::string script =
      "python3 " +
      testing_shell::shellWord(string(ZORV_SOURCE_DIR) + "/common/tests/data/m2_sample_network.py") + " " +
      testing_shell::shellWord(string(ZORV_SOURCE_DIR) + "/tools/testpeer") + " ";
  ASSERT_EQ(std::system(("mkdir -p " + testing_shell::shellWord(dir)).c_str()), 0);
  ASSERT_EQ(std::system((script + "pages " + testing_shell::shellWord(dir)).c_str()), 0);
  FILE* lists = std::fopen((dir + "/lists.txt").c_str(), "r");
  ASSERT_NE(lists, nullptr);
  char line[128];
  unsigned types = 0, objects = 0;
  while (std::fgets(line, sizeof line, lists)) {
    unsigned listId = 0;
    char name[100] = {};
    if (std::sscanf(line, "%u\t%99[^\n]", &listId, name) != 2)
      continue;
    ObjectInterface* t = TypeRegistry::instance().findType(string(name));
    ASSERT_NE(t, nullptr) << name;
    ob::bytes flat, back;
    string path = dir + "/" + std::to_string(listId).c_str();
    ASSERT_TRUE(readFile(path + ".page", flat));
    ob::message page(flat);
    vector<ob::bytes> elements = page.get<ob::MessageArray>(ob::STD_OBJS);
    for (ob::bytes const& element : elements) {
      ref_ptr<BaseObject> o = t->factory();
      o->readFields(ob::message(element), field::maskRead);
      ob::message command;
      o->writeFields(command, field::maskWrite);
      ob::bytes record = command.flatten();
      unsigned char length[4];
      storeLe32(length, record.size());
      for (unsigned char c : length)
        back.push_back(c);
      for (unsigned char c : record)
        back.push_back(c);
      ++objects;
    }
    ASSERT_TRUE(writeFile(path + ".back", back));
    ++types;
  }
  std::fclose(lists);
  EXPECT_GE(types, 45u);
  EXPECT_GE(objects, 160u);
  EXPECT_EQ(std::system((script + "check " + testing_shell::shellWord(dir)).c_str()), 0);
}

}  // namespace
