// The clipboard's export-document type: refreshed on every clipboard change.
#include "gui/transfer/ClipboardTypeWatcher.h"

#include <cstring>

#include "base/MemberListener.h"
#include "base/OldMessage.h"
#include "common/xml/XmlStore.h"

namespace {

ref_ptr<ClipboardTypeWatcher>& watcherSlot() {
  static auto* slot = new ref_ptr<ClipboardTypeWatcher>;
  return *slot;
}

// Whether text holds word at `at` (never reading past its end).
bool holdsAt(string const& text, unsigned at, char const* word) {
  unsigned n = unsigned(std::strlen(word));
  return at <= text.size() && text.size() - at >= n && std::memcmp(text.c_str() + at, word, n) == 0;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool beginsWithExportRoot(string const& text) {
  unsigned n = text.size();
  unsigned at = 0;
  auto skipBlanks = [&] {
    while (at < n && isBlank(text[at]))
      ++at;
  };
  if (holdsAt(text, 0, "\xEF\xBB\xBF"))
    at = 3;
  skipBlanks();
  if (holdsAt(text, at, "<?xml")) {
    unsigned end = text.find("?>", at);
    if (end == string::npos)
      return false;
    at = end + 2;
    skipBlanks();
  }
  if (!holdsAt(text, at, "<zorv"))
    return false;
  at += 5;
  return at < n && (isBlank(text[at]) || text[at] == '>' || text[at] == '/');
}

ClipboardTypeWatcher::ClipboardTypeWatcher(Clipboard* clipboard)
    : clipboard_(clipboard), changed_(new Dependee) {
  subscription_ = subscribe(clipboard_->changeEvent(), makeListener(this, &ClipboardTypeWatcher::refresh));
  update();
}

IXmlStore* ClipboardTypeWatcher::openStore() {
  return xmlStoreFromText(clipboard_->getText());
}

void ClipboardTypeWatcher::refresh(IEvent*) {
  ref_ptr<ClipboardTypeWatcher> hold(this);  // a listener may let the last reference go
  update();
}

void ClipboardTypeWatcher::update() {
  typeName_ = string();
  string text = clipboard_->getText();
  // Parsing every text any program copies would hand the parser whatever comes; a text that is
  // no export document, or a huge one, is not read.
  if (text.size() >= maxWatchedBytes || !beginsWithExportRoot(text))
    return;
  ref_ptr<XmlStore> store = xmlStoreFromText(text, maxWatchedBytes);
  OldMessage first;
  bool got = store->next(first);
  if (!store->errorText().empty())
    return;
  typeName_ = got ? first.getString(xmlTypeNameKey) : string();
  changed_->fire(nullptr);
}

ClipboardTypeWatcher* getClipboardTypeWatcher() {
  ref_ptr<ClipboardTypeWatcher>& slot = watcherSlot();
  if (!slot)
    slot = new ClipboardTypeWatcher(getClipboard());
  return slot.get();
}

void releaseClipboardTypeWatcher() {
  watcherSlot() = nullptr;
}
