// Starting programs without a shell: the argument vector the program receives for each
// parameters text (a Python stand-in records it), its working directory and descriptors, the
// opener for documents and addresses, the failure codes, and the reaping of every child.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Loop.h"
#include "platform/WinShell.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/ShellWord.h"

namespace {

// Widens byte by byte, one char16_t for each char, with no UTF-8 decoding; the result is right
// only for ASCII text, which is what the names and addresses written in these tests are.
std::u16string u16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// True only when waitid fails with ECHILD, meaning no child exists at all, running or ended but
// unreaped. WNOHANG makes it return at once while children still run, and WNOWAIT leaves an ended
// child waitable, so asking here never takes the exit status away from the layer that has to reap
// it.
bool noChildrenLeft() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

// What the stand-in recorded: its working directory, descriptors and arguments.
struct Record {
  // The descriptors come as one comma-separated text, such as "0,1,2"; a field stays empty when
  // the record has no line for it.
  std::string cwd, fds;
  std::vector<std::string> args;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    // mkdtemp overwrites the X's in place, so the name has to be a writable array.
    char name[] = "/tmp/zshlXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    out_ = dir_ + "/record";
    setenv("ARGVECHO_OUT", out_.c_str(), 1);
    // The opener command outlives a single test; it is kept here so that TearDown can put it back
    // after a test replaces it.
    savedOpener_ = platform::openerCommand();
  }
  void TearDown() override {
    platform::setOpenerCommand(savedOpener_);
    unsetenv("ARGVECHO_OUT");
    std::system(("rm -rf " + dir_).c_str());
  }

  // Runs the message loop until every child has ended and been reaped by the layer, then reads
  // what the stand-in wrote.
  Record waitRecord() {
    platform::runNestedLoop({nullptr, [] { return noChildrenLeft(); }, nullptr});
    Record r;
    std::ifstream in(out_);
    std::string line;
    // Each prefix is four characters long and the rest of the line is kept as it is, so a line of
    // "arg " alone yields an empty argument rather than none.
    while (std::getline(in, line)) {
      if (line.rfind("cwd ", 0) == 0)
        r.cwd = line.substr(4);
      else if (line.rfind("fds ", 0) == 0)
        r.fds = line.substr(4);
      else if (line.rfind("arg ", 0) == 0)
        r.args.push_back(line.substr(4));
    }
    std::remove(out_.c_str());
    return r;
  }

  std::string dir_, out_;
  std::vector<std::string> savedOpener_;
  const std::string echo_ = std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho";
};

TEST_F(ShellTest, ParametersBecomeTheArgumentsWithoutAShell) {
  struct Case {
    const char16_t* parameters;
    std::vector<std::string> args;
  };
  // Blanks and tabs separate words outside double quotes. Quotes group and are dropped, even
  // inside a word: x"y z"w gives the single argument xy zw. An empty pair still makes an argument,
  // and an unclosed quote runs to the end. Single quotes, backslashes, percent signs and shell
  // operators are ordinary characters.
  const Case cases[] = {
      {u"", {}},
      {u"one", {"one"}},
      {u"  one \t two  ", {"one", "two"}},
      {u"\"a b\" c", {"a b", "c"}},
      {u"x\"y z\"w", {"xy zw"}},
      {u"\"\" end", {"", "end"}},
      {u"\"open to the end", {"open to the end"}},
      {u"a;touch pwned", {"a;touch", "pwned"}},
      {u"$(touch pwned) `touch pwned` $HOME", {"$(touch", "pwned)", "`touch", "pwned`", "$HOME"}},
      {u"* ? > out | cat & \\\\x", {"*", "?", ">", "out", "|", "cat", "&", "\\\\x"}},
      {u"%NOT_EXPANDED% 'single quotes'", {"%NOT_EXPANDED%", "'single", "quotes'"}},
  };
  std::u16string file = u16(echo_), directory = u16(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameters, c.parameters + std::char_traits<char16_t>::length(c.parameters)));
    HINSTANCE h = ShellExecuteW(nullptr, u"open", file.c_str(), c.parameters, directory.c_str(), 1);
    // ShellExecuteW reports success as a value above 32 and failure as a small code. The assertion
    // ends the test, since without a child there would be no record to compare.
    ASSERT_GT(std::uintptr_t(h), 32u) << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Record r = waitRecord();
    EXPECT_EQ(r.args, c.args);
  }
  // Nothing ran the words as commands: no shell saw them.
  EXPECT_NE(access((dir_ + "/pwned").c_str(), F_OK), 0);
  // A shell would have taken "> out" as a redirection and created this file in the working
  // directory, which is dir_.
  EXPECT_NE(access((dir_ + "/out").c_str(), F_OK), 0);
}

TEST_F(ShellTest, AVectorStartsAsItStands) {
  // Unlike a parameters text, these words are not split or unquoted: "a b" stays one argument, the
  // quotes around q arrive with it, and the empty string keeps its place.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a b", "\"q\"", "", "x;touch pwned", "$(touch pwned)", "%HOME%", "-n"},
      {"'single'", "tab\tinside", "\\"},
  };
  for (const std::vector<std::string>& args : cases) {
    // The program itself comes first in the vector, but the record holds only what follows it, so
    // the comparison is with args and not argv.
    std::vector<std::string> argv{echo_};
    argv.insert(argv.end(), args.begin(), args.end());
    HINSTANCE h = platform::shellExecuteVector(argv, dir_);
    ASSERT_GT(std::uintptr_t(h), 32u) << GetLastError();
    Record r = waitRecord();
    EXPECT_EQ(r.args, args);
    EXPECT_EQ(r.cwd, dir_);
  }
  EXPECT_NE(access((dir_ + "/pwned").c_str(), F_OK), 0);
  // No program, and a program that is not there.
  EXPECT_EQ(std::uintptr_t(platform::shellExecuteVector({}, std::string())), SE_ERR_FNF);
  EXPECT_EQ(std::uintptr_t(platform::shellExecuteVector({dir_ + "/missing", "x"}, std::string())),
            SE_ERR_FNF);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ShellTest, ChildRunsInTheGivenDirectoryWithOnlyTheStandardDescriptors) {
  mkdir((dir_ + "/work dir").c_str(), 0700);
  // A descriptor the program holds open without close-on-exec must not reach the child.
  int stray = open("/dev/null", O_RDONLY);
  // At 3 or above the descriptor is none of the standard ones, so a leak would show up as an extra
  // number in the recorded list.
  ASSERT_GE(stray, 3);
  std::u16string file = u16(echo_), directory = u16(dir_ + "/work dir");
  HINSTANCE h = ShellExecuteW(nullptr, nullptr, file.c_str(), u"x", directory.c_str(), 1);
  // Closed only after the start, so that it was open while the child was being created.
  close(stray);
  ASSERT_GT(std::uintptr_t(h), 32u);
  Record r = waitRecord();
  EXPECT_EQ(r.cwd, dir_ + "/work dir");
  EXPECT_EQ(r.fds, "0,1,2");
  EXPECT_EQ(r.args, std::vector<std::string>{"x"});

  // Without a directory the child keeps ours; a program named relative to the directory is
  // found there.
  std::system(("cp " + testing_shell::shellWord(echo_) + " " +
               testing_shell::shellWord(dir_ + "/work dir/local-echo"))
                  .c_str());
  // The slash makes this a path, resolved against the given directory; a bare name is not looked
  // up there.
  h = ShellExecuteW(nullptr, u"open", u"./local-echo", u"y", directory.c_str(), 1);
  ASSERT_GT(std::uintptr_t(h), 32u);
  EXPECT_EQ(waitRecord().args, std::vector<std::string>{"y"});
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Null parameters must give an empty argument list, and a null directory leaves the child in the
  // directory getcwd has just reported.
  h = ShellExecuteW(nullptr, u"open", file.c_str(), nullptr, nullptr, 1);
  ASSERT_GT(std::uintptr_t(h), 32u);
  r = waitRecord();
  EXPECT_EQ(r.cwd, cwd);
  EXPECT_TRUE(r.args.empty());
}

TEST_F(ShellTest, DocumentsAndAddressesGoToTheOpenerAsOneArgument) {
  platform::setOpenerCommand({echo_, "--opened"});
  std::ofstream(dir_ + "/notes.txt") << "plain text, not a program\n";
  // The folder has its execute bits set, yet it must be opened as a document and not run as a
  // program.
  mkdir((dir_ + "/folder").c_str(), 0700);
  struct Case {
    std::string file;
    const char16_t* parameters;
    std::string opened;
  };
  // The parameters are dropped for a document or address. A relative name reaches the opener
  // joined to the directory: notes.txt becomes dir_ + "/notes.txt".
  const Case cases[] = {
      {"https://example.org/a?b=1&c=$(x);d", u"ignored", "https://example.org/a?b=1&c=$(x);d"},
      {"mailto:ops@example.org?subject=a b", nullptr, "mailto:ops@example.org?subject=a b"},
      {dir_ + "/notes.txt", u"--not-passed", dir_ + "/notes.txt"},
      {"notes.txt", nullptr, dir_ + "/notes.txt"},
      {dir_ + "/folder", nullptr, dir_ + "/folder"},
  };
  std::u16string directory = u16(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::u16string file = u16(c.file);
    HINSTANCE h = ShellExecuteW(nullptr, u"open", file.c_str(), c.parameters, directory.c_str(), 1);
    ASSERT_GT(std::uintptr_t(h), 32u) << GetLastError();
    Record r = waitRecord();
    EXPECT_EQ(r.args, (std::vector<std::string>{"--opened", c.opened}));
  }
}

TEST_F(ShellTest, FailuresAnswerSmallCodesAndSetTheLastError) {
  std::ofstream(dir_ + "/garbage") << "\x7f\x01 not a program and no interpreter line\n";
  // With the execute bit set the file counts as a program, so the failure comes from its content
  // (ERROR_BAD_FORMAT) and it is not handed to the opener like notes.txt.
  chmod((dir_ + "/garbage").c_str(), 0700);
  std::ofstream(dir_ + "/notes.txt") << "text\n";
  std::string echo = echo_;
  // A working program in dir_, so that the bare "local-tool" case fails because of the lookup rule
  // and not because the file is absent.
  ASSERT_EQ(std::system(("cp " + testing_shell::shellWord(echo_) + " " +
                         testing_shell::shellWord(dir_ + "/local-tool"))
                            .c_str()),
            0);
  struct Case {
    std::string file, directory;
    std::vector<std::string> opener;
    std::uintptr_t code;
    DWORD error;
  };
  // A missing last component answers SE_ERR_FNF; a missing parent, or a plain file where a
  // directory is needed, answers SE_ERR_PNF. An opener that is empty or cannot be found answers
  // SE_ERR_NOASSOC.
  const Case cases[] = {
      {"", "", {"xdg-open"}, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {dir_ + "/missing", "", {"xdg-open"}, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"zorv-no-such-program-anywhere", "", {"xdg-open"}, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {dir_ + "/no-dir/program", "", {"xdg-open"}, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {dir_ + "/notes.txt/program", "", {"xdg-open"}, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {echo, dir_ + "/no-such-directory", {"xdg-open"}, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {echo, dir_ + "/notes.txt", {"xdg-open"}, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {dir_ + "/garbage", "", {"xdg-open"}, SE_ERR_BAD_FORMAT, ERROR_BAD_FORMAT},
      // A bare name is looked up on PATH only, never in the working directory.
      {"local-tool", dir_, {"xdg-open"}, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"https://example.org/", "", {dir_ + "/no-opener"}, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {dir_ + "/notes.txt", "", {}, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " in " + c.directory);
    platform::setOpenerCommand(c.opener);
    std::u16string file = u16(c.file), directory = u16(c.directory);
    // Cleared so that the error checked below cannot be left over from the previous case.
    SetLastError(ERROR_SUCCESS);
    HINSTANCE h = ShellExecuteW(nullptr, u"open", file.c_str(), u"a",
                                c.directory.empty() ? nullptr : directory.c_str(), 1);
    EXPECT_EQ(std::uintptr_t(h), c.code);
    EXPECT_EQ(GetLastError(), c.error);
  }
  std::u16string file = u16(echo_);
  // The same file starts with the verb "open"; with "print" it is refused although it is a
  // runnable program.
  EXPECT_EQ(std::uintptr_t(ShellExecuteW(nullptr, u"print", file.c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  // No failure left a child behind, and nothing was started for them.
  EXPECT_TRUE(noChildrenLeft());
  // This test never calls waitRecord, which would delete the file, so a record written by any of
  // the starts above would still be here.
  EXPECT_NE(access(out_.c_str(), F_OK), 0);
}

}  // namespace
