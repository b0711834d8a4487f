// Reading the clipboard document with expat into a queue of object records.
#include "common/xml/XmlStore.h"

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/Ostream.h"

namespace {

// The buffer size from which growth slows from doubling to an eighth.
constexpr unsigned textGrowthStep = 1u << 20;

XML_Parser asParser(XML_ParserStruct* p) {
  return p;
}

}  // namespace

XmlStore::~XmlStore() {
  freeParser();
}

void XmlStore::freeParser() {
  if (parser_) {
    XML_ParserFree(asParser(parser_));
    parser_ = nullptr;
  }
}

// Each call replaces the earlier message, so the last failure is the one reported. Without a
// parser, as for a text refused for its size, the position reads 0:0.
void XmlStore::fail(char const* message) {
  unsigned long line = 0, column = 0;
  if (parser_) {
    line = XML_GetCurrentLineNumber(asParser(parser_));
    column = XML_GetCurrentColumnNumber(asParser(parser_));
  }
  // Two 20-digit numbers, the four other characters and the final zero take 45 bytes, so the
  // suffix fits.
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, " (%lu:%lu)", line, column);
  error_ = string(message);
  error_.append(suffix);
  if (parser_)
    XML_StopParser(asParser(parser_), XML_FALSE);
}

// The buffer keeps its size between fields; only textUsed_ goes back to 0. With 16 bytes held and
// 10 used, 10 more need 20 and the buffer doubles to 32; one of 8 MiB grows to 9 MiB, or to the
// needed size if that is larger.
void XmlStore::appendText(char const* text, unsigned length) {
  unsigned needed = textUsed_ + length;
  if (needed > text_.size()) {
    unsigned have = text_.size();
    unsigned grown = have < textGrowthStep ? have * 2 : have + have / 8;
    unsigned capacity = needed > grown ? needed : grown;
    if (capacity < 16)
      capacity = 16;
    text_.resize(capacity);
  }
  std::memcpy(text_.data() + textUsed_, text, length);
  textUsed_ = needed;
}

// depth_ is the number of open elements before this one: 0 expects the root, 1 an object, 2 a
// field. It is raised only for an accepted element.
void XmlStore::onStart(void* self, char const* name, char const**) {
  auto* s = static_cast<XmlStore*>(self);
  switch (s->depth_) {
    case 0:
      if (std::strcmp(name, "zorv") != 0) {
        s->fail("not a zorv export file");
        return;
      }
      break;
    case 1:
      s->current_ = OldMessage();
      s->current_.setString(xmlTypeNameKey, string(name));
      break;
    case 2:
      s->fieldName_ = string(name);
      s->textUsed_ = 0;
      break;
    default:
      s->fail("too deep");
      return;
  }
  ++s->depth_;
}

// After the decrement, 2 means a field has closed and 1 an object; closing the root, at 0, stores
// nothing. An empty field element still sets an empty text, which readXml treats differently from
// a missing field.
void XmlStore::onEnd(void* self, char const*) {
  auto* s = static_cast<XmlStore*>(self);
  --s->depth_;
  if (s->depth_ == 2) {
    s->current_.set(s->fieldName_, string(s->text_.data(), s->textUsed_));
    s->textUsed_ = 0;
  } else if (s->depth_ == 1) {
    s->ready_.push_back(std::move(s->current_));
    s->current_ = OldMessage();
  }
}

// Expat may deliver one field's text in several calls, for instance at a line end or where a piece
// of input stops, so the text is gathered here and stored only by onEnd.
void XmlStore::onText(void* self, char const* text, int length) {
  auto* s = static_cast<XmlStore*>(self);
  if (s->depth_ == 3)
    s->appendText(text, unsigned(length));
}

// The document type is where entities are declared (and with them the expansion attacks and
// references to outside files); a clipboard document never needs one.
void XmlStore::onDoctype(void* self, char const*, char const*, char const*, int) {
  auto* s = static_cast<XmlStore*>(self);
  cout << "XmlStore: document type declaration refused\n";
  s->fail("doctype refused");
}

void XmlStore::onEntity(void* self, char const*, int, char const*, int, char const*, char const*, char const*,
                        char const*) {
  auto* s = static_cast<XmlStore*>(self);
  cout << "XmlStore: entity declaration refused\n";
  s->fail("entity refused");
}

// A store reads one document: every path past the first check ends with finished_ set, and a later
// call returns at once.
void XmlStore::pump(string const& text) {
  if (finished_)
    return;
  if (text.size() > maxBytes_) {
    cout << "XmlStore: document of " << text.size() << " bytes refused, the limit is " << maxBytes_ << '\n';
    fail("xml store too large");
    finished_ = true;
    return;
  }
  if (!parser_) {
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) {
      fail("xml parser not created");
      finished_ = true;
      return;
    }
    depth_ = 0;
    bytesRead_ = 0;
    fieldName_ = string();
    textUsed_ = 0;
    current_ = OldMessage();
    XML_Parser p = asParser(parser_);
    // Expat hands this pointer to the static handlers as "self".
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &XmlStore::onStart, &XmlStore::onEnd);
    XML_SetCharacterDataHandler(p, &XmlStore::onText);
    XML_SetStartDoctypeDeclHandler(p, &XmlStore::onDoctype);
    XML_SetEntityDeclHandler(p, &XmlStore::onEntity);
  }
  XML_Parser p = asParser(parser_);
  // A text of 10000 bytes goes in as pieces of 4096, 4096 and 1808 bytes.
  for (unsigned at = 0; at < text.size(); at += chunkBytes) {
    unsigned n = text.size() - at < chunkBytes ? text.size() - at : chunkBytes;
    bytesRead_ += n;
    bool recorded = !error_.empty();
    if (XML_Parse(p, text.data() + at, int(n), XML_FALSE) == XML_STATUS_ERROR) {
      fail("xml parse failed");
      break;
    }
    if (!recorded && !error_.empty()) {
      fail("xml content error");
      break;
    }
  }
  // The closing call with no data tells expat that the input is complete; only then does a
  // document cut off inside an element count as an error. An empty text never enters the loop and
  // gets its own message.
  if (error_.empty()) {
    if (bytesRead_ == 0)
      fail("xml store empty");
    else if (XML_Parse(p, "", 0, XML_TRUE) == XML_STATUS_ERROR)
      fail("xml final parse failed");
  }
  // The parser must outlive the last fail above, which reads the position from it.
  freeParser();
  finished_ = true;
}

// On false, out is left untouched. Moving a head index instead of erasing the first record spares
// shifting the rest.
bool XmlStore::next(OldMessage& out) {
  if (!error_.empty() || readyHead_ >= ready_.size())
    return false;
  out = std::move(ready_[readyHead_]);
  ready_[readyHead_] = OldMessage();
  ++readyHead_;
  return true;
}

XmlStore* xmlStoreFromText(string const& text, uint32_t maxBytes) {
  auto* store = new XmlStore(maxBytes);
  store->pump(text);
  return store;
}
