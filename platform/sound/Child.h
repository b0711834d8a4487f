// Helper processes of the sound and speech calls and the programs ShellExecuteW starts: started
// from an argument vector (never a shell) with only the standard descriptors, and reaped on the
// thread that started them, whose message wait watches each one's process descriptor.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::sound {

// Starts `argv` (its program found on PATH) with standard input from `input` (-1: /dev/null),
// standard output to /dev/null and standard error shared; every other descriptor is closed in
// the child. `onExit` hears the process id and wait status when the child has ended and been reaped, from the
// starting thread's message wait. Answers the process id, or -1 when it could not start.
pid_t startChild(const std::vector<std::string>& argv, int input,
                 std::function<void(pid_t pid, int status)> onExit);

struct ChildOptions {
  int input = -1;           // standard input from this descriptor; -1: /dev/null
  bool quietOutput = true;  // standard output to /dev/null; false: shared with the program
  std::string directory;    // the child's working directory; empty: the program's own
};
// startChild with the options above. When the child could not start, answers -1 and sets
// `*error` (when given) to the errno value of the failure.
pid_t startChild(const std::vector<std::string>& argv, const ChildOptions& options,
                 std::function<void(pid_t pid, int status)> onExit, int* error = nullptr);

// Whether `program` names an executable file, directly or on PATH.
bool findProgram(const std::string& program);
// The path of the executable regular file `program` names on PATH (it holds no "/"); empty when
// there is none.
std::string findOnPath(const std::string& program);

}  // namespace platform::sound
