// expandEnvironment and shellOpen over the platform's ExpandEnvironmentStringsW and ShellExecuteW.
#include "client/exec/Exec.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/Debug.h"
#include "base/LogText.h"
#include "base/Utf.h"
#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "runtime/Vector.h"

string expandEnvironment(string const& text) {
  WString source(text);
  // The buffer grows to the size the call asks for: a fixed buffer used to cut long expansions.
  // The environment may change between two calls, so the size is asked again each time.
  DWORD size = 4096;
  vector<char16_t> buffer;
  for (;;) {
    buffer.resize(size, char16_t(0));
    DWORD needed = ExpandEnvironmentStringsW(source.c_str(), buffer.data(), size);
    if (needed == 0)
      return text;
    if (needed <= size)
      return utf16ToUtf8(buffer.data(), -1);
    size = needed;
  }
}

namespace {

// One argument of the logged vector, quoted so that blanks and empty arguments show.
string loggedWord(string const& word) {
  return "'" + logSafe(word) + "'";
}

}  // namespace

uint32_t shellOpen(string const& command) {
  if (command.empty())
    return 0;
  string program, arguments;
  if (command[0] == '"') {
    unsigned close = command.find('"', 1);
    if (close != string::npos) {
      program = command.substr(1, close - 1);
      arguments = command.substr(close + 1);
    } else {
      program = command;
    }
  } else {
    unsigned blank = command.find(' ');
    if (blank != string::npos) {
      program = command.substr(0, blank);
      arguments = command.substr(blank + 1);
    } else {
      program = command;
    }
  }
  debugLog("execute: '" + logSafe(program) + "' with '" + logSafe(arguments) + "'");

  WString wideProgram(program), wideArguments(arguments);
  // The vector the program receives when it is one (a document or address is instead handed
  // whole to the desktop's opener).
  string argv = "execute: argv " + loggedWord(program);
  std::u16string params(wideArguments.c_str(), wideArguments.length());
  for (std::u16string const& word : platform::splitParameters(params))
    argv += " " + loggedWord(utf16ToUtf8(word.c_str(), int(word.size())));
  debugLog(argv);

  HINSTANCE result =
      ShellExecuteW(nullptr, u"open", wideProgram.c_str(),
                    arguments.empty() ? nullptr : wideArguments.c_str(), nullptr, SW_SHOWNORMAL);
  auto code = uint32_t(reinterpret_cast<std::uintptr_t>(result));
  if (code > 32)
    return 0;
  // The result codes are not the system's error numbers (5 would read as an I/O error): the text
  // comes from the error the call left behind.
  DWORD error = GetLastError();
  debugLog("execute: " + getLastErrorText(error));
  SetLastError(error);
  return code;
}

string quotedArguments(vector<string> const& argv) {
  string text;
  for (uint32_t i = 0; i < argv.size(); ++i) {
    if (i)
      text += " ";
    text += loggedWord(argv[i]);
  }
  return text;
}

uint32_t shellOpenVector(vector<string> const& argv) {
  debugLog("execute: argv " + quotedArguments(argv));
  std::vector<std::string> words;
  for (uint32_t i = 0; i < argv.size(); ++i)
    words.emplace_back(argv[i].c_str(), argv[i].size());
  HINSTANCE result = platform::shellExecuteVector(words, std::string());
  auto code = uint32_t(reinterpret_cast<std::uintptr_t>(result));
  if (code > 32)
    return 0;
  DWORD error = GetLastError();
  debugLog("execute: " + getLastErrorText(error));
  SetLastError(error);
  return code;
}
