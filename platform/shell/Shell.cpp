// ShellExecuteW: executables run from an argument vector, everything else goes to the opener.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinShell.h"
#include "platform/sound/Child.h"
#include "platform/system/Text.h"

namespace platform {

namespace {

std::vector<std::string>& shellOpenerWords() {
  static std::vector<std::string> words{"xdg-open"};
  return words;
}

// "https:...", "mailto:...", "file:...": a scheme of two or more letters, digits, "+", "-" or "."
// that starts with a letter, then a colon. One letter and a colon would be a drive, not a scheme.
bool isShellAddress(const std::string& file) {
  size_t colon = file.find(':');
  if (colon == std::string::npos || colon < 2)
    return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(file[0]))
    return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = file[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return false;
  }
  return true;
}

HINSTANCE shellAnswer(UINT code, DWORD error) {
  SetLastError(error);
  return reinterpret_cast<HINSTANCE>(std::uintptr_t(code));
}

// A path that cannot be examined: a missing directory part is "path not found", a missing last
// part "file not found".
HINSTANCE missingFile(const std::string& path, int error) {
  if (error == EACCES)
    return shellAnswer(SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
  if (error == ENOTDIR)
    return shellAnswer(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return shellAnswer(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
  return shellAnswer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
}

HINSTANCE spawnFailure(int error, bool opener) {
  switch (error) {
    case ENOENT:
      // The opener itself is not installed: nothing can open the document.
      return opener ? shellAnswer(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION)
                    : shellAnswer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
      return shellAnswer(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
      return shellAnswer(SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
    case ENOMEM:
    case EAGAIN:
      return shellAnswer(SE_ERR_OOM, ERROR_NOT_ENOUGH_MEMORY);
    default:
      return shellAnswer(SE_ERR_BAD_FORMAT, ERROR_BAD_FORMAT);
  }
}

HINSTANCE startShellChild(const std::vector<std::string>& argv, const std::string& directory, bool opener) {
  sound::ChildOptions options;
  options.quietOutput = false;
  options.directory = directory;
  int error = 0;
  // Nobody waits for the program: its end is only reaped, so that no zombie stays behind.
  if (sound::startChild(
          argv, options, [](pid_t, int) {}, &error) < 0)
    return spawnFailure(error, opener);
  return shellAnswer(42, ERROR_SUCCESS);
}

}  // namespace

void setOpenerCommand(std::vector<std::string> command) {
  shellOpenerWords() = std::move(command);
}

const std::vector<std::string>& openerCommand() {
  return shellOpenerWords();
}

std::vector<std::u16string> splitParameters(const std::u16string& parameters) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool inWord = false, quoted = false;
  for (char16_t c : parameters) {
    if (c == u'"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      if (inWord)
        words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words.push_back(std::move(word));
  return words;
}

}  // namespace platform

namespace platform {

namespace {

// Starts `name` with `arguments` as its vector (never split again), or hands a document, folder or
// address to the opener; `dir` empty is our working directory.
HINSTANCE shellStart(const std::string& name, const std::vector<std::string>& arguments,
                     const std::string& dir) {
  if (name.empty())
    return shellAnswer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  if (!dir.empty()) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
      return shellAnswer(errno == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_PNF,
                         errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    if (!S_ISDIR(st.st_mode))
      return shellAnswer(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
  }
  auto openWith = [&](const std::string& what) {
    std::vector<std::string> argv = shellOpenerWords();
    if (argv.empty())
      return shellAnswer(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    argv.push_back(what);
    return startShellChild(argv, dir, true);
  };
  if (isShellAddress(name))
    return openWith(name);

  // A bare name is a program on PATH first; otherwise, as any relative path, a file in the
  // working directory (the child's, or ours when none is given).
  bool bare = name.find('/') == std::string::npos;
  std::string path = bare ? sound::findOnPath(name) : std::string();
  bool onPath = !path.empty();
  if (path.empty()) {
    path = name;
    if (path[0] != '/') {
      std::string base = dir;
      if (base.empty()) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
          return shellAnswer(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
        base = cwd;
      }
      path = base + "/" + path;
    }
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return missingFile(path, errno);
  if (S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) {
    // A bare name never runs a program that merely lies in the working directory (whoever can
    // write there would choose what runs); such a program is named with a path, "./tool".
    if (bare && !onPath)
      return shellAnswer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return startShellChild(argv, dir, false);
  }
  // Documents and folders: the arguments belong to a program, and none is named here.
  return openWith(path);
}

}  // namespace

HINSTANCE shellExecuteVector(const std::vector<std::string>& argv, const std::string& directory) {
  if (argv.empty())
    return shellAnswer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  return shellStart(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), directory);
}

}  // namespace platform

using namespace platform;

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
  if (verb && !equalsNoCase(fromW(verb), u"open"))
    return shellAnswer(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  std::string name = file ? toU8(fromW(file)) : std::string();
  std::string dir = directory ? toU8(fromW(directory)) : std::string();
  std::vector<std::string> arguments;
  if (parameters) {
    for (const std::u16string& word : splitParameters(fromW(parameters)))
      arguments.push_back(toU8(word));
  }
  return shellStart(name, arguments, dir);
}
