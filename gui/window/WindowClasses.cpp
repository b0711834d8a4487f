// Registration of the toolkit's classes and the canvas and pane windows.
#include "gui/window/WindowClasses.h"

#include "base/Text.h"
#include "base/Utf.h"
#include "gui/draw/Icon.h"
#include "gui/window/WindowProc.h"

// Creates canvas and pane windows, registering the native class each needs on first use. Both
// kinds go through ensureClass, which remembers success in a flag its caller owns, and then
// through createWindow. The classes share windowProc and differ in style bits, cursor and
// background.
bool registerWindowClass(string const& name, UINT classStyle, bool arrowCursor, int background, Icon* icon,
                         int classExtra, int windowExtra) {
  WString className(name);
  WNDCLASSW wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = windowProc;
  wc.cbClsExtra = classExtra;
  wc.cbWndExtra = windowExtra;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon ? icon->getHandle() : nullptr;
  wc.hCursor = arrowCursor ? LoadCursorW(nullptr, IDC_ARROW) : nullptr;
  // Windows accepts a colour index plus one in place of a brush; the offset keeps colour index 0
  // apart from "no background".
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(background));
  wc.lpszClassName = className.c_str();
  return RegisterClassW(&wc) != 0;
}

namespace {

// Registers once per run; a class already there (registered by an earlier attempt) counts.
bool ensureClass(bool& done, string const& name, UINT classStyle, bool arrowCursor, int background) {
  // A failure leaves done false, so the next window of that class tries again.
  if (!done)
    done = registerWindowClass(name, classStyle, arrowCursor, background, nullptr, 0, 0) ||
           GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return done;
}

}  // namespace

Window* createCanvasWindow(IBase* parent, IWindowHandler* handler, DWORD style, DWORD exStyle,
                           bool doubleClicks, bool arrowCursor) {
  static bool registered[4] = {};
  string name = formatString("qendrova_%s%scanvas", doubleClicks ? "dbl_" : "", arrowCursor ? "cur_" : "");
  UINT classStyle = doubleClicks ? CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW : CS_HREDRAW | CS_VREDRAW;
  // The two flags form the index: double clicks without an arrow cursor gives 2 and the name
  // "qendrova_dbl_canvas". Background 0 leaves erasing to the widget.
  ensureClass(registered[(doubleClicks ? 2 : 0) + (arrowCursor ? 1 : 0)], name, classStyle, arrowCursor, 0);
  return createWindow(parent, handler, name, string(), style, exStyle);
}

Window* createPaneWindow(IBase* parent, IWindowHandler* handler, bool staticEdge) {
  static bool registered = false;
  ensureClass(registered, "qendrova_pane", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, true, COLOR_BTNFACE + 1);
  return createWindow(parent, handler, "qendrova_pane", string(), WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP,
                      staticEdge ? WS_EX_STATICEDGE : 0);
}
