// The clipboard's side facing the displays (internal): a screen display tells it when another
// program takes the clipboard and serves our text to others. Memory blocks for the clipboard's
// own copies are made here too.
#pragma once

#include <string>

#include "platform/WinClipboard.h"

namespace platform {

// Another program took the clipboard: our copy goes and the viewers hear WM_DRAWCLIPBOARD.
// `announce` false: the state at start-up, nobody is told.
void clipboardTakenByOthers(bool announce = true);
// Our clipboard's text as UTF-8, for other programs; false when it holds none (or another
// program owns it).
bool clipboardTextForOthers(std::string* utf8);

// Memory-block internals: the bytes of a block, null for a stale handle; and the mark that the
// clipboard holds it (GlobalFree refuses such blocks).
std::string* globalBytes(HGLOBAL memory);
void globalHeldByClipboard(HGLOBAL memory, bool held);

}  // namespace platform
