// Starting programs and opening documents: ShellExecuteW runs an executable from an argument
// vector split out of its parameters text (never through a shell) and hands documents, folders,
// web addresses and mail links to the desktop's opener program. Kept apart from WinUser.h because
// only the few callers that start programs need it. The child is reaped from the calling
// thread's message wait, so call it on a thread that runs a message loop.
#pragma once

#include <string>
#include <vector>

#include "platform/WinBase.h"

// A path whose directory part does not exist (also a working directory that does not).
inline constexpr DWORD ERROR_PATH_NOT_FOUND = ENOTDIR;
// A file that exists but is no program the system can run.
inline constexpr DWORD ERROR_BAD_FORMAT = ENOEXEC;
// Nothing is there to open a document or address with.
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

// ShellExecuteW's answers of 32 or less (anything above 32 is success).
inline constexpr UINT SE_ERR_FNF = 2;
inline constexpr UINT SE_ERR_PNF = 3;
inline constexpr UINT SE_ERR_ACCESSDENIED = 5;
inline constexpr UINT SE_ERR_OOM = 8;
inline constexpr UINT SE_ERR_BAD_FORMAT = 11;
inline constexpr UINT SE_ERR_NOASSOC = 31;

// verb: null or "open" (any other verb answers SE_ERR_NOASSOC). file: an executable (a path, or a
// name found on PATH; a bare name never runs a program of the working directory) is started with `parameters`
// split into its arguments and `directory` (null: the program's own) as its working directory; any other
// file, a folder, or an address such as "https:..." or "mailto:..." is handed whole, as one argument, to the
// opener command (platform::openerCommand), and `parameters` are not used. Standard input is /dev/null,
// output and error are shared; no other descriptor reaches the child. The window and show command are not
// used. Answers a value above 32 when the child started, otherwise one of the SE_ERR_ codes above (never 0),
// with GetLastError telling why.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);

namespace platform {

// The words of the command that opens a document or address; the file or address is appended as
// its last argument. The default is the desktop's {"xdg-open"}.
void setOpenerCommand(std::vector<std::string> command);
const std::vector<std::string>& openerCommand();

// The argument vector ShellExecuteW makes of a parameters text: blanks (space, tab) separate the
// arguments, double quotes group blanks into one and are removed ("" alone is an empty argument),
// an unclosed quote runs to the end. Nothing else is special: $, ;, `, \, * and the like stay in
// the arguments as written.
std::vector<std::u16string> splitParameters(const std::u16string& parameters);

}  // namespace platform
