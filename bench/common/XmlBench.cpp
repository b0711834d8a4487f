// Clipboard XML speed: 10,000 devices exported as one document and imported again (records read
// by XmlStore, then objects made and filled from them), beside expat parsing the same document
// with empty handlers in the same run (the limit). Goal: the counter bare_over_import stays
// >= 0.33, i.e. importing costs at most three times the bare parse.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdlib>

#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "common/xml/ObjectXml.h"
#include "common/xml/XmlStore.h"
#include "runtime/StringBuf.h"

namespace {

// Builds a fixed set of devices once, writes them out as one XML document, and times that export
// and the import back. The cached document is built from the cached devices, so the first call to
// either also registers the object types. Each import iteration times the bare parse and then the
// full import over the same text, and the ratio comes from the summed times. A parse error, an
// unknown type or a wrong record count aborts the run.
constexpr unsigned DEVICES = 10000;

vector<ref_ptr<BaseObject>> const& devices() {
  static vector<ref_ptr<BaseObject>> out = [] {
    registerObjectTypes();
    vector<ref_ptr<BaseObject>> result;
    for (unsigned i = 0; i < DEVICES; ++i) {
      ref_ptr<Device> d = new Device;
      d->setId(0x1000 + i);
      d->setName(string("router-") + to_string(i));
      d->dnsNames = {string("r") + to_string(i) + ".example"};
      // The first octet sits in the lowest byte: i = 300 gives 10 in the low byte, 0 in the next,
      // 1 in the third and 44 in the top one, which is 10.0.1.44.
      d->addresses = {uint32_t(10 | (i >> 8) << 16 | (i & 255) << 24)};
      // The two escaped bytes are one UTF-8 letter, and the angle brackets are markup characters,
      // so the text exercises more than plain ASCII copying.
      d->customField1 = string("rack 4, building \xc3\x84 <north>");
      d->probeInterval = 30;
      d->typeID = 1010;
      result.push_back(ref_ptr<BaseObject>(d.get()));
    }
    return result;
  }();
  return out;
}

string exportDocument() {
  ostringstream out;
  writeXmlHead(out);
  XmlObjectWriter writer(out);
  for (auto const& d : devices())
    writer.write(d->getIface(), d);
  writeXmlTail(out);
  return out.str();
}

string const& document() {
  static string text = exportDocument();
  return text;
}

void noStart(void*, char const*, char const**) {}
void noEnd(void*, char const*) {}
void noText(void*, char const*, int) {}

double bareSeconds(string const& text) {
  auto start = std::chrono::steady_clock::now();
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetElementHandler(p, noStart, noEnd);
  XML_SetCharacterDataHandler(p, noText);
  // Feeds expat in pieces of the store's own chunk size; the last piece is whatever remains.
  for (unsigned at = 0; at < text.size(); at += XmlStore::chunkBytes) {
    unsigned n = text.size() - at < XmlStore::chunkBytes ? text.size() - at : XmlStore::chunkBytes;
    if (XML_Parse(p, text.data() + at, int(n), XML_FALSE) == XML_STATUS_ERROR)
      std::abort();
  }
  // The empty final call tells expat that the input has ended, so a document with unclosed
  // elements fails here.
  if (XML_Parse(p, "", 0, XML_TRUE) == XML_STATUS_ERROR)
    std::abort();
  XML_ParserFree(p);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double importSeconds(string const& text) {
  auto start = std::chrono::steady_clock::now();
  ref_ptr<XmlStore> store = xmlStoreFromText(text);
  // One record is reused for every call to next.
  OldMessage record;
  unsigned made = 0;
  TypeRegistry& registry = TypeRegistry::instance();
  while (store->next(record)) {
    ObjectInterface* t = registry.findStrippedType(record.getString(xmlTypeNameKey));
    if (!t)
      std::abort();
    ref_ptr<BaseObject> o = t->factory();
    readXml(t, o, record);
    ++made;
  }
  // The loop ends as soon as next gives false, so the count and the error text together show that
  // the whole document was read.
  if (made != DEVICES || !store->errorText().empty())
    std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_XmlExportDevices(benchmark::State& state) {
  // Makes the devices before the clock starts; otherwise the first iteration would pay for them.
  devices();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    string text = exportDocument();
    benchmark::DoNotOptimize(text.size());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
  state.counters["document_bytes"] = double(document().size());
}
BENCHMARK(BM_XmlExportDevices)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_XmlImportDevices(benchmark::State& state) {
  // Builds the document up front, keeping the export out of the measured import.
  document();
  double bare = 0, import = 0;
  for (auto _ : state) {
    bare += bareSeconds(document());
    double t = importSeconds(document());
    import += t;
    state.SetIterationTime(t);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
  state.counters["bare_over_import"] = import > 0 ? bare / import : 0;
}
BENCHMARK(BM_XmlImportDevices)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
