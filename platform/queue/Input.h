// Raw input and its routing (internal). Displays report events through platform/Input.h; each
// lands unrouted in the queue of the thread it concerns and is turned into a window message
// when that thread retrieves it (Routing.cpp, Keyboard.cpp). Process-wide state: the pointer,
// the keys and buttons as they are now, the cursor, the foreground and capture threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/WinInput.h"

namespace platform {

struct ThreadQueue;

struct RawInput {
  // The last three are what the window manager did to a top-level window; they carry no input
  // but wait their turn with it, so that what they make the window system send (WM_SIZE,
  // WM_ACTIVATE) is sent at retrieval, never from inside a display's event dispatch.
  enum class Kind : std::uint8_t { Move, Button, Wheel, Key, Character, Placed, ShowState, Activation };
  Kind kind = Kind::Move;
  bool down = false;
  bool repeat = false;  // a key that was already down
  bool unseen = false;  // a key that went up while its events went elsewhere: no message
  bool alt = false;     // Alt down with the key (Alt itself counts while it goes down)
  bool control = false;
  bool extended = false;
  int code = 0;  // button number, sided virtual key, or the wheel's delta
  int scanCode = 0;
  char32_t character = 0;
  WPARAM mouseKeys = 0;   // MK_ bits after the event
  POINT pt{};             // screen
  std::uint64_t us = 0;   // when it happened, on the platform clock
  int hops = 0;           // times handed on to another thread's queue
  HWND window = nullptr;  // the top-level window of a window-manager event
  HWND over = nullptr;    // pointer input: the top-level window the display saw under the pointer
  RECT rect{};            // Placed: the client area on the screen
};

// The GetQueueStatus kind an unrouted event counts as.
DWORD rawStatusKind(const RawInput& e);
// Applies a window-manager event (Placed, ShowState, Activation) on the retrieving thread.
void applyWindowManagerEvent(const RawInput& e);

struct InputState {
  std::atomic<int> cursorX{0};
  std::atomic<int> cursorY{0};
  std::array<std::atomic<bool>, 256> keys{};
  std::atomic<WPARAM> buttons{0};  // MK_ bits of the mouse buttons down
  std::atomic<HCURSOR> cursor{nullptr};
  std::atomic<int> cursorShowCount{0};
  std::atomic<HWND> over{nullptr};        // inputPointerOver's window
  std::mutex mutex;                       // guards the two below
  std::weak_ptr<ThreadQueue> foreground;  // the thread of the last activated window
  std::weak_ptr<ThreadQueue> capturing;   // the thread whose window holds the capture
};
InputState& inputState();

// The character a key makes on the US layout with this shift and caps state, 0 for none.
// Control is not applied here: TranslateMessage makes the control codes.
WCHAR characterForKey(int virtualKey, bool shift, bool capsLock);
// The plain key of a sided modifier (VK_LSHIFT gives VK_SHIFT); any other key stays as it is.
int plainKey(int virtualKey);
// The set-1 scan code of a (sided) virtual key; `extended` for the keys of the extended set.
int scanCodeForKey(int virtualKey, bool* extended);

// Routing at retrieval: takes the thread's first raw event and posts the message it makes (if
// any) as input to the queue. Answers false when there was none.
bool routeRawInput(ThreadQueue& q);
// The message a pointer event makes for this thread, false for none (swallowed, eaten by
// WM_MOUSEACTIVATE, or handed to the thread of the window under the pointer).
bool routePointer(ThreadQueue& q, const RawInput& e, MSG* out);
// Hands an event to the queue it belongs to (wakes its thread).
void queueRawInput(const std::shared_ptr<ThreadQueue>& q, const RawInput& e);
// The window system's side of the default procedure for input messages; false when the
// message is not one of them.
bool defaultInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Activation by the window system (clicks): `how` is WA_ACTIVE or WA_CLICKACTIVE. `tellMove`:
// the window hears its move to the top through WM_WINDOWPOSCHANGING even when it is shown.
HWND activateWindow(HWND hwnd, WORD how, bool tellMove = false);
// The window and thread lost their pointer tracking state (the window is going).
void inputWindowGone(ThreadQueue& q, HWND hwnd);

}  // namespace platform
