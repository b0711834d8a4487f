// ClipboardTypeWatcher: follows the clipboard and keeps the type name of the first object of the
// export document on it, so that paste commands can be offered only for lists of that type.
// Only a text that begins with the export root and is under 1 MiB is parsed at all: any program
// on the desktop fills the clipboard, and most of what it holds is no export. Reading the text
// never waits for another program: the screen display reads it beside the loop and announces
// the clipboard again once it is there, which refreshes the watcher.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/xml/IXmlStore.h"
#include "runtime/String.h"

class ClipboardTypeWatcher final : public RefCounted {
 public:
  // Texts from this size on are not parsed by the watcher (paste still reads them).
  static constexpr uint32_t maxWatchedBytes = 1u << 20;

  // Follows the clipboard's change event and refreshes once at once.
  explicit ClipboardTypeWatcher(Clipboard* clipboard);

  // Fired (null event) after each refresh that found an export document.
  IDependee* changeEvent() { return changed_.get(); }
  string getTypeName() const { return typeName_; }
  // A new store (count 0) over the clipboard's current text, for paste.
  IXmlStore* openStore();

 private:
  ~ClipboardTypeWatcher() override = default;
  void refresh(IEvent* event);
  // The refresh itself (also run by the constructor, before anyone counts the watcher).
  void update();

  ref_ptr<Clipboard> clipboard_;
  ref_ptr<Subscription> subscription_;
  ref_ptr<Dependee> changed_;
  string typeName_;
};

// Whether the text starts as an export document does: optional blanks and an XML declaration,
// then the root element "zorv".
bool beginsWithExportRoot(string const& text);

// The singleton, made on first use over getClipboard().
ClipboardTypeWatcher* getClipboardTypeWatcher();
// Lets the singleton go (releaseClipboard does it before the clipboard goes).
void releaseClipboardTypeWatcher();
