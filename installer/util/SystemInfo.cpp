// System-information queries inside the installer (see SystemInfo.h).
#include "installer/util/SystemInfo.h"

#include <cstdlib>

namespace installer {

string getPlatformName() {
  return string("x86");
}

string queryDeviceInfo() {
  return string("N/A");
}

string getBoardName() {
  const char* board = std::getenv("board");
  return string(board ? board : "");
}

unsigned getInstalledVersion() {
  return 0;
}

}  // namespace installer
