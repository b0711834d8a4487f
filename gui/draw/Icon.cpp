// Icon: cursors and icons go back to the system through their own calls.
#include "gui/draw/Icon.h"

Icon::~Icon() {
  if (!handle_)
    return;
  if (cursor_)
    DestroyCursor(handle_);
  else
    DestroyIcon(handle_);
}
