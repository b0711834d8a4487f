// Process-wide input state (internal): the pointer position and the keys that are down, as
// injected by the display; and the key-to-character map of TranslateMessage.
#pragma once

#include <array>
#include <atomic>

#include "platform/WinTypes.h"

namespace platform {

struct InputState {
  std::atomic<int> cursorX{0};
  std::atomic<int> cursorY{0};
  std::array<std::atomic<bool>, 256> keys{};
  std::atomic<WPARAM> buttons{0};  // MK_ bits of the mouse buttons down
};
InputState& inputState();

// The character a key makes with the given key state (US layout), 0 for none.
WCHAR characterForKey(int virtualKey, const BYTE* keyState);

}  // namespace platform
