// Object messages from the server that hold more than the type knows, and the device password
// copy that the client never keeps.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "base/Debug.h"
#include "common/object/ObjectInterface.h"
#include "common/types/Device.h"

using type_testing::fieldId;

namespace {

unsigned occurrences(string const& text, char const* what) {
  unsigned n = 0;
  for (unsigned at = text.find(what); at != string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(ObjectInput, UnknownFieldsStayOutAndAreLoggedOncePerType) {
  registerObjectTypes();
  ref_ptr<BaseObject> note = type_testing::make("Note");
  note->getIface()->rearmUnknownFieldsWarning();
  ob::message msg;
  msg.set<ob::U32>(fieldId(note.get(), "objID"), 77);
  msg.set<ob::U32>(0x10FFF1, 5);  // no field of any type
  msg.set<ob::String>(0x10FFF2, string("stray"));
  msg.set<ob::U32>(0xFE0005, 9);  // a protocol field (the next id) is no unknown field
  debugLog("-");
  note->readFields(msg, field::maskRead);
  EXPECT_EQ(type_testing::valueText(note.get(), "objID"), "77");
  string tail = debugLogTail();
  EXPECT_EQ(occurrences(tail, "ObjectInterface(Note): "), 1u) << tail.c_str();
  EXPECT_NE(tail.find("0x10FFF1"), string::npos);
  EXPECT_NE(tail.find("0x10FFF2"), string::npos);
  EXPECT_EQ(tail.find("0xFE0005"), string::npos);
  // The same message again, and another object of the type: no second line.
  ref_ptr<BaseObject> other = type_testing::make("Note");
  other->readFields(msg, field::maskRead);
  note->readFields(msg, field::maskRead);
  EXPECT_EQ(occurrences(debugLogTail(), "ObjectInterface(Note): "), 1u);
  // The object dumps only its own fields.
  ob::message written;
  note->writeFields(written, field::maskRead);
  EXPECT_FALSE(written.has<ob::U32>(0x10FFF1));
  EXPECT_FALSE(written.has<ob::String>(0x10FFF2));
}

TEST(ObjectInput, AMessageOfKnownFieldsOnlyLogsNothing) {
  registerObjectTypes();
  ref_ptr<BaseObject> tool = type_testing::make("Tool");
  ob::message msg;
  msg.set<ob::U32>(fieldId(tool.get(), "type"), 3);
  msg.set<ob::U32>(fieldId(tool.get(), "deviceID"), 12);
  debugLog("-");
  string before = debugLogTail();
  tool->readFields(msg, field::maskWrite);
  tool->readFields(msg, field::maskComputed);  // nothing read, nothing unknown
  EXPECT_EQ(debugLogTail(), before);
}

TEST(ObjectInput, TheServersPasswordCopyIsDroppedOnRead) {
  registerObjectTypes();
  ref_ptr<BaseObject> made = type_testing::make("Device");
  Device* device = dynamic_cast<Device*>(made.get());
  ASSERT_NE(device, nullptr);
  ob::message msg;
  msg.set<ob::String>(fieldId(device, "passwordCopy"), string("copied-secret"));
  msg.set<ob::String>(fieldId(device, "pwd"), string("own-secret"));
  device->readFields(msg, field::maskRead);
  EXPECT_EQ(device->passwordCopy, "");
  EXPECT_EQ(device->pwd, "own-secret");
  ob::message out;
  device->writeFields(out, field::maskRead);
  EXPECT_EQ(out.get<ob::String>(fieldId(device, "passwordCopy")), "");
}

}  // namespace
