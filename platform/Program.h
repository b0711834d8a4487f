// Program start-up glue: WinMain called from main(), the raw command line, the arguments as
// whole words, and the program directory.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

using WINMAIN = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

namespace platform {

// Records the arguments, builds the command line (the arguments after the program name joined
// by blanks; an argument holding a blank or nothing is put in double quotes) and calls
// `winMain` with the program's instance and SW_SHOWDEFAULT.
int runWinMain(int argc, char** argv, WINMAIN winMain);
// The arguments after the program name, as given (empty before runWinMain).
const std::vector<std::string>& arguments();
// True when one argument equals `option` exactly.
bool hasArgument(const std::string& option);
// The directory of the executable, ending in "/".
std::string programDirectory();
HINSTANCE programInstance();

}  // namespace platform
