// X key symbols as virtual keys and characters: a table of named symbols, then the evdev
// positions of the US keyboard for the punctuation keys of other layouts.
#include "platform/x11/X11Keys.h"

#include <vector>

#include "platform/Input.h"
#include "runtime/UtfCodec.h"

#include <X11/keysym.h>

namespace platform::x11 {
namespace {

struct KeyName {
  unsigned long keysym;
  int vk;
};

// Virtual keys not every header names.
constexpr int vkClear = 0x0C, vkSnapshot = 0x2C, vkLWin = 0x5B, vkRWin = 0x5C, vkScroll = 0x91,
              vkLMenu = 0xA4, vkRMenu = 0xA5, vkOem102 = 0xE2, vkPause = 0x13, vkCapital = 0x14;

constexpr KeyName named[] = {
    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_ISO_Left_Tab, 0x09},
    {XK_Return, 0x0D},
    {XK_KP_Enter, 0x0D},
    {XK_Escape, 0x1B},
    {XK_space, 0x20},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Home, 0x24},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},
    {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_Pause, vkPause},
    {XK_Caps_Lock, vkCapital},
    {XK_Print, vkSnapshot},
    {XK_Scroll_Lock, vkScroll},
    {XK_Num_Lock, 0x90},
    {XK_Menu, 0x5D},
    {XK_Clear, vkClear},
    {XK_Shift_L, 0xA0},
    {XK_Shift_R, 0xA1},
    {XK_Control_L, 0xA2},
    {XK_Control_R, 0xA3},
    {XK_Alt_L, vkLMenu},
    {XK_Alt_R, vkRMenu},
    {XK_ISO_Level3_Shift, vkRMenu},
    {XK_Meta_L, vkLMenu},
    {XK_Meta_R, vkRMenu},
    {XK_Super_L, vkLWin},
    {XK_Super_R, vkRWin},
    // The keypad: digits with NumLock, the navigation keys without it.
    {XK_KP_0, 0x60},
    {XK_KP_1, 0x61},
    {XK_KP_2, 0x62},
    {XK_KP_3, 0x63},
    {XK_KP_4, 0x64},
    {XK_KP_5, 0x65},
    {XK_KP_6, 0x66},
    {XK_KP_7, 0x67},
    {XK_KP_8, 0x68},
    {XK_KP_9, 0x69},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    {XK_KP_Home, 0x24},
    {XK_KP_End, 0x23},
    {XK_KP_Prior, 0x21},
    {XK_KP_Next, 0x22},
    {XK_KP_Left, 0x25},
    {XK_KP_Right, 0x27},
    {XK_KP_Up, 0x26},
    {XK_KP_Down, 0x28},
    {XK_KP_Insert, 0x2D},
    {XK_KP_Delete, 0x2E},
    {XK_KP_Begin, vkClear},
    // OEM keys by their US symbols.
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_less, vkOem102},
};

// evdev key codes (X key code = evdev + 8) of the US keyboard's OEM positions.
struct KeyPosition {
  unsigned keycode;
  int vk;
};
constexpr KeyPosition positions[] = {
    {47, 0xBA}, {21, 0xBB}, {59, 0xBC}, {20, 0xBD}, {60, 0xBE}, {61, 0xBF},
    {49, 0xC0}, {34, 0xDB}, {51, 0xDC}, {35, 0xDD}, {48, 0xDE}, {94, vkOem102},
};

}  // namespace

int virtualKeyOf(unsigned long keysym, unsigned keycode) {
  if (keysym >= XK_a && keysym <= XK_z)
    return int('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z)
    return int(keysym);
  if (keysym >= XK_0 && keysym <= XK_9)
    return int(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return int(0x70 + (keysym - XK_F1));
  for (const KeyName& k : named)
    if (k.keysym == keysym)
      return k.vk;
  for (const KeyPosition& p : positions)
    if (p.keycode == keycode)
      return p.vk;
  return 0;
}

char32_t characterOfKeysym(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return char32_t(keysym);
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
    return char32_t(keysym - 0x01000000);
  switch (keysym) {
    case XK_BackSpace:
      return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return 0x09;
    case XK_Return:
    case XK_KP_Enter:
      return 0x0D;
    case XK_Escape:
      return 0x1B;
    case XK_KP_Space:
      return ' ';
    case XK_KP_Multiply:
      return '*';
    case XK_KP_Add:
      return '+';
    case XK_KP_Subtract:
      return '-';
    case XK_KP_Decimal:
      return '.';
    case XK_KP_Divide:
      return '/';
    case XK_EuroSign:
      return 0x20AC;
    default:
      break;
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return char32_t('0' + (keysym - XK_KP_0));
  return 0;
}

namespace {

// Only the control characters the keyboard layout itself types (Backspace, Tab, Enter, Escape);
// Delete's DEL and the like are no characters here.
bool typedCharacter(char32_t c) {
  return (c >= 0x20 && c != 0x7F) || c == 0x08 || c == 0x09 || c == 0x0D || c == 0x1B;
}

}  // namespace

void reportKeyText(int vk, bool down, const char* utf8, int length, char32_t fallback) {
  if (!down) {
    if (vk)
      inputKey(vk, false);
    return;
  }
  std::vector<char32_t> chars;
  auto* p = reinterpret_cast<const unsigned char*>(utf8);
  const unsigned char* end = p + (length > 0 ? length : 0);
  while (p < end)
    chars.push_back(utf::decodeUtf8(p, end));
  if (chars.empty() && fallback)
    chars.push_back(fallback);
  // A commit used to keep only its first character.
  std::size_t next = 0;
  if (vk) {
    char32_t first = !chars.empty() && typedCharacter(chars[0]) ? chars[0] : 0;
    inputKey(vk, true, first);
    next = 1;
  }
  for (; next < chars.size(); ++next)
    if (typedCharacter(chars[next]))
      inputCharacter(chars[next]);
}

}  // namespace platform::x11
