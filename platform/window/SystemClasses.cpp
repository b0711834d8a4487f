// The window classes that exist without registration. Their procedures are the default one
// until a control built on top of this layer takes its class over; the classes exist so that
// creating them succeeds and callers can subclass them.
#include "platform/window/SystemClasses.h"
#include "platform/WinResource.h"
#include "platform/system/Text.h"

namespace platform {

std::vector<SystemClassInfo>& systemClassTable() {
  static std::vector<SystemClassInfo>* table = new std::vector<SystemClassInfo>{
      {u"EDIT", CS_DBLCLKS | CS_PARENTDC, DefWindowProcW, 0, IDC_IBEAM},
      // GetClassNameW reads "Button" as Win32 registers it; names are found in any case.
      {u"Button", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, DefWindowProcW, 0},
      {u"COMBOBOX", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, DefWindowProcW, 0},
      {u"LISTBOX", CS_DBLCLKS | CS_PARENTDC, DefWindowProcW, 0},
      {u"STATIC", CS_DBLCLKS | CS_PARENTDC, DefWindowProcW, 0},
      {u"SCROLLBAR", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, DefWindowProcW, 0},
      {u"msctls_trackbar32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, DefWindowProcW, 0},
  };
  return *table;
}

namespace {
SystemCursorLoader cursorLoader = nullptr;
SystemBitmapLoader bitmapLoader = nullptr;
}  // namespace

void setSystemBitmapLoader(SystemBitmapLoader loader) {
  bitmapLoader = loader;
}

HBITMAP loadSystemBitmap(WORD id) {
  return bitmapLoader ? bitmapLoader(id) : nullptr;
}

void setSystemCursorLoader(SystemCursorLoader loader) {
  cursorLoader = loader;
}

HCURSOR systemClassCursor(LPCWSTR id) {
  return cursorLoader ? cursorLoader(id ? id : IDC_ARROW) : nullptr;
}

void installEditControl();      // controls/edit/EditControl.cpp
void installButtonControl();    // controls/button/RadioButton.cpp
void installTrackbarControl();  // controls/trackbar/Trackbar.cpp
void installComboControl();     // controls/combo/ComboBox.cpp

void installStandardControls() {
  installEditControl();
  installButtonControl();
  installTrackbarControl();
  installComboControl();
}

void setSystemClassProc(const std::u16string& name, WNDPROC proc, UINT style, int wndExtra) {
  for (SystemClassInfo& info : systemClassTable()) {
    if (equalsNoCase(info.name, name)) {
      info.proc = proc;
      info.style = style;
      info.wndExtra = wndExtra;
      return;
    }
  }
  systemClassTable().push_back({name, style, proc, wndExtra});
}

}  // namespace platform
