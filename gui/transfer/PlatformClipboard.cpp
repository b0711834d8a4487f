// The toolkit's clipboard over the platform's: every operation opens the clipboard with the
// shared message window, which also stands in the viewer chain for the whole program.
#include "gui/transfer/PlatformClipboard.h"

#include <cstring>

#include "base/Debug.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "platform/Win32.h"
#include "runtime/ByteOrder.h"
#include "runtime/UtfCodec.h"

namespace {

ref_ptr<PlatformClipboard>& clipboardSlot() {
  static auto* slot = new ref_ptr<PlatformClipboard>;
  return *slot;
}

class ClipboardService final : public IClipboardService {
 public:
  Clipboard* getClipboard() override {
    ref_ptr<PlatformClipboard>& slot = clipboardSlot();
    if (!slot)
      slot = new PlatformClipboard;
    return slot.get();
  }
};

HWND openerOf(MessageWindow* window) {
  return window ? window->getHandle() : nullptr;
}

// Strict UTF-8: a name that would come out with replacement characters names another file.
bool isValidUtf8(string const& text) {
  auto p = reinterpret_cast<unsigned char const*>(text.c_str());
  auto end = p + text.size();
  while (p < end) {
    auto before = p;
    uint32_t cp = utf::decodeUtf8(p, end);
    if (cp == utf::REPLACEMENT_CHARACTER &&
        !(p - before == 3 && before[0] == 0xEF && before[1] == 0xBF && before[2] == 0xBD))
      return false;
  }
  return true;
}

// The name a path's copy gets in the clipboard's directory: its last component made safe, so
// that nothing is written outside that directory.
string copyNameOf(string const& path) {
  string name = baseName(path);
  if (name.empty() && path.find('/') == string::npos)
    name = path;
  return name.empty() ? string() : safeFileName(name);
}

}  // namespace

bool buildDropFiles(vector<string> const& paths, string& out) {
  uint64_t units = 1;  // the final 0 unit
  for (string const& path : paths) {
    if (path.empty() || !isValidUtf8(path))
      return false;
    units += utf::utf8ToUtf16Units(path.c_str(), path.size(), nullptr) + 1;
  }
  if (20 + 2 * units > (uint64_t(1) << 31))
    return false;
  string block(unsigned(20 + 2 * units), '\0');
  char* bytes = &block[0];
  storeLe32(bytes, 20);      // pFiles; pt (0, 0) and fNC 0 stay zero
  storeLe32(bytes + 16, 1);  // fWide
  unsigned at = 20;
  vector<char16_t> wide;
  for (string const& path : paths) {
    wide.resize(utf::utf8ToUtf16Units(path.c_str(), path.size(), nullptr));
    utf::utf8ToUtf16Units(path.c_str(), path.size(), wide.data());
    for (char16_t unit : wide) {
      storeLe16(bytes + at, uint16_t(unit));
      at += 2;
    }
    at += 2;  // the name's 0 unit
  }
  out = std::move(block);
  return true;
}

PlatformClipboard::PlatformClipboard() : changed_(new Dependee), window_(sharedMessageWindow()) {
  if (!window_) {
    debugLog("clipboard: no message window; changes are not followed");
    return;
  }
  window_->setMessageListener(WM_CHANGECBCHAIN, makeListener(this, &PlatformClipboard::onChainChanged));
  window_->setMessageListener(WM_DRAWCLIPBOARD, makeListener(this, &PlatformClipboard::onDrawClipboard));
  next_ = SetClipboardViewer(window_->getHandle());
  joined_ = true;
}

PlatformClipboard::~PlatformClipboard() {
  // Leaving the chain lets the viewers after us hear of changes once we are gone.
  if (window_) {
    HWND self = window_->getHandle();
    window_->freeMessageId(WM_CHANGECBCHAIN);
    window_->freeMessageId(WM_DRAWCLIPBOARD);
    ChangeClipboardChain(self, next_);
  }
}

void PlatformClipboard::onChainChanged(IMsgEvent* event) {
  auto removed = reinterpret_cast<HWND>(event->wParam);
  auto successor = reinterpret_cast<HWND>(event->lParam);
  if (removed == next_)
    next_ = successor;
  else if (next_)
    SendMessageW(next_, WM_CHANGECBCHAIN, event->wParam, event->lParam);
}

void PlatformClipboard::onDrawClipboard(IMsgEvent* event) {
  // The notice that joining brings arrives inside the constructor: nobody listens yet, and
  // holding a reference to an object not yet counted would delete it.
  if (!joined_)
    return;
  ref_ptr<PlatformClipboard> hold(this);  // a listener may let the last reference go
  changed_->fire(nullptr);
  files_ = nullptr;
  if (next_)
    SendMessageW(next_, WM_DRAWCLIPBOARD, event->wParam, event->lParam);
}

bool PlatformClipboard::setData(uint32_t format, void const* bytes, uint32_t length) {
  HWND opener = openerOf(window_.get());
  if (!OpenClipboard(opener))
    return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length);
  bool stored = false;
  if (block) {
    if (length)
      std::memcpy(GlobalLock(block), bytes, length);
    GlobalUnlock(block);
    stored = SetClipboardData(format, block) != nullptr;
    if (!stored)
      GlobalFree(block);
  }
  bool closed = CloseClipboard();
  return stored && closed;
}

void PlatformClipboard::setText(string const& text) {
  (void)setData(CF_TEXT, text.c_str(), text.size() + 1);
}

void PlatformClipboard::setFiles(vector<string> const& paths, bool callerOwnsFiles) {
  if (paths.empty())
    return;
  ref_ptr<TempDirectory> folder = new TempDirectory("clipboard");
  if (folder->path().empty())
    return;
  struct Placed {
    string from;
    string to;
  };
  vector<Placed> placed;
  for (string const& path : paths) {
    string name = copyNameOf(path);
    string to = folder->path() + name;
    if (name.empty() || fileExists(to) || isSymlink(to)) {
      debugLog("clipboard: \"" + path + "\" is left out of the file list (no name of its own)");
      continue;
    }
    // A user's files are copied: moving them would lose them at the next clipboard change.
    bool ok = callerOwnsFiles ? moveNode(path, to) : copyNode(path, to);
    if (ok)
      placed.push_back(Placed{path, to});
  }
  if (placed.empty())
    return;
  vector<string> destinations;
  for (Placed const& p : placed)
    destinations.push_back(p.to);
  string block;
  if (buildDropFiles(destinations, block) && setData(CF_HDROP, block.c_str(), block.size())) {
    // The change notice above let the previous list's directory go; this one stays until the next.
    files_ = folder;
    return;
  }
  // Not on the clipboard: files that were moved go back where they came from.
  if (callerOwnsFiles)
    for (Placed const& p : placed)
      if (!moveNode(p.to, p.from))
        debugLog("clipboard: \"" + p.from + "\" could not be moved back");
}

void* PlatformClipboard::getData(uint32_t format) {
  if (!OpenClipboard(openerOf(window_.get())))
    return nullptr;
  HANDLE block = GetClipboardData(format);
  CloseClipboard();
  return block;
}

string PlatformClipboard::getText() const {
  // Read while the clipboard is open: once closed, another thread could change it under us.
  if (!OpenClipboard(openerOf(window_.get())))
    return string();
  string text;
  HANDLE block = GetClipboardData(CF_TEXT);
  if (auto bytes = block ? static_cast<char const*>(GlobalLock(block)) : nullptr) {
    text = string(bytes, unsigned(strnlen(bytes, GlobalSize(block))));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

void PlatformClipboard::clear() {
  if (!OpenClipboard(openerOf(window_.get())))
    return;
  EmptyClipboard();
  CloseClipboard();
}

void installClipboard() {
  static ClipboardService service;
  installClipboardService(&service);
}

void releaseClipboard() {
  releaseClipboardTypeWatcher();
  clipboardSlot() = nullptr;
}
