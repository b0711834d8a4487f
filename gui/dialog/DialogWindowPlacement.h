// What the file and colour dialog windows share about their own window: the request's show
// message (shown or hidden, brought to the front) and the first placement, centred on the desktop.
#pragma once

#include "gui/draw/Geometry.h"
#include "platform/WinUser.h"

class Window;

// The file dialogs' show message for the window: lParam shows (1) or hides (0) it, wParam also
// brings a shown window to the front. Answers false for any other message.
bool handleDialogShowMessage(Window* window, UINT msg, WPARAM wParam, LPARAM lParam);
// Places the window at the given size, at most the desktop less 10 pixels each way, centred on
// the desktop, and shows it.
void showCentredOnDesktop(Window* window, Point size);
