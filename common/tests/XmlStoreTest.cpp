// The clipboard document reader: records by nesting depth, chunked input, and the table of
// refused documents (malformed, foreign, too deep, document types and entities, too large).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "common/xml/XmlStore.h"
#include "message/tests/TransportFakes.h"

namespace {

struct Read {
  std::vector<std::vector<std::pair<std::string, std::string>>> records;
  std::string error;
};

Read readAll(std::string const& text, uint32_t limit = XmlStore::maxDocumentBytes) {
  // The length is passed explicitly so that a text containing a zero byte reaches the reader
  // beyond that byte.
  ref_ptr<XmlStore> store = xmlStoreFromText(string(text.data(), unsigned(text.size())), limit);
  Read r;
  OldMessage m;
  // One message is reused for all records, so next() has to replace its fields: in the layout test
  // the Network record shows nothing of the Device before it. A false result means either the end
  // or a failure, and only errorText() tells which.
  while (store->next(m)) {
    std::vector<std::pair<std::string, std::string>> fields;
    m.forEach([&](string const& k, string const& v) {
      fields.emplace_back(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
    });
    r.records.push_back(fields);
  }
  r.error = store->errorText().c_str();
  return r;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(XmlStore, RecordHoldsTypeAndRawFieldTexts) {
  Read r = readAll("<zorv><T><f>x</f></T></zorv>");
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.records.size(), 1u);
  // The element below the root gives the record its type, kept under "sys-type-name-stripped"; the
  // elements inside it become the fields.
  EXPECT_EQ(r.records[0], (Fields{{"f", "x"}, {"sys-type-name-stripped", "T"}}));
}

TEST(XmlStore, LayoutAttributesAndOutsideTextAreIgnoredAndLaterFieldsWin) {
  Read r = readAll(
      "<?xml version=\"1.0\" ?>\n<zorv version=\"9.99\" other='1'>stray\n"
      "  <Device a=\"b\">noise<name>one</name><name>two</name><note>a\\5cb &amp; &lt;c&gt; &#65;</note>"
      "<empty/></Device>\n"
      "  <Network><name><![CDATA[<raw>]]></name></Network></zorv>\n");
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.records.size(), 2u);
  // Fields arrive sorted by name, not in document order, so "empty" comes first. The parser
  // resolves &amp;, &lt; and &#65;, but the backslash sequence stays as written: undoing it is not
  // the reader's work.
  EXPECT_EQ(
      r.records[0],
      (Fields{
          {"empty", ""}, {"name", "two"}, {"note", "a\\5cb & <c> A"}, {"sys-type-name-stripped", "Device"}}));
  EXPECT_EQ(r.records[1], (Fields{{"name", "<raw>"}, {"sys-type-name-stripped", "Network"}}));
}

TEST(XmlStore, LongTextsArriveInChunksAndGiveTheSameRecords) {
  // Each long text spans more than three chunks, so its pieces must be joined. The odd 17 bytes
  // help shift the chunk borders from record to record, so that they fall at different places in
  // the markup.
  std::string big(3 * XmlStore::chunkBytes + 17, 'q');
  std::string doc = "<zorv>";
  for (int i = 0; i < 50; ++i)
    doc += "<T><a>" + std::to_string(i) + "</a><b>" + big + "</b></T>";
  doc += "</zorv>";
  ASSERT_GT(doc.size(), size_t(100 * XmlStore::chunkBytes));
  Read r = readAll(doc);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.records.size(), 50u);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(r.records[i], (Fields{{"a", std::to_string(i)}, {"b", big}, {"sys-type-name-stripped", "T"}}));
}

// Every refused document: no record at all (also none read before the fault), and the error
// text begins with the reason.
TEST(XmlStore, RefusedDocuments) {
  std::string hugeAttribute = "<zorv><T a=\"" + std::string(200000, 'a') + "\"><f>x</f></T></zorv>";
  // Expanded, this would be only 60 letters, so size is not what refuses it: a document type
  // declaration is refused as such, even an empty one.
  std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE zorv [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
      "<zorv><T><f>&b;</f></T></zorv>";
  struct Case {
    char const* name;
    std::string text;
    char const* error;
  } cases[] = {
      {"empty", "", "xml store empty (1:0)"},
      {"other root", "<export><T><f>x</f></T></export>", "xml parse failed ("},
      {"unclosed field", "<zorv><T><f>x</T></zorv>", "xml parse failed ("},
      {"unclosed root", "<zorv><T><f>x</f></T>", "xml final parse failed ("},
      {"unclosed object at the end", "<zorv><T><f>x</f>", "xml final parse failed ("},
      {"text only", "just text", "xml parse failed ("},
      {"too deep", "<zorv><T><f><g>x</g></f></T></zorv>", "xml parse failed ("},
      {"second root", "<zorv></zorv><zorv></zorv>", "xml parse failed ("},
      {"undefined entity", "<zorv><T><f>&secret;</f></T></zorv>", "xml parse failed ("},
      {"internal entities", laughs, "xml parse failed ("},
      {"external document type", "<!DOCTYPE zorv SYSTEM \"file:///etc/passwd\"><zorv/>",
       "xml parse failed ("},
      {"empty document type", "<!DOCTYPE zorv><zorv><T><f>x</f></T></zorv>", "xml parse failed ("},
      {"bad utf-8", "<zorv><T><f>\xff\xfe</f></T></zorv>", "xml parse failed ("},
      {"nul byte", std::string("<zorv><T><f>a\0b</f></T></zorv>", 27), "xml parse failed ("},
      {"bad attribute", "<zorv><T a=b><f>x</f></T></zorv>", "xml parse failed ("},
      {"unclosed huge attribute", hugeAttribute.substr(0, 150000), "xml final parse failed ("},
  };
  for (auto const& c : cases) {
    testing_transport::CoutCapture quiet;
    Read r = readAll(c.text);
    // Documents such as the one with an unclosed root contain a complete object before the fault.
    // It must not come out, so a caller never acts on half a document.
    EXPECT_TRUE(r.records.empty()) << c.name;
    // Searching backwards from position 0 matches only at the start, so this is a prefix test that
    // leaves the line and column open.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
  }
  // A huge attribute is only ignored.
  Read ok = readAll(hugeAttribute);
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.records.size(), 1u);
}

TEST(XmlStore, TheRefusalsSayWhyInTheLog) {
  testing_transport::CoutCapture log;
  readAll("<!DOCTYPE zorv [<!ENTITY x \"y\">]><zorv/>");
  EXPECT_NE(log.text().find("XmlStore: document type declaration refused"), std::string::npos) << log.text();
}

TEST(XmlStore, ErrorTextCarriesTheParserPosition) {
  Read r = readAll("<zorv>\n <T>\n  <f><g/></f></T></zorv>");
  EXPECT_EQ(r.error.rfind("xml parse failed (3:", 0), 0u) << r.error;
  r = readAll("<zorv>\n<wrong");
  EXPECT_EQ(r.error.rfind("xml final parse failed (2:", 0), 0u) << r.error;
}

TEST(XmlStore, ADocumentAboveTheLimitIsNotParsed) {
  std::string doc = "<zorv><T><f>" + std::string(5000, 'x') + "</f></T></zorv>";
  testing_transport::CoutCapture log;
  Read r = readAll(doc, 4096);
  EXPECT_TRUE(r.records.empty());
  // Position 0:0 goes with a document that was never handed to the parser; the empty document
  // above reports 1:0.
  EXPECT_EQ(r.error, "xml store too large (0:0)");
  // The tags take 12 bytes before the text and 15 after it, which with the 5000 letters makes
  // 5027.
  EXPECT_NE(log.text().find("XmlStore: document of 5027 bytes refused"), std::string::npos) << log.text();
  // The limit is inclusive: a document of exactly that many bytes is still read.
  EXPECT_EQ(readAll(doc, uint32_t(doc.size())).records.size(), 1u);
}

}  // namespace
