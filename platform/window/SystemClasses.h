// The table of built-in window classes (internal). Controls built later install their
// procedures here before the first window of the class is created.
#pragma once

#include <string>
#include <vector>

#include "platform/WinUser.h"

namespace platform {

struct SystemClassInfo {
  std::u16string name;
  UINT style;
  WNDPROC proc;
  int wndExtra;
  LPCWSTR cursor = nullptr;  // a system cursor id (IDC_*); null: IDC_ARROW
};

std::vector<SystemClassInfo>& systemClassTable();
// Takes a class over, keeping its cursor; a name not in the table is added with the arrow.
void setSystemClassProc(const std::u16string& name, WNDPROC proc, UINT style, int wndExtra);
// The class cursors come from the resources code, which installs its loader when it is part of
// the program; without it the built-in classes have no cursor.
using SystemCursorLoader = HCURSOR (*)(LPCWSTR id);
void setSystemCursorLoader(SystemCursorLoader loader);
HCURSOR systemClassCursor(LPCWSTR id);
// The same for the system bitmaps (OBM_*) that controls draw from; null without the loader.
using SystemBitmapLoader = HBITMAP (*)(WORD id);
void setSystemBitmapLoader(SystemBitmapLoader loader);
HBITMAP loadSystemBitmap(WORD id);
// Installs the controls built on this layer into the table; runs once, before the first
// class is looked up.
void installStandardControls();

}  // namespace platform
