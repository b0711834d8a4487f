// The toolkit's window classes: registration with windowProc, and the two kinds of plain
// toolkit window: canvases (the widget paints everything) and panes (children on a button-face
// background).
#pragma once

#include "gui/window/Window.h"
#include "runtime/String.h"

// RegisterClassW with windowProc and the program's module. background is a system colour index
// plus one, or 0 for none. True when registered.
[[nodiscard]] bool registerWindowClass(string const& name, UINT classStyle, bool arrowCursor, int background,
                                       Icon* icon, int classExtra, int windowExtra);

// A window of the canvas class of the two flags ("qendrova_[dbl_][cur_]canvas"), with no text;
// registered on first use.
[[nodiscard]] Window* createCanvasWindow(IBase* parent, IWindowHandler* handler, DWORD style, DWORD exStyle,
                                         bool doubleClicks, bool arrowCursor);
// A child pane ("qendrova_pane"): clips its children, is a tab stop, has a static edge when asked.
[[nodiscard]] Window* createPaneWindow(IBase* parent, IWindowHandler* handler, bool staticEdge);
