// The zorv program's command line: which start path whole-argument options choose, the server
// "--connect" names (tokens, ports, names, where the password comes from), the settings file,
// the crash text read back and the crash run's lock.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/crash/CrashText.h"
#include "client/startup/CommandLine.h"
#include "client/startup/CoreDumps.h"
#include "client/startup/ProgramSettings.h"

namespace {

// Builds the argument list the readers take. Each length is passed explicitly, so an argument is
// carried over whole and does not depend on a terminating zero.
vector<string> argsOf(std::vector<std::string> const& words) {
  vector<string> v;
  for (auto const& w : words)
    v.push_back(string(w.c_str(), unsigned(w.size())));
  return v;
}

// Copies by size, so that the results can be compared with and printed as standard strings.
std::string stdOf(string const& s) {
  return std::string(s.c_str(), s.size());
}

TEST(StartOptionsTest, WholeArgumentsChooseThePath) {
  struct Case {
    std::vector<std::string> args;
    StartPath path;
    // These two are reported beside the path and do not replace it: "--finish-update" with
    // "--connect" stays on the normal path with both set.
    bool finish, connect;
  };
  // Two orders of precedence show here. "--crashed" wins over "--do-update" although it comes
  // second, and "--server" after "--connect" and an address no longer leads to quickExit. Options
  // must match exactly, letter case included.
  const Case cases[] = {
      {{}, StartPath::normal, false, false},
      {{"--crashed"}, StartPath::crash, false, false},
      {{"--do-update", "--crashed"}, StartPath::crash, false, false},
      {{"--do-update"}, StartPath::doUpdate, false, false},
      {{"--finish-update"}, StartPath::normal, true, false},
      {{"--finish-update", "--connect", "10.0.0.1", "admin"}, StartPath::normal, true, true},
      {{"--stop-server"}, StartPath::quickExit, false, false},
      {{"--server"}, StartPath::quickExit, false, false},
      {{"--connect", "10.0.0.1", "--server"}, StartPath::normal, false, true},
      // Inside a longer argument an option is only text: a password or user name holding
      // "--do-update" must never start the update path.
      {{"--connect", "10.0.0.1", "x--do-update", "p--crashed"}, StartPath::normal, false, true},
      {{"--connect", "10.0.0.1", "admin", "--do-updatex"}, StartPath::normal, false, true},
      {{"--crashedx"}, StartPath::normal, false, false},
      {{"--stop-servers"}, StartPath::normal, false, false},
      {{"--CRASHED"}, StartPath::normal, false, false},
  };
  for (Case const& c : cases) {
    std::string joined;
    for (auto const& a : c.args)
      joined += a + " ";
    SCOPED_TRACE(joined);
    StartOptions o = readStartOptions(argsOf(c.args));
    EXPECT_EQ(o.path, c.path);
    EXPECT_EQ(o.finishUpdate, c.finish);
    EXPECT_EQ(o.connect, c.connect);
  }
}

TEST(StartOptionsTest, ConnectReadsAddressPortUserAndPassword) {
  // When made is false, just the log is compared, so the remaining fields of such a case are
  // placeholders.
  struct Case {
    std::vector<std::string> args;
    bool made;
    std::string address;
    unsigned port;
    std::string user, password;
    bool secure;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {{"--connect", "10.0.0.1", "admin", "pw"},
       true,
       "10.0.0.1",
       8291,
       "admin",
       "pw",
       false,
       {"addr: 10.0.0.1",
        "warning: a password on the command line can be read by other users; set ZORV_PASSWORD instead",
        "prefer: admin@10.0.0.1:8291"}},
      {{"--connect", "10.0.0.1:1", "u"},
       true,
       "10.0.0.1",
       1,
       "u",
       "env",
       false,
       {"addr: 10.0.0.1:1", "prefer: u@10.0.0.1:1"}},
      {{"--connect", "10.0.0.1:65535", "--secure", "u"},
       true,
       "10.0.0.1",
       65535,
       "u",
       "env",
       true,
       {"addr: 10.0.0.1:65535", "prefer: u@10.0.0.1:65535"}},
      {{"--secure", "--connect", "127.0.0.1:2000", "admin", "--zorv"},
       true,
       "127.0.0.1",
       2000,
       "admin",
       "env",
       true,
       {"addr: 127.0.0.1:2000", "prefer: admin@127.0.0.1:2000"}},
      {{"--connect", "10.0.0.1:0", "u"},
       false,
       "",
       0,
       "",
       "",
       false,
       {"addr: 10.0.0.1:0", "invalid port: 0"}},
      {{"--connect", "10.0.0.1:65536"},
       false,
       "",
       0,
       "",
       "",
       false,
       {"addr: 10.0.0.1:65536", "invalid port: 65536"}},
      {{"--connect", "10.0.0.1:80x"},
       false,
       "",
       0,
       "",
       "",
       false,
       {"addr: 10.0.0.1:80x", "invalid port: 80x"}},
      {{"--connect", "10.0.0.1:"}, false, "", 0, "", "", false, {"addr: 10.0.0.1:", "invalid port: "}},
      // The two-quote token is an empty user; the token after it is still the password.
      {{"--connect", "10.0.0.2", "\"\"", "secret"},
       true,
       "10.0.0.2",
       8291,
       "",
       "secret",
       false,
       {"addr: 10.0.0.2",
        "warning: a password on the command line can be read by other users; set ZORV_PASSWORD instead",
        "prefer: @10.0.0.2:8291"}},
      // Names resolve; one that does not is refused rather than sent to 255.255.255.255.
      {{"--connect", "gateway.test:9000", "ops"},
       true,
       "192.0.2.7",
       9000,
       "ops",
       "env",
       false,
       {"addr: gateway.test:9000", "prefer: ops@192.0.2.7:9000"}},
      {{"--connect", "nowhere.test", "ops"},
       false,
       "",
       0,
       "",
       "",
       false,
       {"addr: nowhere.test", "cannot resolve: \"nowhere.test\", no server preferred"}},
      {{"--connect"}, false, "", 0, "", "", false, {"addr: ", "cannot resolve: \"\", no server preferred"}},
      {{"--connect", "10.0.0.1", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
       true,
       "10.0.0.1",
       8291,
       "a",
       "b",
       false,
       {"addr: 10.0.0.1",
        "warning: a password on the command line can be read by other users; set ZORV_PASSWORD instead",
        "prefer: a@10.0.0.1:8291"}},
  };
  ConnectSources sources;
  // Knows a single name and refuses all others, so the numeric addresses in the cases have to be
  // accepted without its help.
  sources.resolve = [](string const& name, string& dotted) {
    if (name != "gateway.test")
      return false;
    dotted = "192.0.2.7";
    return true;
  };
  // The fixed text "env" shows which source was used: it appears where the command line has no
  // password token, and a token takes precedence over it and brings the warning.
  sources.password = [](string& password) {
    password = "env";
    return true;
  };
  for (Case const& c : cases) {
    std::string joined;
    for (auto const& a : c.args)
      joined += a + " ";
    SCOPED_TRACE(joined);
    // The request and the log are new for each case, so nothing left by an earlier one can satisfy
    // the checks.
    ConnectRequest r;
    vector<string> log;
    bool made = readConnectRequest(argsOf(c.args), sources, r, log);
    EXPECT_EQ(made, c.made);
    std::vector<std::string> lines;
    for (string const& l : log)
      lines.push_back(stdOf(l));
    // Compared for refused requests as well, since there the log is all the user gets: the address
    // as typed, then the reason.
    EXPECT_EQ(lines, c.log);
    // Skips the fields if either side says no request was made. A disagreement between the two has
    // already been reported above.
    if (!made || !c.made)
      continue;
    EXPECT_EQ(stdOf(r.address), c.address);
    EXPECT_EQ(r.port, c.port);
    EXPECT_EQ(stdOf(r.user), c.user);
    EXPECT_EQ(stdOf(r.password), c.password);
    EXPECT_EQ(r.secure, c.secure);
  }
}

TEST(StartOptionsTest, SystemPasswordComesFromTheEnvironmentOnceAndIsCleared) {
  // The last argument makes setenv replace a value that the test run may have inherited.
  setenv("ZORV_PASSWORD", "s3cret word", 1);
  ConnectSources sources = systemConnectSources();
  string password;
  ASSERT_TRUE(sources.password(password));
  EXPECT_EQ(stdOf(password), "s3cret word");
  // Child processes inherit the environment, so reading the password also removes the variable. A
  // second read would therefore find nothing there.
  EXPECT_EQ(std::getenv("ZORV_PASSWORD"), nullptr);
  // The loopback name resolves through the system's resolver.
  string dotted;
  ASSERT_TRUE(sources.resolve("localhost", dotted));
  EXPECT_EQ(stdOf(dotted), "127.0.0.1");
  // The top-level domain "invalid" is reserved and never registered, so this name must fail on a
  // working resolver.
  EXPECT_FALSE(sources.resolve("no-such-host.invalid", dotted));
}

TEST(StartOptionsTest, SettingsFileLinesAndTheirProblems) {
  vector<string> problems;
  // The text mixes good and bad lines: spaces around names and values, none around the "=", a CR
  // before the line end, a comment and a blank line. Problems are collected and parsing goes on,
  // so the good lines after a bad one still count.
  ProgramSettings s = parseProgramSettings(
      "# update source\n"
      "update-host = updates.test\n"
      "update-port=8080\r\n"
      "  update-key =  /etc/zorv/key.pem  \n"
      "support-address = help@vendor.test\n"
      "help-link = https://vendor.test/help\n"
      "web-link = https://vendor.test/\n"
      "\n"
      "colour = blue\n"
      "just words\n"
      "update-port = 0\n"
      "remote-execute = yes\n"
      "remote-execute = on\n"
      "snmp-community = site-c0mm\n"
      "snmp-community site-c0mm\n",
      problems);
  EXPECT_EQ(stdOf(s.updateHost), "updates.test");
  // The later "update-port = 0" is reported but does not overwrite the 8080 read before it.
  EXPECT_EQ(s.updatePort, 8080);
  EXPECT_EQ(stdOf(s.updateKey), "/etc/zorv/key.pem");
  EXPECT_EQ(stdOf(s.supportAddress), "help@vendor.test");
  EXPECT_EQ(stdOf(s.helpLink), "https://vendor.test/help");
  EXPECT_EQ(stdOf(s.webLink), "https://vendor.test/");
  std::vector<std::string> got;
  for (string const& p : problems)
    got.push_back(stdOf(p));
  EXPECT_EQ(got, (std::vector<std::string>{"line 9: unknown setting \"colour\"",
                                           "line 10: no '=' in \"just words\"",
                                           "line 11: update-port must be 1 to 65535, not \"0\"",
                                           "line 12: remote-execute must be on or off, not \"yes\"",
                                           "line 15: no '=' after snmp-community"}));
  EXPECT_TRUE(s.remoteExecute);
  EXPECT_EQ(stdOf(s.snmpCommunity), "site-c0mm");
  // A file that cannot be read gives the defaults instead of an error, and remote execution is off
  // among them.
  ProgramSettings missing = readProgramSettings("/nonexistent/zorv.conf");
  EXPECT_EQ(missing.updatePort, 80);
  EXPECT_FALSE(missing.updateHost.empty());
  EXPECT_FALSE(missing.remoteExecute);
  EXPECT_EQ(stdOf(missing.snmpCommunity), "quiver");
}

// Gives each test a directory of its own, so that crash files and locks from one test are not seen
// by another. write() and read() both work on "crash.txt" in it.
class CrashFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp puts the chosen name in place of the X characters.
    char name[] = "/tmp/zcrXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  void write(std::string const& bytes) {
    // Binary mode keeps the line ends exactly as given, and opening for writing empties the file,
    // so each call replaces the previous text.
    FILE* f = std::fopen((dir_ + "/crash.txt").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Reads without moving the file, unlike takeCrashText(), so it can be called repeatedly.
  std::string read() { return stdOf(readCrashText(string((dir_ + "/crash.txt").c_str()))); }
  std::string dir_;
};

TEST_F(CrashFileTest, LinesEndInCrLfAndStopAfterTheLimit) {
  EXPECT_EQ(read(), "");  // no file
  struct Case {
    std::string file, text;
  };
  // A last line without a line end still gets one, an existing CR is not doubled, and "\n\n" is
  // two empty lines with no third after them.
  const Case cases[] = {
      {"", ""},
      {"one", "one\r\n"},
      {"one\ntwo\n", "one\r\ntwo\r\n"},
      {"one\r\ntwo", "one\r\ntwo\r\n"},
      {"\n\n", "\r\n\r\n"},
  };
  for (Case const& c : cases) {
    write(c.file);
    EXPECT_EQ(read(), c.text);
  }
  std::string many, expected;
  // Writes 50 lines more than the limit. The last one expected is number crashTextLineLimit - 1,
  // as counting starts at 0, and no mark for the dropped lines follows it.
  for (unsigned i = 0; i < crashTextLineLimit + 50; ++i) {
    many += "line " + std::to_string(i) + "\n";
    if (i < crashTextLineLimit)
      expected += "line " + std::to_string(i) + "\r\n";
  }
  write(many);
  EXPECT_EQ(read(), expected);
}

TEST_F(CrashFileTest, OnlyOneHolderOfTheCrashLock) {
  string path((dir_ + "/crash.lock").c_str());
  // The lock outlasts the call that takes it, although no handle is returned; otherwise the second
  // attempt below would succeed.
  EXPECT_TRUE(takeCrashLock(path));
  // A second open file of the same lock (as another process would have) is refused.
  EXPECT_FALSE(takeCrashLock(path));
  // A lock that cannot be made at all does not hide the report.
  EXPECT_TRUE(takeCrashLock("/nonexistent/dir/crash.lock"));
}

}  // namespace

namespace {

// Two crashes before a report window: the window and its mail carry the newest crash, and the
// crash run keeps every report apart in "crash-old.txt" so that the next crash starts a new file.
// Each crash once appended to one file that nothing cleared, and the window opened on the first.
TEST_F(CrashFileTest, TheNewestReportIsShownAndTheOlderKeptApart) {
  // The log part holds "6.43 BREAKPOINT at: 1", which looks like a report's header but is followed
  // by "backtrace:" and not by an "rip=" line. It must not be taken for the start of a newer
  // report, or the first case would lose everything before it.
  std::string const first =
      "6.43 ACCESS VIOLATION at: 401000\n\nrip=401000 eflags=0\n\nlog:\n6.43 BREAKPOINT at: 1\n\n"
      "backtrace:\n\nstack: 0 0\n\n";
  std::string const second =
      "6.43 STACK OVERFLOW at: 402000\n\nrip=402000 eflags=0\n\nlog:\nbacktrace:\n\nstack: 0 0\n\n";
  struct Case {
    std::string file, shown;
  };
  // The file text has plain LF ends and the shown text CR LF. With two reports in the file, just
  // the last one is shown, whatever version number heads the earlier one.
  Case const cases[] = {
      {first,
       "6.43 ACCESS VIOLATION at: 401000\r\n\r\nrip=401000 eflags=0\r\n\r\nlog:\r\n6.43 BREAKPOINT at: "
       "1\r\n\r\nbacktrace:\r\n\r\nstack: 0 0\r\n\r\n"},
      {first + second,
       "6.43 STACK OVERFLOW at: 402000\r\n\r\nrip=402000 eflags=0\r\n\r\nlog:\r\nbacktrace:\r\n\r\nstack: 0 "
       "0\r\n\r\n"},
      // An older version's report before this version's.
      {"6.40 BREAKPOINT at: 5\n\nrip=5 eflags=0\n\n" + second,
       "6.43 STACK OVERFLOW at: 402000\r\n\r\nrip=402000 "
       "eflags=0\r\n\r\nlog:\r\nbacktrace:\r\n\r\nstack: 0 "
       "0\r\n\r\n"},
      // No report header at all: the text is shown whole.
      {"garbage\nmore\n", "garbage\r\nmore\r\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file);
    // Must come before takeCrashText(), which removes "crash.txt". Both ways of reading have to
    // give the same text.
    EXPECT_EQ(read(), c.shown);
    // Reports are added to the end of the old file, so it is deleted here to let the comparison
    // below see this case alone.
    std::remove((dir_ + "/crash-old.txt").c_str());
    // The directory is handed over with its trailing slash.
    string data((dir_ + "/").c_str());
    EXPECT_EQ(stdOf(takeCrashText(data)), c.shown);
    EXPECT_NE(access((dir_ + "/crash.txt").c_str(), F_OK), 0) << "the shown report stays";
    std::ifstream old(dir_ + "/crash-old.txt", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    // The old file receives the bytes as they were written, with LF ends and with the earlier
    // reports that were not shown.
    EXPECT_EQ(kept, c.file);
  }
  // The next crash's report is the only one the next run shows; the old file grows.
  write(second);
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // begins with the new report's header.
  EXPECT_EQ(stdOf(takeCrashText(string((dir_ + "/").c_str()))).rfind("6.43 STACK OVERFLOW", 0), 0u);
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/crash-old.txt").c_str(), &st), 0);
  // Just the owner may read or write the kept reports, which hold register and stack contents.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The loop's last case left its 13 bytes, "garbage\nmore\n", in the old file, and the second
  // report was added after them.
  EXPECT_EQ(std::size_t(st.st_size), std::string("garbage\nmore\n").size() + second.size());
  // Nothing to take: an empty text, nothing made.
  EXPECT_EQ(stdOf(takeCrashText(string((dir_ + "/").c_str()))), "");
}

}  // namespace

namespace {

// In a child, as the program does first: afterwards it is not dumpable and its core limit is 0.
TEST(CoreDumps, TheProgramKeepsItselfOutOfCoreDumps) {
  // The settings apply to the whole process, so they are made in a child and the test program
  // keeps its own.
  pid_t pid = fork();
  if (pid == 0) {
    bool set = keepOutOfCoreDumps();
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    // The child leaves through _exit, which skips the exit handlers and output buffers copied from
    // the parent. Its code is 0 only if the call succeeded, the process is not dumpable and the
    // soft core limit is 0.
    _exit(set && prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code means something only after a normal exit, so a child ended by a signal also
  // fails here, and the raw status is printed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
