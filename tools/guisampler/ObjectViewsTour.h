// The object views page's --tour: every collection, registered view and settings window in turn.
#pragma once

class Opener;
class Session;
class Window;
class WindowManager;

// Prints collection <id> <parent> <name> per row of the table of contents, view <type> <class>
// per view of the start-up table made over a collection of its type in the frame, opened <type>
// <title> per settings window the opener makes for the server's first object of the type (or a
// new one), and last tour <views> <windows>.
void runObjectViewsTour(Window* frame, Session* session, Opener* opener, WindowManager* windows);
