// The clipboard: one per process, opened by one window of one thread at a time, holding memory
// blocks by format. Text is kept as set and the other text format made when asked: CF_TEXT is
// UTF-8, CF_UNICODETEXT UTF-16. When another program owns it (a screen display says so), text is
// fetched through the display when asked. Viewers hear WM_DRAWCLIPBOARD after each change.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Display.h"
#include "platform/WinBase.h"
#include "platform/WinUser.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/system/Text.h"

namespace platform {
namespace {

struct ClipboardState {
  std::mutex mutex;
  bool open = false;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  bool changed = false;  // emptied since it was opened
  bool foreign = false;  // another program owns it; its text is fetched when asked
  std::map<UINT, HGLOBAL> data;
  std::map<UINT, bool> made;  // formats made from another, dropped when that one changes
  HWND viewer = nullptr;      // the head of the viewer chain
  std::vector<std::u16string> formatNames;
};

ClipboardState& state() {
  static auto* s = new ClipboardState;
  return *s;
}

// Must be called with the mutex held.
bool openedByCaller(ClipboardState& s) {
  if (!s.open || s.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
  }
  return true;
}

void freeAll(ClipboardState& s) {
  for (auto& [format, memory] : s.data) {
    globalHeldByClipboard(memory, false);
    GlobalFree(memory);
  }
  s.data.clear();
  s.made.clear();
}

HGLOBAL blockOf(const void* bytes, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (std::string* b = memory ? globalBytes(memory) : nullptr)
    std::memcpy(b->data(), bytes, size);
  return memory;
}

// The text of a block up to its first terminator, never past its end.
std::string utf8Of(HGLOBAL memory) {
  std::string* b = globalBytes(memory);
  if (!b)
    return std::string();
  return std::string(b->c_str(), strnlen(b->c_str(), b->size()));
}

std::u16string utf16Of(HGLOBAL memory) {
  std::string* b = globalBytes(memory);
  if (!b)
    return std::u16string();
  std::u16string out;
  for (std::size_t i = 0; i + 1 < b->size(); i += 2) {
    char16_t c = char16_t(std::uint8_t((*b)[i]) | (std::uint8_t((*b)[i + 1]) << 8));
    if (!c)
      break;
    out += c;
  }
  return out;
}

void store(ClipboardState& s, UINT format, HGLOBAL memory, bool made) {
  auto it = s.data.find(format);
  if (it != s.data.end() && it->second != memory) {
    globalHeldByClipboard(it->second, false);
    GlobalFree(it->second);
  }
  s.data[format] = memory;
  globalHeldByClipboard(memory, true);
  if (made)
    s.made[format] = true;
  else
    s.made.erase(format);
}

// Stores `utf8` as both text formats (text fetched from another program).
void storeText(ClipboardState& s, const std::string& utf8) {
  HGLOBAL narrow = blockOf(utf8.c_str(), utf8.size() + 1);
  std::u16string wide = toU16(utf8.c_str());
  HGLOBAL w = blockOf(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  if (narrow)
    store(s, CF_TEXT, narrow, true);
  if (w)
    store(s, CF_UNICODETEXT, w, true);
}

// Makes a text format from the other when only that one is held.
void makeText(ClipboardState& s, UINT format) {
  if (s.data.count(format))
    return;
  if (format == CF_UNICODETEXT && s.data.count(CF_TEXT)) {
    std::u16string wide = toU16(utf8Of(s.data[CF_TEXT]).c_str());
    if (HGLOBAL m = blockOf(wide.c_str(), (wide.size() + 1) * sizeof(char16_t)))
      store(s, CF_UNICODETEXT, m, true);
  } else if (format == CF_TEXT && s.data.count(CF_UNICODETEXT)) {
    std::string narrow = toU8(utf16Of(s.data[CF_UNICODETEXT]));
    if (HGLOBAL m = blockOf(narrow.c_str(), narrow.size() + 1))
      store(s, CF_TEXT, m, true);
  }
}

bool isText(UINT format) {
  return format == CF_TEXT || format == CF_UNICODETEXT;
}

void tellViewers(HWND owner) {
  HWND viewer;
  {
    std::lock_guard lock(state().mutex);
    viewer = state().viewer;
  }
  if (viewer && IsWindow(viewer))
    SendMessageW(viewer, WM_DRAWCLIPBOARD, reinterpret_cast<WPARAM>(owner), 0);
}

}  // namespace

void clipboardTakenByOthers(bool announce) {
  ClipboardState& s = state();
  {
    std::lock_guard lock(s.mutex);
    freeAll(s);
    s.foreign = true;
    s.owner = nullptr;
  }
  if (announce)
    tellViewers(nullptr);
}

bool clipboardTextForOthers(std::string* utf8) {
  ClipboardState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.foreign)
    return false;
  if (s.data.count(CF_TEXT) && !s.made.count(CF_TEXT))
    *utf8 = utf8Of(s.data[CF_TEXT]);
  else if (s.data.count(CF_UNICODETEXT))
    *utf8 = toU8(utf16Of(s.data[CF_UNICODETEXT]));
  else if (s.data.count(CF_TEXT))
    *utf8 = utf8Of(s.data[CF_TEXT]);
  else
    return false;
  return true;
}

}  // namespace platform

using namespace platform;

BOOL OpenClipboard(HWND newOwner) {
  if (newOwner && !IsWindow(newOwner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ClipboardState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.open && (s.openThread != GetCurrentThreadId() || s.openWindow != newOwner)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.open = true;
  s.openThread = GetCurrentThreadId();
  s.openWindow = newOwner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& s = state();
  bool changed;
  HWND owner;
  {
    std::lock_guard lock(s.mutex);
    if (!openedByCaller(s))
      return FALSE;
    s.open = false;
    s.openWindow = nullptr;
    changed = s.changed;
    s.changed = false;
    owner = s.owner;
  }
  if (changed) {
    display().clipboardClaimed();
    tellViewers(owner);
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& s = state();
  std::lock_guard lock(s.mutex);
  if (!openedByCaller(s))
    return FALSE;
  freeAll(s);
  s.owner = s.openWindow;
  s.foreign = false;
  s.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  ClipboardState& s = state();
  std::lock_guard lock(s.mutex);
  if (!openedByCaller(s))
    return nullptr;
  if (!memory) {
    SetLastError(ERROR_NOT_SUPPORTED);  // rendering on demand is not offered
    return nullptr;
  }
  if (!format || !globalBytes(memory)) {
    SetLastError(format ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (s.foreign) {
    // Set without emptying first: the other program's text is no longer what it holds.
    freeAll(s);
    s.foreign = false;
  }
  store(s, format, memory, false);
  // The other text format follows the new text.
  if (format == CF_TEXT || format == CF_UNICODETEXT) {
    UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    if (s.made.count(other)) {
      globalHeldByClipboard(s.data[other], false);
      GlobalFree(s.data[other]);
      s.data.erase(other);
      s.made.erase(other);
    }
  }
  s.changed = true;
  return memory;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& s = state();
  std::unique_lock lock(s.mutex);
  if (!openedByCaller(s))
    return nullptr;
  if (s.foreign && isText(format) && !s.data.count(format)) {
    // The display may wait for the other program; the clipboard stays open meanwhile.
    lock.unlock();
    std::string text;
    bool got = display().clipboardForeignText(&text);
    lock.lock();
    if (got && s.foreign && !s.data.count(format))
      storeText(s, text);
  }
  if (isText(format))
    makeText(s, format);
  auto it = s.data.find(format);
  return it == s.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (s.data.count(format))
      return TRUE;
    if (isText(format) && (s.data.count(CF_TEXT) || s.data.count(CF_UNICODETEXT)))
      return TRUE;
    if (!s.foreign || !isText(format))
      return FALSE;
  }
  return display().clipboardForeignHasText() ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  std::lock_guard lock(state().mutex);
  return state().owner;
}

HWND GetOpenClipboardWindow() {
  std::lock_guard lock(state().mutex);
  return state().open ? state().openWindow : nullptr;
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string n = fromW(name);
  ClipboardState& s = state();
  std::lock_guard lock(s.mutex);
  for (std::size_t i = 0; i < s.formatNames.size(); ++i)
    if (equalsNoCase(s.formatNames[i], n))
      return UINT(0xC000 + i);
  if (s.formatNames.size() >= 0x3FFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  s.formatNames.push_back(n);
  return UINT(0xC000 + s.formatNames.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR name, int size) {
  ClipboardState& s = state();
  std::lock_guard lock(s.mutex);
  if (format < 0xC000 || format - 0xC000 >= s.formatNames.size() || !name || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string& n = s.formatNames[format - 0xC000];
  int count = std::min<int>(int(n.size()), size - 1);
  std::copy(n.begin(), n.begin() + count, name);
  name[count] = 0;
  return count;
}

HWND SetClipboardViewer(HWND newViewer) {
  if (!IsWindow(newViewer)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND next, owner;
  {
    std::lock_guard lock(state().mutex);
    next = state().viewer;
    state().viewer = newViewer;
    owner = state().owner;
  }
  // The new viewer shows what is there now.
  SendMessageW(newViewer, WM_DRAWCLIPBOARD, reinterpret_cast<WPARAM>(owner), 0);
  return next;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
  HWND head;
  {
    std::lock_guard lock(state().mutex);
    head = state().viewer;
    if (head == remove)
      state().viewer = next;
  }
  if (head && head != remove && IsWindow(head))
    return SendMessageW(head, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove),
                        reinterpret_cast<LPARAM>(next))
               ? TRUE
               : FALSE;
  return TRUE;
}
