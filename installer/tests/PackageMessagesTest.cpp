// The package console: status line, progress bar, messages above a status, the 255-character
// cut, the quiet flag (still logging), the package table (dates checked against Python's
// strftime in UTC) and the postlog file.
#include "installer/package/PackageManager.h"
#include "installer/package/PackageReader.h"
#include "runtime/StringBuf.h"

#include "PackageObjectsSupport.h"
#include "PackageTestSupport.h"
#include "ShellQuote.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace pkgobj;

namespace {

// Copies by length, so a NUL byte in the output would show up in a comparison instead of ending
// the text early.
std::string text(const ostringstream& out) {
  return std::string(out.str().c_str(), out.str().size());
}

// The process id keeps test runs that share a temporary directory from using each other's files.
std::string scratchPath(const char* name) {
  return std::string(::testing::TempDir()) + "pkgmsg-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

TEST(PackageMessages, StatusLineRedrawsOnlyOnChange) {
  ostringstream out;
  PackageManager manager(out);
  manager.setStatus("Installing ppp");
  // Repeating the same text draws nothing, which is why the expected output has three drawings for
  // four calls.
  manager.setStatus("Installing ppp");
  // A shorter text is padded to cover the old one: "Done" gets 10 spaces to hide the 14 characters
  // of "Installing ppp". Clearing it afterwards needs just 4 spaces, as the width to cover is that
  // of the last text without its padding.
  manager.setStatus("Done");
  manager.setStatus("");
  // Each drawing hides the cursor, returns to column 0, writes the text, returns again and shows
  // the cursor. There is no newline, so the next status overwrites this one.
  EXPECT_EQ(text(out),
            "\033[?25l\rInstalling ppp\r\033[?25h"
            "\033[?25l\rDone          \r\033[?25h"
            "\033[?25l\r    \r\033[?25h");
}

TEST(PackageMessages, MessageUnderAProgressBar) {
  // A package file of 8 + 6 + 186 = 200 bytes; the reader stands 50 bytes into the part's data.
  pkgtest::MemoryStream source(pkgtest::image({{4, std::string(186, 'x')}}));
  PackageReader reader(source.stream, false);
  reader.setWantedTypes({4});
  // Moving to the part uses up the 8-byte file header and the 6-byte part header, so its data
  // starts at offset 14.
  ASSERT_EQ(reader.nextPart(), 4);
  char skip[36];
  reader.read(skip, sizeof skip);
  // 14 + (186 - 150) = 50 of 200 bytes. Asserted because the quarter-full bar expected below rests
  // on this position.
  ASSERT_EQ(reader.currentOffset() + (reader.currentLength() - reader.bytesLeft()), 50u);

  ostringstream out;
  PackageManager manager(out);
  manager.showProgress("Installing ppp", reader);
  // 76 - len("Installing ppp [") = 60 columns, a quarter of them done.
  const std::string bar = "Installing ppp [" + std::string(15, '#') + std::string(45, ' ') + "]";
  EXPECT_EQ(std::string(manager.status().c_str()), bar);
  // A message blanks the line with 79 spaces, prints itself with a newline and then writes the bar
  // again below, so the progress stays the last thing on the screen.
  manager.warning("disk %d%% full", 93);
  EXPECT_EQ(text(out), "\033[?25l\r" + bar + "\r\033[?25h" + "\r" + std::string(79, ' ') + "\r" +
                           "WARNING: disk 93% full\n" + bar);
  // An error clears the status first, then prints without redrawing it.
  ostringstream out2;
  PackageManager other(out2);
  other.setStatus("abc");
  other.error("broken");
  EXPECT_EQ(text(out2),
            "\033[?25l\rabc\r\033[?25h\033[?25l\r   \r\033[?25h" + std::string("ERROR: broken\n"));
}

TEST(PackageMessages, LinesAreCutAt255AndQuietStillLogs) {
  ostringstream out;
  PackageManager manager(out);
  const std::string longName(300, 'n');
  manager.info("%s", longName.c_str());
  manager.warning("%s", longName.c_str());
  ASSERT_EQ(manager.log().size(), 2u);
  EXPECT_EQ(std::string(manager.log()[0].c_str()), longName.substr(0, 255));
  // The limit covers the prefix too: "WARNING: " takes 9 characters, which leaves 255 - 9 = 246
  // for the message.
  EXPECT_EQ(std::string(manager.log()[1].c_str()), "WARNING: " + longName.substr(0, 246));
  EXPECT_EQ(text(out), longName.substr(0, 255) + "\n" + "WARNING: " + longName.substr(0, 246) + "\n");

  ostringstream quietOut;
  PackageManager quiet(quietOut);
  quiet.setQuiet(true);
  quiet.setStatus("working");
  quiet.error("can not %s", "work");
  quiet.info("done");
  EXPECT_EQ(text(quietOut), "");
  // Three calls but two lines: a status is never logged, whether or not the manager is quiet.
  ASSERT_EQ(quiet.log().size(), 2u);
  EXPECT_EQ(std::string(quiet.log()[0].c_str()), "ERROR: can not work");
  EXPECT_EQ(std::string(quiet.log()[1].c_str()), "done");
}

TEST(PackageMessages, PackageTableMatchesPythonDates) {
  ostringstream out;
  PackageManager manager(out);
  vector<InstalledPackage*> list;
  InstalledPackage* a = installed({"system", 0x03166603});
  a->buildTime = 1700000000;
  a->note = "base";
  // This row tests the edges. The name has 24 characters in a 16-wide column and has to widen the
  // row, not be cut. Being disabled and having come with a bundle gives the marks XB.
  InstalledPackage* b = installed({"a-very-long-package-name", v1, {}, true, ACTION_NONE, "suite"});
  // The last second of 1 January 1970 in UTC, so a time zone slipping into the formatting would
  // change the printed time.
  b->buildTime = 86399;
  list.push_back(a);
  list.push_back(b);
  manager.printList(list);
  // The list holds plain pointers and the manager was never given these packages, so the test
  // deletes them itself.
  delete a;
  delete b;

  // The same table, formatted independently in Python.
  const std::string script = scratchPath("table.py");
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python opens it.
  std::ofstream(script) << R"(import time
def row(name, flags, version, built, note):
    return name.rjust(16) + " " + flags + version.rjust(13) + " " + \
        time.strftime("%b/%d/%Y %H:%M:%S", time.gmtime(built)).rjust(20) + " " + note.rjust(40) + "\n"
out = "Name".rjust(16) + "    " + "Version".rjust(13) + " " + "Built".rjust(20) + "Note".rjust(40) + "\n"
out += "-" * 94 + "\n"
out += row("system", "   ", "3.22.3", 1700000000, "base")
out += row("a-very-long-package-name", "XB ", "1.0", 86399, "")
import sys; sys.stdout.write(out)
)";
  // LC_ALL=C keeps the month names from strftime in English, and the quoting lets the temporary
  // path hold spaces.
  FILE* python = popen(("LC_ALL=C python3 " + testshell::quote(script)).c_str(), "r");
  ASSERT_NE(python, nullptr);
  std::string expected;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, python)) > 0;)
    expected.append(buffer, n);
  // Fails when Python could not run or the script ended with an error, so an empty expectation is
  // not mistaken for a mismatch in the table.
  ASSERT_EQ(pclose(python), 0);
  std::remove(script.c_str());
  EXPECT_EQ(text(out), expected);
}

TEST(PackageMessages, DumpShowsStateDependenciesAndFiles) {
  ostringstream out;
  PackageManager manager(out);
  InstalledPackage* p = installed({"ppp", v2, entries({entry("system", v3)}), true});
  p->userForced = true;
  p->files.insert("/bin/pppd");
  p->files.insert("/etc/ppp");
  vector<InstalledPackage*> list;
  list.push_back(p);
  manager.dumpAll(list);
  delete p;
  // An upper version bound that was not set is printed as 0.0. State lines appear just for the
  // flags that are on.
  EXPECT_EQ(text(out),
            "package <ppp> version=2.0\n   disabled\n   user-forced\n  deps=\n    <system> min=3.0 max=0.0\n"
            "  files=\n    /bin/pppd\n    /etc/ppp\n\n");
}

TEST(PackageMessages, PostlogSurvivesAReboot) {
  const std::string path = scratchPath("postlog");
  std::ofstream(path) << "earlier line\nsecond\n";
  // The flag is static and so shared by all managers. It is reset here so that an earlier test
  // can't change which way savePostlog writes.
  PackageManager::postlogReserved = false;
  {
    ostringstream out;
    PackageManager manager(out);
    // Loading takes the old lines into the log and then overwrites the file with 4096 zero bytes,
    // which hold the place for the later save. From here until savePostlog the old lines exist
    // only in the manager's log.
    ASSERT_TRUE(manager.loadPostlog(path.c_str()));
    ASSERT_EQ(manager.log().size(), 2u);
    EXPECT_TRUE(PackageManager::postlogReserved);
    std::ifstream reserved(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(reserved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string(4096, '\0'));
    manager.info("installed ppp-2.0");
    ASSERT_TRUE(manager.savePostlog(path.c_str()));
  }
  std::ifstream saved(path);
  std::stringstream content;
  content << saved.rdbuf();
  // The saved log replaces the reserved zeros completely: old lines first, then the new one, and
  // no zero bytes behind them.
  EXPECT_EQ(content.str(), "earlier line\nsecond\ninstalled ppp-2.0\n");

  // Without a reservation a log is appended, and an empty log writes nothing.
  PackageManager::postlogReserved = false;
  ostringstream out;
  PackageManager manager(out);
  // This manager's log is empty. Saving still reports success and leaves the file as it was, which
  // the final comparison confirms.
  ASSERT_TRUE(manager.savePostlog(path.c_str()));
  manager.warning("late");
  ASSERT_TRUE(manager.savePostlog(path.c_str()));
  std::ifstream appended(path);
  std::stringstream all;
  all << appended.rdbuf();
  EXPECT_EQ(all.str(), "earlier line\nsecond\ninstalled ppp-2.0\nWARNING: late\n");
  std::remove(path.c_str());
}
