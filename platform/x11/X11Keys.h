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
// Reports a key and the UTF-8 text the input method made of it (an input method's commit may hold
// several characters) through the raw-input path: the key carries its character when it made
// one, and every further character follows on its own. `vk` 0: text without a key.
void reportKeyText(int vk, bool down, const char* utf8, int length, char32_t fallback);

}  // namespace platform::x11
