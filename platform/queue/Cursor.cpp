// The cursor and the pointer position: which cursor shows (handles are opaque here: the
// resources hold what they look like), the show count, and where the pointer is and was.
#include "platform/Input.h"
#include "platform/queue/Input.h"
#include "platform/queue/Queue.h"

using namespace platform;

HCURSOR SetCursor(HCURSOR cursor) {
  return inputState().cursor.exchange(cursor);
}

HCURSOR GetCursor() {
  return inputState().cursor.load();
}

int ShowCursor(BOOL show) {
  InputState& s = inputState();
  return show ? ++s.cursorShowCount : --s.cursorShowCount;
}

BOOL SetCursorPos(int x, int y) {
  inputPointerMove(POINT{x, y});
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InputState& s = inputState();
  point->x = s.cursorX.load();
  point->y = s.cursorY.load();
  return TRUE;
}

DWORD GetMessagePos() {
  POINT pt = currentQueue().lastMessagePos;
  return DWORD(MAKELONG(WORD(pt.x), WORD(pt.y)));
}
