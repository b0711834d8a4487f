// Start-up glue: WinMain from main(), the command line, the program directory and module
// handles, the current directory, and the start-up calls that only need to succeed.
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "platform/Program.h"
#include "platform/WinBase.h"
#include "platform/WinSock.h"
#include "platform/WinUser.h"
#include "platform/system/Text.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// Carries the start of the process over to WinMain and answers later questions about the program.
// runWinMain fills the shared argument list, which arguments and hasArgument read, so before it
// runs they find nothing. Paths come from the running executable's link in /proc, module handles
// are fixed numbers that stand for no loaded code, and failed system calls leave their errno value
// as the last error.
std::vector<std::string>& argumentList() {
  static std::vector<std::string>* list = new std::vector<std::string>;
  return *list;
}

// Any non-null value: it only identifies the program's own resources.
HINSTANCE const instance = reinterpret_cast<HINSTANCE>(std::uintptr_t(0x400000));

std::string executablePath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0)
    return std::string();
  // readlink writes no terminator, so the string is built from the returned length.
  return std::string(buffer, std::size_t(n));
}

}  // namespace

int runWinMain(int argc, char** argv, WINMAIN winMain) {
  auto& list = argumentList();
  list.clear();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    list.emplace_back(argv[i]);
    if (i > 1)
      commandLine += ' ';
    // Empty arguments and those with a blank are quoted so that they stay recognisable in the
    // joined line: the two arguments "a b" and an empty one become "a b" "". The program's own
    // name is not part of the line.
    bool quote = list.back().empty() || list.back().find_first_of(" \t") != std::string::npos;
    if (quote)
      commandLine += '"';
    commandLine += list.back();
    if (quote)
      commandLine += '"';
  }
  // The line lives in this frame: the pointer WinMain receives is valid only until WinMain
  // returns.
  return winMain(instance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}

const std::vector<std::string>& arguments() {
  return argumentList();
}

bool hasArgument(const std::string& option) {
  for (const std::string& a : argumentList())
    if (a == option)
      return true;
  return false;
}

std::string programDirectory() {
  std::string path = executablePath();
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return "./";
  // The slash stays, so a file name can be appended directly: /opt/app/run gives /opt/app/.
  return path.substr(0, slash + 1);
}

HINSTANCE programInstance() {
  return instance;
}

}  // namespace platform

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (module && module != platform::programInstance()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::string path = platform::executablePath();
  if (path.empty()) {
    SetLastError(DWORD(errno));
    return 0;
  }
  std::u16string w = platform::toU16(path.c_str());
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A path that does not fit is cut and still terminated, and the answer is the full size:
  // /opt/run with size 5 leaves "/opt" and returns 5. On success the length without the terminator
  // is returned, which is always below the size.
  if (w.size() + 1 > size) {
    std::copy(w.begin(), w.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(w.begin(), w.end(), buffer);
  buffer[w.size()] = 0;
  return DWORD(w.size());
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name)
    return platform::programInstance();
  return LoadLibraryW(name);
}

// Compares names only, without regard to case, and opens no file. The handle is derived from the
// place in the list, so user32.dll, at index 2, is always 0x10020000; reordering the list changes
// the handles.
HMODULE LoadLibraryW(LPCWSTR name) {
  // The libraries the program loads by name are part of this layer.
  static const char16_t* const builtIn[] = {u"riched20.dll", u"gdi32.dll", u"user32.dll", u"kernel32.dll",
                                            u"comctl32.dll"};
  std::u16string n = platform::fromW(name);
  for (std::size_t i = 0; i < sizeof builtIn / sizeof builtIn[0]; ++i)
    if (platform::equalsNoCase(n, builtIn[i]))
      return reinterpret_cast<HMODULE>(std::uintptr_t(0x10000000 + 0x10000 * i));
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

// Loading counts no references, so there is nothing to release; only a null handle fails.
BOOL FreeLibrary(HMODULE module) {
  return module ? TRUE : FALSE;
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  std::string p = platform::toU8(platform::fromW(path));
  if (chdir(p.c_str()) != 0) {
    SetLastError(DWORD(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) {
    SetLastError(DWORD(errno));
    return 0;
  }
  std::u16string w = platform::toU16(cwd);
  // Too small a buffer is answered with the size needed, terminator included, and success with the
  // length alone: /tmp answers 5 in the first case and 4 in the second.
  if (!buffer || w.size() + 1 > size)
    return DWORD(w.size() + 1);
  std::copy(w.begin(), w.end(), buffer);
  buffer[w.size()] = 0;
  return DWORD(w.size());
}

int WSAStartup(WORD version, WSADATA* data) {
  if (data) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = version;
    data->wHighVersion = MAKEWORD(2, 2);
  }
  return 0;
}

int WSACleanup() {
  return 0;
}

void InitCommonControls() {}
HRESULT OleInitialize(LPVOID) {
  return 0;
}
void OleUninitialize() {}
HRESULT CoInitialize(LPVOID) {
  return 0;
}
void CoUninitialize() {}

// Replaces each %NAME% that is set in the environment. The answer is the size needed with the
// terminator, whether or not the target was filled; a target that is too small is left untouched.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR target, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string in(source), out;
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t close = in[i] == u'%' ? in.find(u'%', i + 1) : std::u16string::npos;
    // Two adjacent percent signs hold no name. The first is copied and the second may open a name,
    // so %%HOME% gives a percent sign and the value of HOME.
    if (close != std::u16string::npos && close > i + 1) {
      std::string name = platform::toU8(in.substr(i + 1, close - i - 1));
      if (const char* value = getenv(name.c_str())) {
        out += platform::toU16(value);
        i = close + 1;
        continue;
      }
    }
    // An unset name is copied character by character, percent signs included, and its closing sign
    // can then open the next name.
    out += in[i++];
  }
  DWORD needed = DWORD(out.size() + 1);
  if (target && size >= needed) {
    std::copy(out.begin(), out.end(), target);
    target[out.size()] = 0;
  }
  return needed;
}
