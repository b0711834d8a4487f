// X key symbols as virtual keys and characters (internal): the keypad, OEM and sided keys told
// apart; keys no symbol names are placed by their position on the evdev keyboard.
#pragma once

#include <cstdint>

namespace platform::x11 {

// The virtual key of a key whose unshifted symbol is `keysym` (with NumLock on, the keypad's
// digit symbols), or 0 when none fits. `keycode` places OEM keys of other layouts.
int virtualKeyOf(unsigned long keysym, unsigned keycode);
// The character a symbol stands for (Latin-1 and the Unicode symbol range, a few others), 0 for
// none. For when no input method gives the text.
char32_t characterOfKeysym(unsigned long keysym);

}  // namespace platform::x11
