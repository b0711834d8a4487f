// Names of the scheduled actions, as messages print them.
#include "installer/package/InstalledPackage.h"

const char* packageActionName(int state) {
  switch (state) {
    case ACTION_UNINSTALL:
      return "uninstall";
    case ACTION_ENABLE:
      return "enable";
    case ACTION_DISABLE:
      return "disable";
    default:
      return "";
  }
}
