// XmlStore: the reader of the clipboard document. The whole text is parsed with expat when the
// store is made; each object element becomes one OldMessage record: "sys-type-name-stripped" =
// the element's name, and per field element its name mapped to its still escaped text.
//
// Format: root element "zorv" (attributes ignored), object elements below it, field elements
// below those; white space and text outside field elements are ignored. Limits: the text is
// refused above maxDocumentBytes, elements below field level ("too deep"), and any DOCTYPE
// (with it every entity declaration): the text comes from the clipboard, which any program on
// the desktop can fill. After a failure the store hands out no record at all.
#pragma once

#include <cstdint>

#include "base/OldMessage.h"
#include "base/RefCountedAs.h"
#include "common/xml/IXmlStore.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

struct XML_ParserStruct;

class XmlStore final : public RefCountedAs<IXmlStore> {
 public:
  // A document this large holds far more objects than anyone copies; above it the text is not
  // parsed at all.
  static constexpr uint32_t maxDocumentBytes = 64u << 20;
  // The parser is given the text in pieces of this size.
  static constexpr uint32_t chunkBytes = 4096;

  explicit XmlStore(uint32_t maxBytes = maxDocumentBytes) : maxBytes_(maxBytes) {}
  // Parses the whole text (a copy is not kept).
  void pump(string const& text);

  bool next(OldMessage& out) override;
  string errorText() const override { return error_; }

 private:
  ~XmlStore() override;

  static void onStart(void* self, char const* name, char const** attributes);
  static void onEnd(void* self, char const* name);
  static void onText(void* self, char const* text, int length);
  static void onDoctype(void* self, char const* name, char const* sysid, char const* pubid, int internal);
  static void onEntity(void* self, char const* name, int parameter, char const* value, int length,
                       char const* base, char const* sysid, char const* pubid, char const* notation);
  // Records the failure with the parser's position and stops the parser for good.
  void fail(char const* message);
  void appendText(char const* text, unsigned length);
  void freeParser();

  uint32_t maxBytes_;
  XML_ParserStruct* parser_ = nullptr;
  bool finished_ = false;
  unsigned depth_ = 0;
  string fieldName_;
  // The open field's character data: textUsed_ bytes of text_, whose length is its capacity.
  string text_;
  unsigned textUsed_ = 0;
  OldMessage current_;
  uint64_t bytesRead_ = 0;
  string error_;
  vector<OldMessage> ready_;
  unsigned readyHead_ = 0;
};

// A new store (count 0) over the text, parsed whole before it returns; a text above maxBytes is
// refused unread.
XmlStore* xmlStoreFromText(string const& text, uint32_t maxBytes = XmlStore::maxDocumentBytes);
