// Configured commands: environment expansion (undefined names, %% forms, values far longer than
// any fixed buffer), and shellOpen's split into program and arguments, checked by the argument
// vector a stand-in program (tools/argvecho) records and by the log lines of each start.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/Debug.h"
#include "client/exec/Exec.h"
#include "platform/Loop.h"
#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/ShellWord.h"

namespace {

// Checks how a configured command becomes a running program: first the replacement of %NAME%
// references, then the split into program and arguments. The fixture copies a recording program
// into a temporary folder, once under a path with a blank and once without. Each command is judged
// by its return code, by the end of the debug log and by the arguments the child really received.
// The record is read only after no child is left, since it may be incomplete before that.
std::string std8(string const& s) {
  return std::string(s.c_str(), s.size());
}

// A running child makes waitid return 0, and so does an ended one that nobody has reaped; only
// ECHILD means that none is left. WNOWAIT leaves the reaping to the platform layer.
bool noChildProcesses() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

TEST(ExecTest, ExpansionReplacesDefinedNamesAndNeverCutsTheText) {
  std::string longValue(10000, 'v');
  // Three bytes of UTF-8 but one UTF-16 unit each: the result is longer in bytes than in units.
  std::string wideValue;
  // 5000 signs make 15000 bytes but 5000 units, so a buffer sized by units would cut the result.
  for (int i = 0; i < 5000; ++i)
    wideValue += "\xe2\x82\xac";
  setenv("ZORV_EXEC_HOME", "/home/op", 1);
  setenv("ZORV_EXEC_LONG", longValue.c_str(), 1);
  setenv("ZORV_EXEC_WIDE", wideValue.c_str(), 1);
  setenv("ZORV_EXEC_PCT", "%ZORV_EXEC_HOME%", 1);
  setenv("ZORV_EXEC_EMPTY", "", 1);
  // Cleared so that a value from the caller's environment can't define it.
  unsetenv("ZORV_EXEC_UNSET");
  struct Case {
    std::string in, out;
  };
  // An undefined reference keeps both percent signs, yet the reference right after it still
  // expands. In "%%ZORV_EXEC_HOME%" the first sign stays as text and the second opens the name,
  // giving "%/home/op". A name defined as empty vanishes: "xy".
  const Case cases[] = {
      {"", ""},
      {"no references", "no references"},
      {"%ZORV_EXEC_HOME%\\bin", "/home/op\\bin"},
      {"a%ZORV_EXEC_UNSET%b", "a%ZORV_EXEC_UNSET%b"},
      {"%ZORV_EXEC_UNSET%%ZORV_EXEC_HOME%", "%ZORV_EXEC_UNSET%/home/op"},
      {"%%", "%%"},
      {"%%ZORV_EXEC_HOME%", "%/home/op"},
      {"100% sure", "100% sure"},
      {"x%ZORV_EXEC_EMPTY%y", "xy"},
      {"%ZORV_EXEC_PCT%", "%ZORV_EXEC_HOME%"},  // values are not expanded again
      {"[%ZORV_EXEC_LONG%]", "[" + longValue + "]"},
      {"%ZORV_EXEC_LONG%%ZORV_EXEC_LONG%", longValue + longValue},
      {"%ZORV_EXEC_WIDE%.", wideValue + "."},
      {"caf\xc3\xa9 %ZORV_EXEC_HOME%", "caf\xc3\xa9 /home/op"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.in.substr(0, 60));
    EXPECT_EQ(std8(expandEnvironment(string(c.in.c_str()))), c.out);
  }
}

class ExecOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    char name[] = "/tmp/zexXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    out_ = dir_ + "/rec";
    setenv("ARGVECHO_OUT", out_.c_str(), 1);
    setenv("ZORV_EXEC_DIR", dir_.c_str(), 1);
    ASSERT_EQ(mkdir((dir_ + "/my tools").c_str(), 0700), 0);
    std::string echo = std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho";
    // The command goes through a shell, so each path is quoted as one word; "my tools" would
    // otherwise split.
    ASSERT_EQ(std::system(("cp " + testing_shell::shellWord(echo) + " " +
                           testing_shell::shellWord(dir_ + "/my tools/e") + " && cp " +
                           testing_shell::shellWord(echo) + " " + testing_shell::shellWord(dir_ + "/e"))
                              .c_str()),
              0);
  }
  void TearDown() override {
    unsetenv("ARGVECHO_OUT");
    std::system(("rm -rf " + dir_).c_str());
  }
  // The arguments the stand-in received, once the layer has reaped it.
  std::vector<std::string> recordedArgs() {
    // The loop has to run here because the platform reaps the child from it; the condition ends it
    // once no child remains.
    platform::runNestedLoop({nullptr, [] { return noChildProcesses(); }, nullptr});
    std::vector<std::string> args;
    std::ifstream in(out_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("arg ", 0) == 0)
        args.push_back(line.substr(4));
    }
    // Removed so that a later command that fails to start can't pass on the arguments of an
    // earlier one.
    std::remove(out_.c_str());
    return args;
  }
  std::string dir_, out_;
};

TEST_F(ExecOpenTest, CommandsSplitIntoProgramAndArgumentVector) {
  struct Case {
    std::string command;  // after expansion; "@" stands for the temporary folder
    std::string logged;   // the split's log line
    std::string argv;     // the logged argument vector
    std::vector<std::string> received;
  };
  // After an unquoted program one blank is dropped, so two blanks leave ' two  blanks ' in the
  // log; after a quoted one the blank stays. Further blanks make no empty arguments. Shell signs
  // such as ; | > and $( ) arrive as plain text, which shows that no shell is involved. A quote
  // directly after the closing quote starts the first argument.
  const Case cases[] = {
      {"\"@/my tools/e\" a \"b c\"",
       "execute: '@/my tools/e' with ' a \"b c\"'",
       "execute: argv '@/my tools/e' 'a' 'b c'",
       {"a", "b c"}},
      {"@/e", "execute: '@/e' with ''", "execute: argv '@/e'", {}},
      {"@/e  two  blanks ",
       "execute: '@/e' with ' two  blanks '",
       "execute: argv '@/e' 'two' 'blanks'",
       {"two", "blanks"}},
      {"@/e a;rm -rf x $(id) `id` $HOME | >o",
       "execute: '@/e' with 'a;rm -rf x $(id) `id` $HOME | >o'",
       "execute: argv '@/e' 'a;rm' '-rf' 'x' '$(id)' '`id`' '$HOME' '|' '>o'",
       {"a;rm", "-rf", "x", "$(id)", "`id`", "$HOME", "|", ">o"}},
      {"\"@/e\"\"x y\"", "execute: '@/e' with '\"x y\"'", "execute: argv '@/e' 'x y'", {"x y"}},
  };
  for (Case const& c : cases) {
    // Replaces each "@" in turn. The loop ends because the folder's name holds no "@" itself.
    auto at = [this](std::string s) {
      for (size_t p; (p = s.find('@')) != std::string::npos;)
        s.replace(p, 1, dir_);
      return s;
    };
    SCOPED_TRACE(c.command);
    EXPECT_EQ(shellOpen(string(at(c.command).c_str())), 0u);
    // Read before recordedArgs() runs the loop, so that the two lines of the start are still the
    // last ones.
    std::string tail = std8(debugLogTail());
    std::string expected = at(c.logged) + "\n" + at(c.argv) + "\n";
    // Compares only the end of the log. If the log is shorter than the expected text, the minimum
    // keeps the start at 0 and the comparison fails instead of throwing.
    EXPECT_EQ(tail.substr(tail.size() - std::min(tail.size(), expected.size())), expected);
    EXPECT_EQ(recordedArgs(), c.received);
  }
}

TEST_F(ExecOpenTest, ExpandedCommandsKeepUndefinedNames) {
  unsetenv("ZORV_EXEC_UNSET");
  // Expansion comes before the split, so the quotes around the program also cover the blank in the
  // expanded path.
  string command = expandEnvironment("\"%ZORV_EXEC_DIR%/my tools/e\" %ZORV_EXEC_UNSET% %ZORV_EXEC_DIR%");
  EXPECT_EQ(shellOpen(command), 0u);
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"%ZORV_EXEC_UNSET%", dir_}));
}

TEST_F(ExecOpenTest, FailuresAnswerTheCodeAndLogTheReason) {
  struct Case {
    std::string command;
    uint32_t code;
    DWORD error;
    std::string lastLog;
  };
  // Built from the C library's own message, so the check doesn't depend on its wording.
  std::string notFound = "execute: " + std::to_string(ENOENT) + ":" + strerror(ENOENT) + "\n";
  std::string pathNotFound = "execute: " + std::to_string(ENOTDIR) + ":" + strerror(ENOTDIR) + "\n";
  // The first case fails on a file missing from an existing folder. In the second the path begins
  // with a quote sign, so its folder doesn't exist either, and the code differs.
  const Case cases[] = {
      // An unquoted path with a blank is cut at the blank: "@/my" does not exist.
      {"@/my tools/e x", SE_ERR_FNF, ERROR_FILE_NOT_FOUND, notFound},
      // Without its closing quote the whole command, quote included, names the program.
      {"\"@/my tools/e x", SE_ERR_PNF, ERROR_PATH_NOT_FOUND, pathNotFound},
      {"zorv-exec-no-such-program --flag", SE_ERR_FNF, ERROR_FILE_NOT_FOUND, notFound},
  };
  for (Case const& c : cases) {
    std::string command = c.command;
    // The last command has no "@", so the search result must be tested before replacing.
    if (size_t p = command.find('@'); p != std::string::npos)
      command.replace(p, 1, dir_);
    SCOPED_TRACE(command);
    EXPECT_EQ(shellOpen(string(command.c_str())), c.code);
    // Asked before the log is read, as later calls could overwrite the thread's last error.
    EXPECT_EQ(GetLastError(), c.error);
    std::string tail = std8(debugLogTail());
    EXPECT_EQ(tail.substr(tail.size() - std::min(tail.size(), c.lastLog.size())), c.lastLog);
  }
  // An empty command does nothing and logs nothing.
  debugLog("marker");
  // The answer 0 is also that of a successful start, so the marker and the child check have to
  // prove that nothing ran.
  EXPECT_EQ(shellOpen(string()), 0u);
  std::string tail = std8(debugLogTail());
  // "marker\n" is 7 characters, and being logged just before, it guarantees that the tail is long
  // enough.
  EXPECT_EQ(tail.substr(tail.size() - 7), "marker\n");
  EXPECT_TRUE(noChildProcesses());
}

}  // namespace
