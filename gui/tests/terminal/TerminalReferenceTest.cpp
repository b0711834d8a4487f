// The terminal screen beside tmux, an independent VT100 implementation: each byte file of
// tests/data/terminal/ is shown in an 80x24 tmux pane and read back with capture-pane, and our
// screen must hold the same text and put the cursor in the same place. The files keep to what
// both implement alike: cursor moves with non-zero counts, erasing, inserting and deleting
// characters, scrolling regions (with the cursor placed after setting one), inserting and deleting
// lines inside a region (each followed by a carriage return: tmux leaves the cursor's column
// where it was, the VT102 puts it on column 0), index, tabs, wrap.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/terminal/TerminalScreen.h"
#include "runtime/tests/ShellWord.h"
#include "terminal/TerminalText.h"

namespace {

std::string run(std::string const& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string rstrip(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n'))
    s.pop_back();
  return s;
}

struct TmuxScreen {
  std::vector<std::string> rows;
  int cursorRow = -1, cursorColumn = -1;
};

// A private tmux server on a short socket path (the path must not depend on the checkout's depth).
class Tmux {
 public:
  Tmux() {
    char pattern[] = "/tmp/zt-XXXXXX";
    if (::mkdtemp(pattern))
      dir_ = pattern;
    std::ofstream(dir_ + "/conf") << "set -g status off\n";
  }
  ~Tmux() {
    run(tmux() + " kill-server 2>/dev/null");
    run("rm -rf " + testing_shell::shellWord(dir_));
  }
  bool ok() const { return !dir_.empty(); }

  TmuxScreen show(std::string const& file) {
    std::string pane = "stty -opost -echo; cat " + testing_shell::shellWord(file) + "; " + tmux() +
                       " wait-for -S shown; sleep 60";
    std::string start = tmux() + " -f " + testing_shell::shellWord(dir_ + "/conf") +
                        " new-session -d -x 80 -y 24 " + testing_shell::shellWord(pane);
    run(start);
    // A server that went down while starting (seen once on a loaded machine) gets one more try.
    if (::system((tmux() + " has-session 2>/dev/null").c_str()) != 0)
      run(start);
    run("timeout 20 " + tmux() + " wait-for shown");
    TmuxScreen s;
    std::istringstream lines(run(tmux() + " capture-pane -p"));
    std::string line;
    while (std::getline(lines, line))
      s.rows.push_back(rstrip(line));
    s.rows.resize(24);
    std::istringstream cursor(run(tmux() + " display -p '#{cursor_y} #{cursor_x}'"));
    cursor >> s.cursorRow >> s.cursorColumn;
    run(tmux() + " kill-server 2>/dev/null");
    return s;
  }

 private:
  std::string tmux() const { return "tmux -S " + testing_shell::shellWord(dir_ + "/s"); }
  std::string dir_;
};

std::vector<std::string> byteFiles() {
  std::vector<std::string> files;
  std::string dir = ZORV_TEST_DATA "/terminal";
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 3 && name.substr(name.size() - 3) == ".vt")
        files.push_back(dir + "/" + name);
    }
    ::closedir(d);
  }
  return files;
}

TEST(TerminalReference, ScreensEqualTmux) {
  if (run("command -v tmux").empty())
    GTEST_SKIP() << "tmux is not installed";
  std::vector<std::string> files = byteFiles();
  ASSERT_GE(files.size(), 6u);
  Tmux tmux;
  ASSERT_TRUE(tmux.ok());
  for (std::string const& file : files) {
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ref_ptr<TerminalScreen> screen = new TerminalScreen;
    screen->feed(bytes.data(), unsigned(bytes.size()));

    TmuxScreen reference = tmux.show(file);
    ASSERT_EQ(reference.rows.size(), 24u);
    for (int r = 0; r < 24; ++r)
      EXPECT_EQ(termtest::rowText(*screen, r), reference.rows[size_t(r)]) << "row " << r;
    EXPECT_EQ(screen->cursorRow(), reference.cursorRow);
    // tmux reports a cursor waiting to wrap one past the last column; ours stays on it, flagged.
    EXPECT_EQ(screen->cursorColumn(), reference.cursorColumn < 80 ? reference.cursorColumn : 79);
    EXPECT_EQ(screen->wrapPending(), reference.cursorColumn == 80);
  }
}

}  // namespace
