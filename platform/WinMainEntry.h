// Include in exactly one source file of a program that defines WinMain: it supplies main().
#pragma once

#include "platform/Program.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

int main(int argc, char** argv) {
  return platform::runWinMain(argc, argv, &WinMain);
}
