// Key state as seen by the thread that takes key messages, and TranslateMessage's map from
// virtual keys to characters (a US layout; characters without a key arrive as WM_CHAR).
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"

namespace platform {

WCHAR characterForKey(int vk, const BYTE* keyState) {
  bool shift = keyState[VK_SHIFT] & 0x80;
  bool control = keyState[VK_CONTROL] & 0x80;
  bool caps = keyState[VK_CAPITAL] & 1;
  if (vk >= 'A' && vk <= 'Z') {
    if (control)
      return WCHAR(vk - 'A' + 1);
    return WCHAR((shift != caps) ? vk : vk + 32);
  }
  if (control) {
    // Control with other keys makes the classic control codes only for these.
    switch (vk) {
      case VK_OEM_4:
        return 0x1B;
      case VK_OEM_5:
        return 0x1C;
      case VK_OEM_6:
        return 0x1D;
      case VK_RETURN:
        return 0x0A;
      case VK_BACK:
        return 0x7F;
      default:
        return 0;
    }
  }
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return WCHAR(shift ? shifted[vk - '0'] : vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
    return WCHAR('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK:
      return 0x08;
    case VK_TAB:
      return 0x09;
    case VK_RETURN:
      return 0x0D;
    case VK_ESCAPE:
      return 0x1B;
    case VK_SPACE:
      return ' ';
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DECIMAL:
      return '.';
    case VK_DIVIDE:
      return '/';
    case VK_OEM_1:
      return shift ? ':' : ';';
    case VK_OEM_PLUS:
      return shift ? '+' : '=';
    case VK_OEM_COMMA:
      return shift ? '<' : ',';
    case VK_OEM_MINUS:
      return shift ? '_' : '-';
    case VK_OEM_PERIOD:
      return shift ? '>' : '.';
    case VK_OEM_2:
      return shift ? '?' : '/';
    case VK_OEM_3:
      return shift ? '~' : '`';
    case VK_OEM_4:
      return shift ? '{' : '[';
    case VK_OEM_5:
      return shift ? '|' : '\\';
    case VK_OEM_6:
      return shift ? '}' : ']';
    case VK_OEM_7:
      return shift ? '"' : '\'';
    default:
      return 0;
  }
}

void noteInputTaken(ThreadQueue& q, const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      BYTE& s = q.keyState[msg.wParam & 0xFF];
      if (!(s & 0x80))
        s ^= 1;  // toggle on each fresh press
      s |= 0x80;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      q.keyState[msg.wParam & 0xFF] &= BYTE(~0x80);
      break;
    default:
      if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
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
  WCHAR ch = characterForKey(int(msg->wParam & 0xFF), q.keyState);
  if (!ch)
    return FALSE;
  UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The character is taken next, before anything queued after its key.
  MSG m{msg->hwnd, charMessage, WPARAM(ch), msg->lParam, msg->time, msg->pt};
  return postToQueue(q, m, QueuedKind::Posted, true) ? TRUE : FALSE;
}
