// Starting a program or opening a document from a command line a user configured (a tool of kind
// "execute", a notification's command): environment expansion first, then the split into the
// program and its arguments text, handed to the platform's ShellExecuteW, which runs programs
// from an argument vector and never through a shell.
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

// The text with every %NAME% of a defined environment variable replaced by its value; undefined
// names stay as written. The result is never cut short, however long the values are.
string expandEnvironment(string const& text);

// Starts `command` (UTF-8, already expanded): a leading double-quoted part is the program and the
// rest its arguments text; otherwise the program ends at the first blank. Logs the split and the
// argument vector of every start. Answers 0 when the command was accepted (or was empty), otherwise
// ShellExecuteW's result code (1 to 32); GetLastError then tells why.
[[nodiscard]] uint32_t shellOpen(string const& command);

// Starts argv[0] with argv[1..] as its arguments, each exactly as given (no split, no shell), the
// vector a command template was expanded into. Logs the vector. Answers 0 when started, otherwise
// ShellExecuteW's result code (1 to 32; an empty vector is SE_ERR_FNF); GetLastError then tells why.
[[nodiscard]] uint32_t shellOpenVector(vector<string> const& argv);
// The vector as a reader sees it: each argument in single quotes, separated by blanks.
string quotedArguments(vector<string> const& argv);
