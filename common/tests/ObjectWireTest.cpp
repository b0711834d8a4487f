// Objects written for a command (mask 5) as the test server's own M2 codec reads them: exactly
// the message ids and value kinds the field dictionary gives, nothing more.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/object/gen/TypeClasses.h"
#include "runtime/tests/ShellWord.h"

namespace {

// Writes the flattened command message to a file in the build directory and returns its path. The
// file is closed before returning, so its bytes are complete when the script opens it. If it can't
// be opened, a failure is recorded and the path is still returned.
string writeFlat(BaseObject const* object, char const* file) {
  ob::message msg;
  object->writeFields(msg, field::maskWrite);
  ob::bytes flat = msg.flatten();
  string path = string(ZORV_BINARY_DIR) + "/common/" + file;
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fwrite(flat.data(), 1, flat.size(), f);
    std::fclose(f);
  }
  return path;
}

// The comparison is made by the Python script, which gets the dictionary and one "type=path"
// argument per object. Type names such as "Network Map" contain a space, so each pair is quoted as
// one shell word.
TEST(ObjectWire, CommandFieldsAreThoseOfTheDictionary) {
  registerObjectTypes();
  ref_ptr<Device> device = new Device;
  device->setId(12);
  device->setName("core switch");
  device->dnsNames = {string("sw.example")};
  device->pwd = "secret";
  ref_ptr<NetworkMap> map = new NetworkMap;
  map->setName("site");
  ref_ptr<Config> config = new Config;
  config->notifyIDs = {1, 2};
  string source = ZORV_SOURCE_DIR;
  std::string command =
      "python3 " + testing_shell::shellWord(source + "/common/tests/data/m2_fields.py") + " " +
      testing_shell::shellWord(source + "/common/object/types/FieldDictionary.txt") + " " +
      testing_shell::shellWord(source + "/tools/testpeer") + " " +
      testing_shell::shellWord("Device=" + writeFlat(device, "wire-device.m2")) + " " +
      testing_shell::shellWord("Network Map=" + writeFlat(map, "wire-map.m2")) + " " +
      testing_shell::shellWord("Server Configuration=" + writeFlat(config, "wire-config.m2"));
  // A non-zero result from the shell fails the test, and the whole command is printed so it can be
  // run by hand.
  EXPECT_EQ(std::system(command.c_str()), 0) << command.c_str();
}

}  // namespace
