// The table of built-in window classes (internal). Controls built later install their
// procedures here before the first window of the class is created.
#pragma once

#include <string>
#include <vector>

#include "platform/WinUser.h"

namespace platform {

struct SystemClassInfo {
  std::u16string name;
  UINT style;
  WNDPROC proc;
  int wndExtra;
};

std::vector<SystemClassInfo>& systemClassTable();
void setSystemClassProc(const std::u16string& name, WNDPROC proc, UINT style, int wndExtra);

}  // namespace platform
