// The file and colour dialogs on the headless display: the path rules as tables, and whole
// dialogs answered through their windows with results arriving as thread messages through the
// event loop: proposed names and folders, typed names with and without the extension, the
// replace question, refused names, cancelled and superseded requests, ids, a folder that cannot
// be listed, three picked files, the colour dialog and the drawing base's export seam; and the
// listing's order checked against Python's sort of the same folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "BarsBench.h"
#include "ControlBench.h"
#include "base/HandleManager.h"
#include "common/confirm/AnswerEvent.h"
#include "gui/dialog/ColorDialogWindow.h"
#include "gui/dialog/DialogPaths.h"
#include "gui/dialog/DirectoryLister.h"
#include "gui/dialog/FileDialogWindow.h"
#include "gui/dialog/FileDialogs.h"

namespace {

namespace hl = platform::headless;

// What a listener heard, in order.
struct Heard {
  bool ok;
  std::string path;
  std::vector<std::string> paths;
  Color color;
  std::vector<Color> custom;
};

class ResultRecorder : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* r = static_cast<FileDialogResult*>(event);
    Heard h{r->isOk(), r->getPath().c_str(), {}, r->getColor(), {}};
    for (string const& p : r->getPaths())
      h.paths.push_back(p.c_str());
    for (Color c : r->getCustomColors())
      h.custom.push_back(c);
    heard.push_back(h);
  }
  std::vector<Heard> heard;
};

TEST(DialogPaths, SplitExtensionAndNames) {
  struct Split {
    char const* path;
    char const* folder;
    char const* name;
  };
  Split const splits[] = {
      {"report", "", "report"},
      {"/tmp/x/report", "/tmp/x/", "report"},
      {"sub/report.csv", "sub/", "report.csv"},
      {"/", "/", ""},
      {"", "", ""},
  };
  for (Split const& s : splits) {
    string folder, name;
    splitProposedPath(s.path, folder, name);
    EXPECT_STREQ(folder.c_str(), s.folder) << s.path;
    EXPECT_STREQ(name.c_str(), s.name) << s.path;
  }
  struct Extension {
    char const* name;
    char const* extension;
    char const* result;
  };
  Extension const extensions[] = {
      {"report", "csv", "report.csv"},
      {"report.csv", "csv", "report.csv"},
      {"DATA.CSV", "csv", "DATA.CSV"},
      {"report.csv.bak", "csv", "report.csv.bak.csv"},
      {"reportcsv", "csv", "reportcsv.csv"},
      {".csv", "csv", ".csv"},
      {"x.Csv", "csv", "x.Csv"},
      {"notes", "", "notes"},
      {"notes", "*", "notes"},
      {"a.tar.gz", "gz", "a.tar.gz"},
  };
  for (Extension const& e : extensions)
    EXPECT_STREQ(withExtension(e.name, e.extension).c_str(), e.result) << e.name << " " << e.extension;
  struct Name {
    char const* name;
    bool plain;
  };
  Name const names[] = {
      {"report.csv", true}, {"a/b", false}, {"/etc/passwd", false}, {"", false},
      {".", false},         {"..", false},  {"...", true},          {"name with blanks", true}};
  for (Name const& n : names)
    EXPECT_EQ(isPlainFileName(n.name), n.plain) << n.name;
  string filter;
  makeFilterEntry(filter, "CSV file", "csv");
  EXPECT_EQ(std::string(filter.data(), filter.size()), std::string("CSV file (*.csv)\0*.csv\0", 23));
}

TEST(DialogPaths, StartFolderFromTheUserDirectories) {
  char made[] = "/tmp/zdsXXXXXX";
  ASSERT_TRUE(mkdtemp(made));
  std::string root = made;
  std::string config = root + "/config", desktop = root + "/Desk top";
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
  FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "w");
  ASSERT_TRUE(f);
  std::fprintf(f, "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Desk top\"\n");
  std::fclose(f);
  char const* oldHome = std::getenv("HOME");
  char const* oldConfig = std::getenv("XDG_CONFIG_HOME");
  std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(std::string(defaultStartFolder().c_str()), desktop + "/");
  // A desktop entry naming a missing folder falls back to home.
  rmdir(desktop.c_str());
  EXPECT_EQ(std::string(defaultStartFolder().c_str()), root + "/");
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
  oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  std::remove((config + "/user-dirs.dirs").c_str());
  rmdir(config.c_str());
  rmdir(root.c_str());
}

// Python's listing of the folder in the dialogs' order: folders, then the files that match
// "*.csv" without case, each group sorted by the ASCII-folded name, then by bytes; each name
// in hex, a folder's ending in "/".
std::vector<std::string> pythonListingOf(std::string const& folder) {
  std::string command =
      "python3 -c \"import os,sys,fnmatch\n"
      "d=sys.argv[1].encode()\n"
      "names=[n for n in os.listdir(d) if not n.startswith(b'.')]\n"
      "key=lambda n:(n.lower(),n)\n"
      "dirs=sorted([n for n in names if os.path.isdir(os.path.join(d,n))],key=key)\n"
      "files=sorted([n for n in names if not os.path.isdir(os.path.join(d,n)) and "
      "fnmatch.fnmatchcase(n.lower(),b'*.csv')],key=key)\n"
      "[print(n.hex()+'/') for n in dirs]\n"
      "[print(n.hex()) for n in files]\" '" +
      folder + "'";
  std::vector<std::string> lines;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return lines;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    std::string text(line);
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    lines.push_back(text);
  }
  pclose(p);
  return lines;
}

std::string hexOfName(std::string const& name) {
  static char const digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : name) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

TEST(DirectoryListing, OrderAgreesWithPython) {
  char made[] = "/tmp/zdlXXXXXX";
  ASSERT_TRUE(mkdtemp(made));
  std::string folder = std::string(made) + "/";
  // Names whose order depends on the folding: "_" lies between "Z" and "a", and names equal
  // without case are ordered by their bytes; UTF-8 bytes above 127 are not folded.
  char const* const files[] = {"b.csv",
                               "B.csv",
                               "a.CSV",
                               "_x.csv",
                               "Ax.csv",
                               "ab.csv",
                               "abc.csv",
                               "AB.csv",
                               "zeta.csv",
                               "Zeta.csv",
                               "\xc3\xa9t\xc3\xa9.csv",
                               "\xc3\x89T.csv",
                               "[1].csv",
                               "{1}.csv",
                               "10.csv",
                               "9.csv",
                               "notes.txt",
                               "x.csvx",
                               "report.csv.bak"};
  char const* const folders[] = {"zdir", "Adir", "_dir", "adir"};
  for (char const* name : files) {
    FILE* f = std::fopen((folder + name).c_str(), "w");
    ASSERT_TRUE(f) << name;
    std::fclose(f);
  }
  for (char const* name : folders)
    ASSERT_EQ(mkdir((folder + name).c_str(), 0700), 0) << name;
  std::vector<std::string> expected = pythonListingOf(folder);
  DirectoryLister lister;
  lister.setPatterns("*.csv");
  vector<DirectoryEntry> entries;
  string error;
  ASSERT_TRUE(lister.list(folder.c_str(), entries, error)) << error.c_str();
  std::vector<std::string> got;
  for (DirectoryEntry const& e : entries) {
    std::string name = e.name.c_str();
    if (name != "..")
      got.push_back(hexOfName(name) + (e.folder ? "/" : ""));
  }
  ASSERT_EQ(expected.size(), 4u + 16u) << "python3 did not list the folder";
  EXPECT_EQ(got, expected);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(std::string(entries[0].name.c_str()), "..");
  // The order is the one directoryNameLess gives, pair by pair.
  for (size_t i = 2; i + 1 < entries.size(); ++i) {
    if (entries[i].folder == entries[i + 1].folder) {
      EXPECT_TRUE(directoryNameLess(entries[i].name, entries[i + 1].name)) << i;
    }
  }
  std::system(("rm -rf '" + folder + "'").c_str());
}

class FileDialogsTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    char made[] = "/tmp/zfdXXXXXX";
    ASSERT_TRUE(mkdtemp(made));
    folder = made;
    folder += "/";
    dialogs.emplace();
    dialogs->setStartFolder(folder.c_str());
    recorder = new ResultRecorder;
  }
  void TearDown() override {
    dialogs.reset();
    drain();
    std::system(("rm -rf '" + folder + "'").c_str());
    ControlTest::TearDown();
  }
  static void drain() { guitest::drain(*HandleManager::instance()); }
  void touch(std::string const& name) {
    FILE* f = std::fopen((folder + name).c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
  FileDialogWindow* fileWindow(uint32_t id) {
    FileDialogRequest* request = dialogs->findRequest(id);
    return request ? fileDialogOf(request->window) : nullptr;
  }
  // Types the name over the edit's text and presses the confirm button.
  void answerWith(uint32_t id, char const* name) {
    FileDialogWindow* window = fileWindow(id);
    ASSERT_TRUE(window);
    window->getNameEdit()->setText(name);
    window->getButtons()->click(FileDialogWindow::confirmId);
    drain();
  }

  std::string folder;
  std::optional<FileDialogs> dialogs;
  ref_ptr<ResultRecorder> recorder;
};

TEST_F(FileDialogsTest, SavePathsAsTyped) {
  touch("old.csv");
  struct Case {
    char const* proposed;
    char const* typed;  // null: the proposed name stays
    std::string path;
  };
  Case const cases[] = {
      {"report", nullptr, folder + "report.csv"},
      {"report", "DATA.CSV", folder + "DATA.CSV"},
      {"report", "report.csv.bak", folder + "report.csv.bak.csv"},
      {"report", "plain", folder + "plain.csv"},
      {"report", "  spaced.csv  ", folder + "spaced.csv"},
  };
  for (Case const& c : cases) {
    recorder->heard.clear();
    uint32_t id = dialogs->saveFile("CSV file", "csv", c.proposed, recorder);
    FileDialogWindow* window = fileWindow(id);
    ASSERT_TRUE(window);
    EXPECT_STREQ(window->getNameEdit()->getText().c_str(), "report.csv");
    EXPECT_EQ(std::string(window->getFolder().c_str()), folder);
    if (c.typed)
      window->getNameEdit()->setText(c.typed);
    window->getButtons()->click(FileDialogWindow::confirmId);
    drain();
    ASSERT_EQ(recorder->heard.size(), 1u) << c.typed;
    EXPECT_TRUE(recorder->heard[0].ok);
    EXPECT_EQ(recorder->heard[0].path, c.path);
    EXPECT_TRUE(recorder->heard[0].paths.empty());
    EXPECT_EQ(dialogs->pendingCount(), 0u);
  }
  // A proposed path with a folder starts there; the confirmed save's folder is the next start.
  std::string sub = folder + "sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  recorder->heard.clear();
  uint32_t id = dialogs->saveFile("CSV file", "csv", (sub + "/inner").c_str(), recorder);
  EXPECT_EQ(std::string(fileWindow(id)->getFolder().c_str()), sub + "/");
  answerWith(id, "inner.csv");
  ASSERT_EQ(recorder->heard.size(), 1u);
  EXPECT_EQ(recorder->heard[0].path, sub + "/inner.csv");
  EXPECT_EQ(std::string(dialogs->startFolder().c_str()), sub + "/");
}

TEST_F(FileDialogsTest, ReplacingAsksFirstAndRefusedNames) {
  touch("old.csv");
  uint32_t id = dialogs->saveFile("CSV file", "csv", "report", recorder);
  FileDialogWindow* window = fileWindow(id);
  ASSERT_TRUE(window);
  // A path into a folder that does not exist is refused: no answer, the dialog stays.
  answerWith(id, "missing/escape.csv");
  EXPECT_TRUE(recorder->heard.empty());
  EXPECT_TRUE(dialogs->findRequest(id));
  // The name of an existing file (without its extension) asks; "No" keeps the dialog open.
  answerWith(id, "old");
  EXPECT_TRUE(recorder->heard.empty());
  ASSERT_TRUE(window->getQuestion());
  window->getQuestion()->getButtons()->click(message_button::no);
  drain();
  EXPECT_TRUE(recorder->heard.empty());
  EXPECT_FALSE(window->getQuestion());
  // "Yes" answers with the existing file.
  answerWith(id, "old.csv");
  EXPECT_TRUE(recorder->heard.empty());
  ASSERT_TRUE(window->getQuestion());
  window->getQuestion()->getButtons()->click(message_button::yes);
  drain();
  ASSERT_EQ(recorder->heard.size(), 1u);
  EXPECT_TRUE(recorder->heard[0].ok);
  EXPECT_EQ(recorder->heard[0].path, folder + "old.csv");
}

TEST_F(FileDialogsTest, TypedPathsGoWhereTheySay) {
  // A whole path typed into the name, absolute or from the folder shown, is answered in its own
  // folder; a path that names a folder opens it.
  std::string sub = folder + "sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  struct Case {
    std::string typed;
    std::string path;  // empty: no answer, the dialog shows `shown`
    std::string shown;
  };
  Case const cases[] = {
      {"sub/typed", sub + "/typed.csv", ""},
      {sub + "/absolute.csv", sub + "/absolute.csv", ""},
      {"sub/../back", folder + "back.csv", ""},
      {"./sub/./dots.csv", sub + "/dots.csv", ""},
      {"sub/", "", sub + "/"},
      {sub, "", sub + "/"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs->setStartFolder(folder.c_str());
    recorder->heard.clear();
    uint32_t id = dialogs->saveFile("CSV file", "csv", "report", recorder);
    answerWith(id, c.typed.c_str());
    if (c.path.empty()) {
      EXPECT_TRUE(recorder->heard.empty());
      ASSERT_TRUE(fileWindow(id));
      EXPECT_EQ(std::string(fileWindow(id)->getFolder().c_str()), c.shown);
      answerWith(id, "inside");
      ASSERT_EQ(recorder->heard.size(), 1u);
      EXPECT_EQ(recorder->heard[0].path, c.shown + "inside.csv");
      continue;
    }
    ASSERT_EQ(recorder->heard.size(), 1u);
    EXPECT_TRUE(recorder->heard[0].ok);
    EXPECT_EQ(recorder->heard[0].path, c.path);
  }
}

TEST_F(FileDialogsTest, CancelledSupersededAndIds) {
  std::string start = folder;
  uint32_t first = dialogs->saveFile("CSV file", "csv", "report", recorder);
  EXPECT_EQ(first, 1u);
  fileWindow(first)->getButtons()->click(FileDialogWindow::cancelId);
  drain();
  ASSERT_EQ(recorder->heard.size(), 1u);
  EXPECT_FALSE(recorder->heard[0].ok);
  // A cancelled save still names the proposed file; the start folder stays.
  EXPECT_EQ(recorder->heard[0].path, "report.csv");
  EXPECT_EQ(std::string(dialogs->startFolder().c_str()), start);
  recorder->heard.clear();
  // A second dialog closes the first, whose listener hears a failed result before it appears.
  ref_ptr<ResultRecorder> second = new ResultRecorder;
  uint32_t a = dialogs->saveFile("CSV file", "csv", "a", recorder);
  uint32_t b = dialogs->openFile("CSV file", "csv", second);
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 3u);
  ASSERT_EQ(recorder->heard.size(), 1u);
  EXPECT_FALSE(recorder->heard[0].ok);
  EXPECT_EQ(recorder->heard[0].path, "");
  EXPECT_FALSE(dialogs->findRequest(a));
  EXPECT_EQ(dialogs->pendingCount(), 1u);
  // A cancelled request is never heard, even when its window had already answered.
  fileWindow(b)->getButtons()->click(FileDialogWindow::cancelId);
  dialogs->cancel(b);
  drain();
  EXPECT_TRUE(second->heard.empty());
  EXPECT_EQ(dialogs->pendingCount(), 0u);
  // cancelFor drops every request of the listener.
  uint32_t c = dialogs->saveFile("CSV file", "csv", "c", second);
  dialogs->cancelFor(second);
  EXPECT_FALSE(dialogs->findRequest(c));
  drain();
  EXPECT_TRUE(second->heard.empty());
  // Ids skip 0 and the value with all bits set.
  dialogs->setLastRequestId(0xFFFFFFFD);
  EXPECT_EQ(dialogs->nextRequestId(), 0xFFFFFFFEu);
  EXPECT_EQ(dialogs->nextRequestId(), 1u);
  EXPECT_EQ(dialogs->nextRequestId(), 2u);
}

TEST_F(FileDialogsTest, OpenFilesAndListing) {
  touch("b.csv");
  touch("A.csv");
  touch("c.CSV");
  touch("notes.txt");
  touch(".hidden.csv");
  ASSERT_EQ(mkdir((folder + "zdir").c_str(), 0700), 0);
  string filter;
  makeFilterEntry(filter, "CSV file", "csv");
  makeFilterEntry(filter, "All Files", "*");
  filter.push_back(0);
  uint32_t id = dialogs->openFiles("Import", filter, true, recorder);
  // Shown and painted before the user clicks.
  drain();
  FileDialogWindow* window = fileWindow(id);
  ASSERT_TRUE(window);
  std::vector<std::string> names;
  for (DirectoryEntry const& e : window->getEntries())
    names.push_back(e.name.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"..", "zdir", "A.csv", "b.csv", "c.CSV"}));
  // Three files picked with Ctrl in the table, in the dialog's order.
  Table* table = window->getTable();
  auto rowPoint = [&](int index) {
    return table->getWindow()->clientToScreen(
        Point{20, table->headerHeight() + index * Table::rowHeight + Table::rowHeight / 2});
  };
  Point first = rowPoint(2);
  hl::click(first.x, first.y);
  drain();
  hl::keyDown(VK_CONTROL);
  for (int row : {3, 4}) {
    Point p = rowPoint(row);
    hl::click(p.x, p.y);
    drain();
  }
  hl::keyUp(VK_CONTROL);
  window->getButtons()->click(FileDialogWindow::confirmId);
  drain();
  ASSERT_EQ(recorder->heard.size(), 1u);
  EXPECT_TRUE(recorder->heard[0].ok);
  EXPECT_EQ(recorder->heard[0].paths,
            (std::vector<std::string>{folder + "A.csv", folder + "b.csv", folder + "c.CSV"}));
  EXPECT_EQ(recorder->heard[0].path, folder + "A.csv");
  EXPECT_EQ(std::string(dialogs->startFolder().c_str()), folder);
  // A single open of a missing file is refused; an existing one answers with its path.
  recorder->heard.clear();
  uint32_t single = dialogs->openFile("Text file", "txt", recorder);
  answerWith(single, "missing.txt");
  EXPECT_TRUE(recorder->heard.empty());
  answerWith(single, "notes.txt");
  ASSERT_EQ(recorder->heard.size(), 1u);
  EXPECT_EQ(recorder->heard[0].paths, (std::vector<std::string>{folder + "notes.txt"}));
  // A folder that cannot be listed shows why.
  dialogs->setStartFolder((folder + "gone").c_str());
  uint32_t lost = dialogs->openFile("Text file", "txt", recorder);
  FileDialogWindow* lostWindow = fileWindow(lost);
  ASSERT_TRUE(lostWindow);
  EXPECT_NE(std::string(lostWindow->getError().c_str()).find("No such file or directory"), std::string::npos);
}

TEST_F(FileDialogsTest, ColourDialogAndTheExportSeam) {
  std::vector<Color> custom(16, Color::rgb(1, 2, 3));
  vector<Color> given;
  for (Color c : custom)
    given.push_back(c);
  uint32_t id = dialogs->chooseColor(Color::rgb(10, 20, 30), given, recorder);
  FileDialogRequest* request = dialogs->findRequest(id);
  ASSERT_TRUE(request);
  ColorDialogWindow* window = colorDialogOf(request->window);
  ASSERT_TRUE(window);
  EXPECT_STREQ(window->getColorEdit()->getText().c_str(), "#0A141E");
  window->setColor(Color::rgb(255, 128, 0));
  EXPECT_STREQ(window->getColorEdit()->getText().c_str(), "#FF8000");
  window->getButtons()->click(ColorDialogWindow::addCustomId);
  // A click on the first basic swatch (white).
  Rect swatch = window->swatchRect(0);
  Point p = window->getWindow()->clientToScreen(Point{swatch.left + 3, swatch.top + 3});
  hl::click(p.x, p.y);
  drain();
  window->getButtons()->click(ColorDialogWindow::okId);
  drain();
  ASSERT_EQ(recorder->heard.size(), 1u);
  EXPECT_TRUE(recorder->heard[0].ok);
  EXPECT_EQ(recorder->heard[0].color, Color::rgb(255, 255, 255));
  ASSERT_EQ(recorder->heard[0].custom.size(), 16u);
  EXPECT_EQ(recorder->heard[0].custom[0], Color::rgb(255, 128, 0));
  EXPECT_EQ(recorder->heard[0].custom[1], Color::rgb(1, 2, 3));
  Color parsed;
  EXPECT_FALSE(parseColorText("#12345", &parsed));
  EXPECT_FALSE(parseColorText("#12345G", &parsed));
  EXPECT_TRUE(parseColorText(" 0a0B0c ", &parsed));
  EXPECT_EQ(parsed, Color::rgb(10, 11, 12));
  // The drawing base asks through the installed dialogs: a confirmed path, or empty.
  IFileDialogs* old = setFileDialogs(&*dialogs);
  std::vector<std::string> paths;
  int32_t request1 = getFileDialogs()->saveFile("png", "PNG image", "chart", nullptr,
                                                [&](string const& path) { paths.push_back(path.c_str()); });
  answerWith(uint32_t(request1), "chart");
  int32_t request2 = getFileDialogs()->saveFile("png", "PNG image", "chart", nullptr,
                                                [&](string const& path) { paths.push_back(path.c_str()); });
  fileWindow(uint32_t(request2))->getButtons()->click(FileDialogWindow::cancelId);
  drain();
  EXPECT_EQ(paths, (std::vector<std::string>{folder + "chart.png", ""}));
  setFileDialogs(old);
}

}  // namespace
