// Keys: routing to the focus at retrieval with Win32's lParam bits, key state as of the message
// taken (plain and sided modifiers), the US layout and scan codes of the headless keyboard, and
// TranslateMessage with the control codes.
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

struct ScanCode {
  int vk;
  int scan;
  bool extended;
};

// Set-1 scan codes of the keys that have no place in the runs below.
constexpr ScanCode scanCodes[] = {
    {VK_BACK, 0x0E, false},       {VK_TAB, 0x0F, false},       {VK_RETURN, 0x1C, false},
    {VK_LSHIFT, 0x2A, false},     {VK_RSHIFT, 0x36, false},    {VK_LCONTROL, 0x1D, false},
    {VK_RCONTROL, 0x1D, true},    {VK_LMENU, 0x38, false},     {VK_RMENU, 0x38, true},
    {VK_PAUSE, 0x45, false},      {VK_CAPITAL, 0x3A, false},   {VK_ESCAPE, 0x01, false},
    {VK_SPACE, 0x39, false},      {VK_PRIOR, 0x49, true},      {VK_NEXT, 0x51, true},
    {VK_END, 0x4F, true},         {VK_HOME, 0x47, true},       {VK_LEFT, 0x4B, true},
    {VK_UP, 0x48, true},          {VK_RIGHT, 0x4D, true},      {VK_DOWN, 0x50, true},
    {VK_INSERT, 0x52, true},      {VK_DELETE, 0x53, true},     {VK_APPS, 0x5D, true},
    {VK_MULTIPLY, 0x37, false},   {VK_ADD, 0x4E, false},       {VK_SUBTRACT, 0x4A, false},
    {VK_DECIMAL, 0x53, false},    {VK_DIVIDE, 0x35, true},     {VK_NUMLOCK, 0x45, true},
    {VK_F11, 0x57, false},        {VK_F12, 0x58, false},       {VK_OEM_1, 0x27, false},
    {VK_OEM_PLUS, 0x0D, false},   {VK_OEM_COMMA, 0x33, false}, {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false},     {VK_OEM_3, 0x29, false},
    {VK_OEM_4, 0x1A, false},      {VK_OEM_5, 0x2B, false},     {VK_OEM_6, 0x1B, false},
    {VK_OEM_7, 0x28, false},
};

// The US layout's characters of the keys outside the letter and digit runs, without and with
// Shift.
struct KeyCharacters {
  int vk;
  char plain;
  char shifted;
};
constexpr KeyCharacters keyCharacters[] = {
    {VK_BACK, 0x08, 0x08},    {VK_TAB, 0x09, 0x09},     {VK_RETURN, 0x0D, 0x0D},   {VK_ESCAPE, 0x1B, 0x1B},
    {VK_SPACE, ' ', ' '},     {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'},
    {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},
    {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},
    {VK_OEM_7, '\'', '"'},
};

// Letters in keyboard order by their scan codes: rows Q..P, A..L, Z..M.
constexpr char letterRows[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
constexpr int numpadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// The sided key a key message stands for, from its scan code and extended bit.
int sidedKeyOf(int vk, LPARAM lParam) {
  int scan = (lParam >> 16) & 0xFF;
  bool extended = lParam & (1 << 24);
  switch (vk) {
    case VK_SHIFT:
      return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
      return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
      return extended ? VK_RMENU : VK_LMENU;
    default:
      return vk;
  }
}

void setKey(BYTE* state, int vk, bool down) {
  BYTE& s = state[vk & 0xFF];
  if (down && !(s & 0x80))
    s ^= 1;  // the toggle flips on each fresh press
  s = down ? BYTE(s | 0x80) : BYTE(s & ~0x80);
}

void noteKeyState(ThreadQueue& q, int sided, bool down) {
  setKey(q.keyState, sided, down);
  int plain = plainKey(sided);
  if (plain != sided) {
    // The plain key is down while either side is.
    int left = plain == VK_SHIFT ? VK_LSHIFT : plain == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    setKey(q.keyState, plain, (q.keyState[left] & 0x80) || (q.keyState[left + 1] & 0x80));
  }
}

// Control with a key: letters give 1 to 26, a few keys their classic codes, the rest nothing.
char32_t controlCharacter(int vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z')
    return char32_t(vk - 'A' + 1);
  switch (vk) {
    case VK_OEM_4:
      return 0x1B;
    case VK_OEM_5:
      return 0x1C;
    case VK_OEM_6:
      return 0x1D;
    case VK_OEM_MINUS:
      return shift ? 0x1F : 0;
    case VK_RETURN:
      return 0x0A;
    case VK_BACK:
      return 0x7F;
    case VK_ESCAPE:
      return 0x1B;
    case VK_SPACE:
      return ' ';
    default:
      return 0;
  }
}

}  // namespace

int plainKey(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

WCHAR characterForKey(int vk, bool shift, bool caps) {
  if (vk >= 'A' && vk <= 'Z')
    return WCHAR((shift != caps) ? vk : vk + 32);
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return WCHAR(shift ? shifted[vk - '0'] : vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
    return WCHAR('0' + vk - VK_NUMPAD0);
  for (KeyCharacters const& k : keyCharacters) {
    if (k.vk == vk)
      return WCHAR(shift ? k.shifted : k.plain);
  }
  return 0;
}

int scanCodeForKey(int vk, bool* extended) {
  *extended = false;
  if (vk >= 'A' && vk <= 'Z') {
    for (int i = 0; i < int(sizeof letterRows) - 1; ++i)
      if (letterRows[i] == vk)
        return 0x10 + i;
  }
  if (vk >= '1' && vk <= '9')
    return 0x02 + (vk - '1');
  if (vk == '0')
    return 0x0B;
  if (vk >= VK_F1 && vk <= VK_F10)
    return 0x3B + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
    return numpadScan[vk - VK_NUMPAD0];
  for (const ScanCode& s : scanCodes) {
    if (s.vk == vk) {
      *extended = s.extended;
      return s.scan;
    }
  }
  return 0;
}

int routeKeyboard(ThreadQueue& q, const RawInput& e, QueuedMessage out[2]) {
  // A key that went up unseen changes the thread's key state and tells nobody: a WM_SYSKEYUP
  // of Alt, heard by a window that never saw it go down, would open its menu.
  if (e.kind == RawInput::Kind::Key && e.unseen) {
    noteKeyState(q, e.code, e.down);
    return 0;
  }
  HWND focus = q.focus && IsWindow(q.focus) ? q.focus : nullptr;
  HWND active = q.active && IsWindow(q.active) ? q.active : nullptr;
  HWND target = focus ? focus : active;
  if (!target) {
    // Nobody hears the key, but the thread's key state follows it: an Alt released after the
    // window it went down in was closed must not stay down for the next window.
    if (e.kind == RawInput::Kind::Key)
      noteKeyState(q, e.code, e.down);
    return 0;
  }
  DWORD time = DWORD(e.us / 1000);
  out[0].kind = out[1].kind = QueuedKind::Input;
  switch (e.kind) {
    case RawInput::Kind::Wheel:
      out[0].msg = MSG{target,
                       WM_MOUSEWHEEL,
                       MAKEWPARAM(WORD(e.mouseKeys), WORD(SHORT(e.code))),
                       MAKELPARAM(WORD(e.pt.x), WORD(e.pt.y)),
                       time,
                       e.pt};
      return 1;
    case RawInput::Kind::Character: {
      if (e.character <= 0xFFFF) {
        out[0].msg = MSG{target, WM_CHAR, WPARAM(e.character), 1, time, e.pt};
        return 1;
      }
      char32_t v = e.character - 0x10000;
      out[0].msg = MSG{target, WM_CHAR, WPARAM(0xD800 + (v >> 10)), 1, time, e.pt};
      out[1].msg = MSG{target, WM_CHAR, WPARAM(0xDC00 + (v & 0x3FF)), 1, time, e.pt};
      return 2;
    }
    case RawInput::Kind::Key:
      break;
    default:
      return 0;
  }
  int plain = plainKey(e.code);
  // With Alt (and not Control, which makes it AltGr), F10, or no focus at all, keys are
  // system keys. Alt's own release is one too.
  bool system = !focus || e.code == VK_F10 || (plain == VK_MENU && !e.control) || (e.alt && !e.control);
  UINT message = e.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  // Bit 29 says Alt is down (only for system keys that reach a focus); bit 30 the key was down
  // before (always for a release); bit 31 that it goes up.
  DWORD bits = 1 | (DWORD(e.scanCode & 0xFF) << 16);
  if (e.extended)
    bits |= 1u << 24;
  if (e.alt && focus && !e.control)
    bits |= 1u << 29;
  if (!e.down || e.repeat)
    bits |= 1u << 30;
  if (!e.down)
    bits |= 1u << 31;
  out[0].msg = MSG{target, message, WPARAM(plain), LPARAM(bits), time, e.pt};
  out[0].character = e.down ? e.character : 0;
  return 1;
}

void noteInputTaken(ThreadQueue& q, const QueuedMessage& taken) {
  const MSG& msg = taken.msg;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
      int vk = int(msg.wParam & 0xFF);
      noteKeyState(q, sidedKeyOf(vk, msg.lParam), down);
      if (down) {
        q.lastKey = msg;
        q.lastKeyCharacter = taken.character;
      }
      break;
    }
    default:
      if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL)) {
        q.keyState[VK_LBUTTON] = (msg.wParam & MK_LBUTTON) ? 0x80 : 0;
        q.keyState[VK_RBUTTON] = (msg.wParam & MK_RBUTTON) ? 0x80 : 0;
        q.keyState[VK_MBUTTON] = (msg.wParam & MK_MBUTTON) ? 0x80 : 0;
      }
      break;
  }
}

}  // namespace platform

using namespace platform;

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
    return FALSE;
  ThreadQueue& q = currentQueue();
  int vk = int(msg->wParam & 0xFF);
  bool shift = q.keyState[VK_SHIFT] & 0x80;
  bool control = q.keyState[VK_CONTROL] & 0x80;
  bool alt = q.keyState[VK_MENU] & 0x80;
  // The layout's character came with the key; a key message made by the program itself (or
  // one from a display that knows no layout) falls back to the US layout.
  const MSG& last = q.lastKey;
  bool known = last.hwnd == msg->hwnd && last.message == msg->message && last.wParam == msg->wParam &&
               last.lParam == msg->lParam && last.time == msg->time;
  char32_t ch = known && q.lastKeyCharacter ? q.lastKeyCharacter
                                            : characterForKey(vk, shift, q.keyState[VK_CAPITAL] & 1);
  if (control && !alt)
    ch = controlCharacter(vk, shift);
  if (!ch)
    return FALSE;
  UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The character is taken next, before anything queued after its key; a character above
  // U+FFFF comes as its two UTF-16 units, high first.
  auto post = [&](char32_t unit) {
    MSG m{msg->hwnd, charMessage, WPARAM(unit), msg->lParam, msg->time, msg->pt};
    return postToQueue(q, m, QueuedKind::Posted, true);
  };
  if (ch > 0xFFFF) {
    char32_t v = ch - 0x10000;
    return post(0xDC00 + (v & 0x3FF)) && post(0xD800 + (v >> 10)) ? TRUE : FALSE;
  }
  return post(ch) ? TRUE : FALSE;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255)
    return 0;
  BYTE s = currentQueue().keyState[virtualKey];
  return SHORT(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255)
    return 0;
  return inputState().keys[std::size_t(virtualKey)].load() ? SHORT(0x8000) : SHORT(0);
}
