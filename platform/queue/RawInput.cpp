// Raw input as displays report it: the process-wide pointer and key state is updated at once
// (GetAsyncKeyState, GetCursorPos), and the event waits unrouted in the queue of the thread it
// concerns until that thread retrieves it.
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/kernel/Kernel.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {

InputState& inputState() {
  static InputState* state = new InputState;  // never destroyed: threads may outlive statics
  return *state;
}

namespace {

// A user who types faster than the program reads loses keys, never the memory.
constexpr std::size_t maxRaw = 4096;

std::shared_ptr<ThreadQueue> live(const std::weak_ptr<ThreadQueue>& weak) {
  auto q = weak.lock();
  return q && q->alive ? q : nullptr;
}

// Keys go to the thread of the window activated last; the reporting thread when none is.
std::shared_ptr<ThreadQueue> keyQueue() {
  InputState& s = inputState();
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard lock(s.mutex);
    q = live(s.foreground);
  }
  return q ? q : currentQueuePtr();
}

// The pointer goes to the thread holding the capture, else to the thread of the window under it.
std::shared_ptr<ThreadQueue> pointerQueue(POINT pt) {
  InputState& s = inputState();
  {
    std::lock_guard lock(s.mutex);
    if (auto q = live(s.capturing))
      return q;
  }
  // The routing finds the window again there, and hands the event on when it lies elsewhere.
  if (WndPtr w = findQuiet(s.over.load()); w && w->queue)
    return w->queue;
  if (HWND hit = WindowFromPoint(pt))
    if (WndPtr w = findQuiet(hit); w && w->queue)
      return w->queue;
  return keyQueue();
}

WPARAM mouseKeys() {
  InputState& s = inputState();
  WPARAM k = s.buttons.load();
  if (s.keys[VK_SHIFT].load())
    k |= MK_SHIFT;
  if (s.keys[VK_CONTROL].load())
    k |= MK_CONTROL;
  return k;
}

RawInput stamped(RawInput::Kind kind) {
  InputState& s = inputState();
  RawInput e;
  e.kind = kind;
  e.pt = POINT{s.cursorX.load(), s.cursorY.load()};
  e.over = s.over.load();
  e.us = tickUs();
  e.alt = s.keys[VK_MENU].load();
  e.control = s.keys[VK_CONTROL].load();
  return e;
}

// The sided key a plain modifier stands for (the left one).
int sidedKey(int vk) {
  switch (vk) {
    case VK_SHIFT:
      return VK_LSHIFT;
    case VK_CONTROL:
      return VK_LCONTROL;
    case VK_MENU:
      return VK_LMENU;
    default:
      return vk;
  }
}

}  // namespace

DWORD rawStatusKind(const RawInput& e) {
  switch (e.kind) {
    case RawInput::Kind::Key:
    case RawInput::Kind::Character:
      return QS_KEY;
    case RawInput::Kind::Move:
      return QS_MOUSEMOVE;
    case RawInput::Kind::Button:
    case RawInput::Kind::Wheel:
      return QS_MOUSEBUTTON;
    default:
      return QS_POSTMESSAGE;  // what the window manager did comes as Win32 posts it
  }
}

void queueRawInput(const std::shared_ptr<ThreadQueue>& q, const RawInput& e) {
  if (!q)
    return;
  {
    std::lock_guard lock(q->mutex);
    if (!q->alive || q->raw.size() >= maxRaw)
      return;
    q->raw.push_back(e);
    q->newKinds |= rawStatusKind(e);
  }
  if (q->threadId != currentThreadId())
    q->wake();
}

void inputPointerMove(POINT screen) {
  InputState& s = inputState();
  s.cursorX = screen.x;
  s.cursorY = screen.y;
  RawInput e = stamped(RawInput::Kind::Move);
  e.mouseKeys = mouseKeys();
  queueRawInput(pointerQueue(screen), e);
}

void inputPointerOver(HWND topLevel) {
  inputState().over = topLevel;
}

void inputButton(int button, bool down) {
  static const WPARAM bits[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  if (button < 0 || button > 2)
    return;
  InputState& s = inputState();
  if (down)
    s.buttons |= bits[button];
  else
    s.buttons &= ~bits[button];
  RawInput e = stamped(RawInput::Kind::Button);
  e.code = button;
  e.down = down;
  e.mouseKeys = mouseKeys();
  queueRawInput(pointerQueue(e.pt), e);
}

void inputWheel(int delta) {
  RawInput e = stamped(RawInput::Kind::Wheel);
  e.code = delta;
  e.mouseKeys = mouseKeys();
  queueRawInput(keyQueue(), e);
}

namespace {

void reportKey(int virtualKey, bool down, char32_t character, bool unseen) {
  InputState& s = inputState();
  int sided = sidedKey(virtualKey);
  int plain = plainKey(sided);
  bool wasDown = s.keys[std::size_t(sided)].exchange(down);
  if (plain != sided) {
    int left = plain == VK_SHIFT ? VK_LSHIFT : plain == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    s.keys[std::size_t(plain)] = s.keys[std::size_t(left)].load() || s.keys[std::size_t(left + 1)].load();
  }
  RawInput e = stamped(RawInput::Kind::Key);
  e.code = sided;
  e.down = down;
  e.repeat = down && wasDown;
  e.character = character;
  e.scanCode = scanCodeForKey(sided, &e.extended);
  e.mouseKeys = mouseKeys();
  e.unseen = unseen;
  queueRawInput(keyQueue(), e);
}

}  // namespace

void inputKey(int virtualKey, bool down, char32_t character) {
  if (virtualKey <= 0 || virtualKey > 0xFE)
    return;
  reportKey(virtualKey, down, character, false);
}

void inputKeysHeld(bool const (&held)[256]) {
  InputState& s = inputState();
  for (int vk = 1; vk <= 0xFE; ++vk) {
    // The plain modifiers follow their sides.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
      continue;
    if (s.keys[std::size_t(vk)].load() && !held[vk])
      reportKey(vk, false, 0, true);
  }
}

void inputCharacter(char32_t character) {
  if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return;
  RawInput e = stamped(RawInput::Kind::Character);
  e.character = character;
  queueRawInput(keyQueue(), e);
}

}  // namespace platform
