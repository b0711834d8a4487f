// Objects as clipboard XML: the exact layout, defaults left out, secrets never written, the
// escapes, every registered type written and read back, our documents checked by Python's
// xml.etree and xmllint, and documents Python writes read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/object/ObjectInterface.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Device.h"
#include "common/xml/ObjectXml.h"
#include "common/xml/XmlStore.h"
#include "message/tests/TransportFakes.h"
#include "runtime/StringBuf.h"
#include "runtime/tests/ShellWord.h"

namespace {

// Copies by size, so bytes after an embedded NUL still count when a test compares or prints the
// text.
std::string std_(string const& s) {
  return std::string(s.data(), s.size());
}

// One writer serves all objects, each written through its own interface, so a document can mix
// types. An empty list gives just the head and the tail. The pointers are only borrowed: the
// caller keeps the objects alive during the call.
string document(std::vector<BaseObject*> const& objects) {
  ostringstream out;
  writeXmlHead(out);
  XmlObjectWriter writer(out);
  for (BaseObject* o : objects)
    writer.write(o->getIface(), o);
  writeXmlTail(out);
  return out.str();
}

// Reads the document's objects back into new objects of their registered types.
std::vector<ref_ptr<BaseObject>> readBack(string const& text, std::string* error = nullptr) {
  ref_ptr<XmlStore> store = xmlStoreFromText(text);
  std::vector<ref_ptr<BaseObject>> out;
  OldMessage record;
  // The same record is refilled for each element, so nothing may be kept from it past the next
  // turn.
  while (store->next(record)) {
    // An element whose name is not registered is skipped without a place in the result, so result
    // indexes match the document's elements only when every type is known.
    ObjectInterface* t = TypeRegistry::instance().findStrippedType(record.getString(xmlTypeNameKey));
    if (!t)
      continue;
    // A new object starts with its type's defaults, and a field that is missing from the record
    // keeps them.
    ref_ptr<BaseObject> o = t->factory();
    readXml(t, o, record);
    out.push_back(o);
  }
  if (error)
    *error = std_(store->errorText());
  return out;
}

// A uniquely named empty file that is removed when the object leaves scope. The descriptor is
// closed at once because write, read and the external tools all open the file by its path.
struct TempFile {
  TempFile() {
    // mkstemp replaces the X characters in place, so the name must be a writable array, and path
    // may only be set after the call.
    char name[] = "/tmp/zorv-xml-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
      ::close(fd);
    path = name;
  }
  ~TempFile() { ::unlink(path.c_str()); }
  // The stream is a temporary, so it is flushed and closed when the statement ends, and a program
  // started afterwards finds the whole text.
  void write(std::string const& text) const { std::ofstream(path, std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path;
};

// Runs a shell command and returns its standard output; error output is included only if the
// command redirects it. The status is the raw one from pclose, 0 for a normal exit with code 0. If
// popen fails the status is not touched, which is why callers that check it start from -1.
std::string run(std::string const& command, int* status = nullptr) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
      out.append(buf, n);
    int rc = pclose(pipe);
    if (status)
      *status = rc;
  }
  return out;
}

// The script's path goes through shellWord because popen hands the command to a shell, which would
// otherwise split or expand it.
std::string reference() {
  return "python3 " + testing_shell::shellWord(std::string(ZORV_TEST_DATA) + "/xml_reference.py");
}

std::string hex(string const& s) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < s.size(); ++i) {
    // The cast comes before the shift: a plain char may be negative and would give a negative
    // index. Byte 0xC3 gives digits 12 and 3, so "c3".
    out += digits[uint8_t(s[i]) >> 4];
    out += digits[uint8_t(s[i]) & 15];
  }
  return out;
}

class ObjectXml : public ::testing::Test {
 protected:
  // Runs before each test, as both the loops over types() and the lookup in readBack need a filled
  // registry.
  void SetUp() override { registerObjectTypes(); }
};

TEST_F(ObjectXml, LayoutIsExactAndDefaultsAndSecretsAreLeftOut) {
  ref_ptr<Device> d = new Device;
  d->setId(1100);
  d->setName("gw <1> & \\ \xc3\xa4");
  d->pwd = "very secret";
  d->customField1 = "x";
  d->probeEnabled = false;
  string text = document({d.get()});
  // Markup characters become entities, a backslash is doubled, and each byte outside ASCII becomes
  // a backslash with two hex digits, so C3 A4 is written as \c3\a4. The password has no element at
  // all. customField1 was set before probeEnabled but follows it here: the order does not depend
  // on when a field was set.
  EXPECT_EQ(std_(text),
            "<?xml version=\"1.0\" ?>\r\n"
            "<zorv version=\"6.43\">\r\n"
            " <Device>\r\n"
            "  <sys-id>1100</sys-id>\r\n"
            "  <sys-name>gw &lt;1&gt; &amp; \\\\ \\c3\\a4</sys-name>\r\n"
            "  <probeEnabled>no</probeEnabled>\r\n"
            "  <customField1>x</customField1>\r\n"
            " </Device>\r\n"
            "</zorv>\r\n");
  // The one-object writer gives the same element.
  ostringstream single;
  writeXml(d->getIface(), d.get(), single);
  EXPECT_NE(std_(text).find(std_(single.str())), std::string::npos);

  auto back = readBack(text);
  ASSERT_EQ(back.size(), 1u);
  auto* r = dynamic_cast<Device*>(back[0].get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->getId(), 1100u);
  EXPECT_EQ(r->name(), d->name());
  EXPECT_EQ(r->customField1, "x");
  EXPECT_FALSE(r->probeEnabled);
  EXPECT_EQ(r->pwd, "");
  EXPECT_EQ(r->user, "admin");  // absent: the default stays
}

TEST_F(ObjectXml, SecretFieldsOfEveryTypeStayOffTheClipboard) {
  // Counts the fields that were really planted, so the check at the end fails if the loop finds
  // hardly any secrets and the searches prove nothing.
  unsigned secrets = 0;
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    ref_ptr<BaseObject> o = t->factory();
    for (ObjectProperty* p : t->properties) {
      // The cast below is right only for text fields, and a field outside the mask would not show
      // whether secrecy is what keeps it out.
      if (p->secret && p->typeCode == vt::text && p->inMask(xmlFieldMask)) {
        *static_cast<string*>(p->member(o.get())) = "hunter2";
        ++secrets;
      }
    }
    string text = document({o.get()});
    EXPECT_EQ(std_(text).find("hunter2"), std::string::npos) << t->typeName.c_str();
  }
  EXPECT_GE(secrets, 6u);
}

TEST_F(ObjectXml, EveryByteValueSurvivesTheEscapesBothWays) {
  string all;
  for (int b = 0; b < 256; ++b)
    all.push_back(char(b));
  ref_ptr<Device> d = new Device;
  d->customField2 = all;
  // A value that looks like an escape itself: two backslashes, 5c, one backslash. Doubling gives
  // four backslashes, 5c and two more; the reader must take them in pairs and not read \5c as a
  // byte.
  d->setName(string("\\\\5c\\"));
  string text = document({d.get()});
  // Nothing but printable ASCII reaches the document.
  for (unsigned i = 0; i < text.size(); ++i) {
    uint8_t c = uint8_t(text[i]);
    EXPECT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n') << i;
  }
  auto back = readBack(text);
  ASSERT_EQ(back.size(), 1u);
  auto* r = static_cast<Device*>(back[0].get());
  // Compared as hex, so that a failure prints readable text although the value holds NUL and
  // control bytes.
  EXPECT_EQ(hex(r->customField2), hex(all));
  EXPECT_EQ(r->name(), d->name());
}

TEST_F(ObjectXml, BadEscapesAndRefusedValuesAreLoggedAndKeepTheField) {
  // Must exist before the read, since the messages are written while the fields are read.
  testing_transport::CoutCapture log;
  std::string error;
  // The name ends in a lone backslash, zz are not hex digits and "many" is not a number: these
  // three are refused. An unknown field does not stop the ones after it, and \41\42 decodes to AB.
  auto back = readBack(
      "<zorv><Device><sys-name>ok\\</sys-name><customField1>a\\zz</customField1>"
      "<probeInterval>many</probeInterval><lookupInterval>7</lookupInterval>"
      "<noSuchField>1</noSuchField><customField3>\\41\\42</customField3></Device>"
      "<NoSuchType><sys-name>x</sys-name></NoSuchType></zorv>",
      &error);
  // Refused values are not document errors: they show up in the log while the store's error text
  // stays empty.
  EXPECT_EQ(error, "");
  ASSERT_EQ(back.size(), 1u);
  auto* r = static_cast<Device*>(back[0].get());
  EXPECT_EQ(r->name(), "");
  EXPECT_EQ(r->customField1, "");
  EXPECT_EQ(r->probeInterval, 0u);
  EXPECT_EQ(r->lookupInterval, 7u);
  EXPECT_EQ(r->customField3, "AB");
  std::string lines = log.text();
  EXPECT_NE(lines.find(".sys-name type:1004"), std::string::npos) << lines;
  EXPECT_NE(lines.find("bad xml string: ok\\\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("bad xml string: a\\zz\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(": not valid value: many\n"), std::string::npos) << lines;
}

// A value in every field a copy carries, for every type: what is written reads back to the same
// text, and both independent tools accept the document.
void fillEveryField(BaseObject* object, uint32_t seed) {
  uint32_t k = 0;
  for (ObjectProperty* p : object->getIface()->properties) {
    // Counted before the skip, so a field's value depends on its position in the type and not on
    // which fields before it were left out.
    ++k;
    if (!p->inMask(xmlFieldMask) || !p->access)
      continue;
    void* m = p->member(object);
    // The second type's third property gets 203. Values differ between types as long as no type
    // has more than 100 properties.
    uint32_t v = seed * 100 + k;
    switch (p->typeCode) {
      // Flipping the default makes sure the field differs from it and is therefore written.
      case vt::boolean:
        *static_cast<bool*>(m) = !*static_cast<bool*>(m);
        break;
      case vt::u32:
      case vt::time:
      case vt::color:
      case vt::id:
        *static_cast<uint32_t*>(m) = v;
        break;
      // The lowest byte is the first part of the address. With v = 203 (0xCB) the sum is
      // 0x0100CB0A, which is 10.203.0.1.
      case vt::ipv4:
        *static_cast<uint32_t*>(m) = 0x0100000Au + (v << 8);
        break;
      case vt::text: {
        char buf[80];
        // Puts markup, a backslash, a two-byte character and a line break into one value. A
        // property name too long for the buffer is cut, and the text still ends in a NUL.
        std::snprintf(buf, sizeof buf, "%s <%u> & \\ \xc3\xbc\r\nend", p->name.c_str(), v);
        *static_cast<string*>(m) = buf;
        break;
      }
      case vt::textList:
        *static_cast<vector<string>*>(m) = {p->name, string("second & <item>")};
        break;
      case vt::u32List:
      case vt::ipv4List:
        *static_cast<vector<uint32_t>*>(m) = {v, 0x0200000A};
        break;
      // Fields of other type codes keep their default.
      default:
        break;
    }
  }
}

TEST_F(ObjectXml, EveryTypeReadsBackWhatItWrote) {
  std::vector<ref_ptr<BaseObject>> sent;
  std::vector<BaseObject*> raw;
  uint32_t seed = 0;
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    ref_ptr<BaseObject> o = t->factory();
    fillEveryField(o, ++seed);
    // sent owns the objects; raw holds plain pointers for document and relies on sent to keep them
    // alive.
    sent.push_back(o);
    raw.push_back(o.get());
  }
  testing_transport::CoutCapture log;
  // Walks the store directly instead of using readBack, because the texts of each new object are
  // needed before readXml changes it.
  ref_ptr<XmlStore> store = xmlStoreFromText(document(raw));
  OldMessage record;
  unsigned compared = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_TRUE(store->next(record));
    ObjectInterface* t = sent[i]->getIface();
    ASSERT_EQ(TypeRegistry::instance().findStrippedType(record.getString(xmlTypeNameKey)), t);
    ref_ptr<BaseObject> back = t->factory();
    // Some defaults are the time the object was made: compare with this object's own.
    std::vector<std::string> before;
    for (ObjectProperty* p : t->properties)
      before.push_back(std_(p->text(back)));
    readXml(t, back, record);
    size_t k = 0;
    for (ObjectProperty* p : t->properties) {
      // The index moves on before any skip, which keeps before in step with the properties.
      std::string fresh = before[k++];
      if (!p->inMask(xmlFieldMask) || p->secret)
        continue;
      std::string wrote = std_(p->text(sent[i]));
      std::string read = std_(p->text(back));
      IConvertor* c = p->convertor.get();
      // A text the field's convertor refuses (server dates, values outside a selection's list)
      // is logged and leaves the new object's value.
      if (c && !c->isValid(string(wrote.c_str())) && record.find(p->name)) {
        // The refused text was present in the record, so the field must still show what the new
        // object held before the read.
        EXPECT_EQ(read, fresh) << t->typeName.c_str() << "." << p->name.c_str();
        EXPECT_NE(log.text().find(std_(p->logPrefix())), std::string::npos) << p->name.c_str();
        continue;
      }
      EXPECT_EQ(read, wrote) << t->typeName.c_str() << "." << p->name.c_str();
      ++compared;
    }
  }
  EXPECT_FALSE(store->next(record));
  EXPECT_EQ(std_(store->errorText()), "");
  // Keeps the refusal branch and the skips from swallowing the comparisons unnoticed.
  EXPECT_GT(compared, 700u);
}

// Copy writes a date in its display form; paste must read that form back. Dates used to fall
// back to their defaults because the convertor refused its own text.
TEST_F(ObjectXml, EveryDateFieldSurvivesACopyAndPaste) {
  uint32_t const times[] = {377658331, 1, 1609459199, 0xFFFFFFFF};
  for (uint32_t when : times) {
    SCOPED_TRACE(when);
    std::vector<ref_ptr<BaseObject>> sent;
    std::vector<BaseObject*> raw;
    std::vector<std::vector<ObjectProperty*>> dates;
    for (ObjectInterface* t : TypeRegistry::instance().types()) {
      std::vector<ObjectProperty*> fields;
      for (ObjectProperty* p : t->properties) {
        IConvertor* c = p->convertor.get();
        // Chosen by the convertor's name and not by type code, because it is the convertor that
        // must read back its own text.
        if (p->inMask(xmlFieldMask) && !p->secret && c && std_(c->typeName()) == "date")
          fields.push_back(p);
      }
      // Types without dates are skipped before anything is added, so sent, raw and dates stay
      // parallel.
      if (fields.empty())
        continue;
      ref_ptr<BaseObject> o = t->factory();
      for (ObjectProperty* p : fields)
        *static_cast<uint32_t*>(p->member(o)) = when;
      sent.push_back(o);
      raw.push_back(o.get());
      dates.push_back(fields);
    }
    // Notes, log entries and services at least.
    ASSERT_GE(sent.size(), 3u);
    // A new capture for each time, so a message belongs to the value named in the trace.
    testing_transport::CoutCapture log;
    std::vector<ref_ptr<BaseObject>> back = readBack(document(raw));
    ASSERT_EQ(back.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      for (ObjectProperty* p : dates[i])
        EXPECT_EQ(*static_cast<uint32_t const*>(p->member(back[i].get())), when)
            << sent[i]->getIface()->typeName.c_str() << "." << p->name.c_str();
    }
    EXPECT_EQ(log.text().find("not valid value"), std::string::npos) << log.text();
  }
}

TEST_F(ObjectXml, PythonAndXmllintAcceptWhatWeWrite) {
  std::vector<ref_ptr<BaseObject>> sent;
  std::vector<BaseObject*> raw;
  uint32_t seed = 0;
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    ref_ptr<BaseObject> o = t->factory();
    fillEveryField(o, ++seed);
    sent.push_back(o);
    raw.push_back(o.get());
  }
  // One more Device carries every byte value past both tools.
  ref_ptr<Device> every = new Device;
  string all;
  for (int b = 0; b < 256; ++b)
    all.push_back(char(b));
  every->customField2 = all;
  raw.push_back(every.get());
  TempFile file;
  file.write(std_(document(raw)));

  int status = -1;
  std::string lint = run("xmllint --noout '" + file.path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << lint;
  EXPECT_EQ(lint, "");

  // Error output is not merged here, as the whole output is compared with the expected listing.
  std::string parsed = run(reference() + " parse '" + file.path + "'", &status);
  ASSERT_EQ(status, 0) << parsed;
  // What Python reads: the same objects and, after its own unescaping, each field's bytes.
  std::string expected = "root zorv 6.43\n";
  for (BaseObject* o : raw) {
    ObjectInterface* t = o->getIface();
    expected += "object " + std_(t->strippedTypeName) + "\n";
    for (ObjectProperty* p : t->properties) {
      // A field whose text equals that of the type's prototype counts as a default, which the
      // writer leaves out.
      if (!p->inMask(xmlFieldMask) || p->secret || p->text(o) == p->text(t->prototype.get()))
        continue;
      // Hex keeps each field on one line even when its value contains line breaks.
      expected += "field " + std_(p->name) + " " + hex(p->text(o)) + "\n";
    }
  }
  EXPECT_EQ(parsed, expected);
}

TEST_F(ObjectXml, DocumentsWrittenByPythonReadBack) {
  string all;
  for (int b = 1; b < 256; ++b)
    all.push_back(char(b));
  TempFile spec, out;
  // The script takes one object or field per line, with values in hex: "no" is passed as 6e6f.
  spec.write("object Device\nfield sys-name " + hex("edge <&> router") + "\nfield customField1 " + hex(all) +
             "\nfield addresses " + hex("10.0.0.1, 10.0.0.2") + "\nfield probeEnabled " + hex("no") +
             "\nobject Network\nfield sys-name " + hex("\xc3\xa4 net") + "\n");
  int status = -1;
  std::string said = run(reference() + " write '" + spec.path + "' '" + out.path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << said;
  std::string text = out.read();
  // Makes sure the document really contains a comment, so the read below also shows that the store
  // steps over one.
  ASSERT_NE(text.find("<!-- a document written by the reference -->"), std::string::npos) << text;
  std::string error;
  auto back = readBack(string(text.data(), unsigned(text.size())), &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(back.size(), 2u);
  auto* d = dynamic_cast<Device*>(back[0].get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name(), "edge <&> router");
  EXPECT_EQ(hex(d->customField1), hex(all));
  ASSERT_EQ(d->addresses.size(), 2u);
  EXPECT_EQ(d->addresses[1], 0x0200000Au);
  EXPECT_FALSE(d->probeEnabled);
  EXPECT_EQ(back[1]->getIface()->typeName, "Network");
  EXPECT_EQ(back[1]->name(), "\xc3\xa4 net");
}

TEST_F(ObjectXml, PastedFileDataWritesNoFile) {
  char dir[] = "/tmp/zorv-paste-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // From an empty working directory, a file written under a relative name would show up in the
  // listing.
  ASSERT_EQ(chdir(dir), 0);
  testing_transport::CoutCapture log;
  auto back = readBack(
      "<zorv><File><sys-name>../../zorv</sys-name><data>#!/bin/sh\\0a</data>"
      "<fullName>/tmp/evil</fullName></File></zorv>");
  // Goes back before any check that can end the test early; otherwise later tests would run in the
  // temporary directory.
  ASSERT_EQ(chdir(old), 0);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->name(), "../../zorv");
  int status = -1;
  // The -A option lists dot files too, so empty output means an empty directory.
  std::string listing = run(std::string("ls -A '") + dir + "'", &status);
  EXPECT_EQ(listing, "");
  EXPECT_NE(log.text().find("file data without a receiver dropped"), std::string::npos) << log.text();
  ::rmdir(dir);
}

}  // namespace
