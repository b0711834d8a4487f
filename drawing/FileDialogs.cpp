// The installed file dialogs (FileDialogs.h).
#include "drawing/FileDialogs.h"

namespace {
IFileDialogs* installed = nullptr;
}

IFileDialogs* setFileDialogs(IFileDialogs* dialogs) {
  // Handing back the old pointer lets a caller reinstall it; neither object is deleted.
  IFileDialogs* old = installed;
  installed = dialogs;
  return old;
}

IFileDialogs* getFileDialogs() {
  return installed;
}
