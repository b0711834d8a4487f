// The CSV export: each field's bytes for the quoting cases and the formula guard, read back by
// Python's csv module; header-only files, empty fields, CR LF everywhere, rows spanning many write
// blocks; the temporary file private beside the target until the last release; a replaced target;
// failures (missing folder, a folder in the target's place, an unwritable folder) reported
// through the result with the old file intact and no temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "client/CsvWriter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"
#include "runtime/tests/ShellWord.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(std::string const& path, std::string const& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// As Python's json.dumps(..., ensure_ascii=False) writes a string.
std::string jsonText(std::string const& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

std::string jsonRows(Rows const& rows) {
  std::string out = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    out += r ? ", [" : "[";
    for (size_t f = 0; f < rows[r].size(); ++f)
      out += (f ? ", " : "") + jsonText(rows[r][f]);
    out += "]";
  }
  return out + "]";
}

// The file as Python's csv module reads it, as JSON; the script's complaint when it refuses it.
std::string pythonRows(std::string const& path, std::string const& option = std::string()) {
  // The system interpreter first: version-manager shims cost seconds per start.
  std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string command = python + " -B " + testing_shell::shellWord(ZORV_TEST_DATA "/read_csv.py") + " " +
                        testing_shell::shellWord(path) + " " + option;
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

string z(std::string const& s) {
  return string(s.data(), unsigned(s.size()));
}

std::string s(string const& t) {
  return std::string(t.data(), t.size());
}

// Rows as devices: the name and two custom fields give up to three columns.
ref_ptr<LocalEnum<Device>> devices(Rows const& rows) {
  ref_ptr<LocalEnum<Device>> list = new LocalEnum<Device>;
  for (auto const& row : rows) {
    ref_ptr<Device> d = new Device;
    d->setName(z(row.size() > 0 ? row[0] : ""));
    d->customField1 = z(row.size() > 1 ? row[1] : "");
    d->customField2 = z(row.size() > 2 ? row[2] : "");
    EXPECT_TRUE(list->add(d.get()));
  }
  return list;
}

string nameOf(BaseObject* o) {
  return o->name();
}
string field1(BaseObject* o) {
  return static_cast<Device*>(o)->customField1;
}
string field2(BaseObject* o) {
  return static_cast<Device*>(o)->customField2;
}

class CsvWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    char pattern[] = "/tmp/zcsv-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    dir_ = pattern;
    target_ = dir_ + "/out.csv";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  // Exports the rows with the given number of columns; the result the done callback got.
  CsvResult exportRows(std::string const& target, Rows const& rows, int columns, bool guard = true) {
    CsvResult result;
    int calls = 0;
    {
      ref_ptr<CsvWriter> writer = createCsvWriter(z(target), devices(rows).get());
      writer->setFormulaGuard(guard);
      writer->setDoneCallback([&](CsvResult const& r) {
        result = r;
        ++calls;
      });
      CsvWriter::ValueFunction values[] = {nameOf, field1, field2};
      char const* titles[] = {"Name", "First", "Second"};
      for (int i = 0; i < columns; ++i)
        writer->addColumn(values[i], titles[i]);
    }
    EXPECT_EQ(calls, 1);
    return result;
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto const& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  std::string dir_;
  std::string target_;
};

TEST_F(CsvWriterTest, FieldsAreQuotedAsTheyNeedAndReadBackByPython) {
  struct Case {
    char const* text;
    bool guard;
    char const* field;     // the bytes between the commas
    char const* readBack;  // what the csv module reads
  };
  Case const cases[] = {
      {"plain", true, "plain", "plain"},
      {"", true, "", ""},
      {"a,b", true, "\"a,b\"", "a,b"},
      {"say \"hi\"", true, "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"", true, "\"\"\"\"", "\""},
      {" lead", true, "\" lead\"", " lead"},
      {"trail ", true, "\"trail \"", "trail "},
      {"trail\t", true, "\"trail\t\"", "trail\t"},
      {"mid dle", true, "mid dle", "mid dle"},
      {"line\nbreak", true, "\"line\r\nbreak\"", "line\r\nbreak"},
      {"cr\r\nlf", true, "\"cr\r\nlf\"", "cr\r\nlf"},
      {"lone\rcr", true, "\"lone\rcr\"", "lone\rcr"},
      {"Z\xC3\xBCrich 3\xC2\xB0", true, "Z\xC3\xBCrich 3\xC2\xB0", "Z\xC3\xBCrich 3\xC2\xB0"},
      // Texts a spreadsheet would run as formulas.
      {"=1+1", true, "'=1+1", "'=1+1"},
      {"+41 22", true, "'+41 22", "'+41 22"},
      // A plain number stays a number; anything else that starts like one is guarded.
      {"-70", true, "-70", "-70"},
      {"+5", true, "+5", "+5"},
      {"-1.5e3", true, "-1.5e3", "-1.5e3"},
      {"-.5", true, "-.5", "-.5"},
      {"+2E-7", true, "+2E-7", "+2E-7"},
      {"-", true, "'-", "'-"},
      {"--5", true, "'--5", "'--5"},
      {"-cmd", true, "'-cmd", "'-cmd"},
      {"-1.2.3", true, "'-1.2.3", "'-1.2.3"},
      {"-5e", true, "'-5e", "'-5e"},
      {"-.", true, "'-.", "'-."},
      {"+1e3-1", true, "'+1e3-1", "'+1e3-1"},
      {"@x", true, "'@x", "'@x"},
      {"@SUM(A1)", true, "'@SUM(A1)", "'@SUM(A1)"},
      {"=HYPERLINK(\"x\",\"y\")", true, "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"", "'=HYPERLINK(\"x\",\"y\")"},
      {"\tindent", true, "\"'\tindent\"", "'\tindent"},
      {"\rx", true, "\"'\rx\"", "'\rx"},
      {"a=b", true, "a=b", "a=b"},
      // Separators of other readers: quoted, and each part they would make guarded.
      {"x;=1+1;", true, "\"x;'=1+1;\"", "x;'=1+1;"},
      {"a;b", true, "\"a;b\"", "a;b"},
      {"a\tb", true, "\"a\tb\"", "a\tb"},
      {"a\t=b", true, "\"a\t'=b\"", "a\t'=b"},
      {"a,+1", true, "\"a,'+1\"", "a,'+1"},
      {"=a;-b,@c", true, "\"'=a;'-b,'@c\"", "'=a;'-b,'@c"},
      {"line\n=1", true, "\"line\r\n'=1\"", "line\r\n'=1"},
      {"a;\t=b", true, "\"a;\t'=b\"", "a;\t'=b"},
      {"x; =1", true, "\"x; =1\"", "x; =1"},
      // The guard switched off writes them as they stand.
      {"=1+1", false, "=1+1", "=1+1"},
      {"\tindent", false, "\"\tindent\"", "\tindent"},
      {"-5", false, "-5", "-5"},
      {"x;=1+1;", false, "\"x;=1+1;\"", "x;=1+1;"},
  };
  // Each case alone for its bytes, then all of them in one file per guard setting for Python.
  for (bool guard : {true, false}) {
    Rows rows;
    Rows readBack = {{"Name", "First", "Second"}};
    for (Case const& c : cases) {
      if (c.guard != guard)
        continue;
      SCOPED_TRACE(jsonText(c.text) + (c.guard ? " guarded" : " unguarded"));
      CsvResult result = exportRows(target_, {{"x", c.text, "y"}}, 3, c.guard);
      ASSERT_TRUE(result.ok) << s(result.error);
      EXPECT_EQ(readFile(target_), std::string("Name,First,Second\r\nx,") + c.field + ",y\r\n");
      rows.push_back({c.text, c.text, c.text});
      readBack.push_back({c.readBack, c.readBack, c.readBack});
    }
    ASSERT_TRUE(exportRows(target_, rows, 3, guard).ok);
    EXPECT_EQ(pythonRows(target_), jsonRows(readBack));
    // Read with a comma, a semicolon or a tab as separator, minding the quotes or not, no cell of
    // the guarded file starts a formula.
    if (guard) {
      EXPECT_EQ(pythonRows(target_, "--formula-cells"), "[]");
    }
  }
}

TEST_F(CsvWriterTest, LinesAndEmptyFields) {
  struct Case {
    char const* name;
    Rows rows;
    int columns;
    char const* file;
  };
  Case const cases[] = {
      {"no objects: the header alone", {}, 2, "Name,First\r\n"},
      {"no columns: empty lines", {{"a"}, {"b"}}, 0, "\r\n\r\n\r\n"},
      {"empty fields keep their commas",
       {{"a", "", "c"}, {"", "", ""}, {"", "b", ""}},
       3,
       "Name,First,Second\r\na,,c\r\n,,\r\n,b,\r\n"},
      {"one column, no commas", {{"a"}, {"b"}}, 1, "Name\r\na\r\nb\r\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CsvResult result = exportRows(target_, c.rows, c.columns);
    ASSERT_TRUE(result.ok) << s(result.error);
    EXPECT_EQ(s(result.target), target_);
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(readFile(target_), c.file);
    if (c.columns > 0) {
      Rows expected = {{"Name", "First", "Second"}};
      expected[0].resize(size_t(c.columns));
      for (auto row : c.rows) {
        row.resize(size_t(c.columns));
        expected.push_back(row);
      }
      EXPECT_EQ(pythonRows(target_), jsonRows(expected));
    }
  }
}

TEST_F(CsvWriterTest, RowsSpanningManyWriteBlocksReadBackWhole) {
  // Fields of every length around the block size's divisors, with quotes and line feeds that
  // grow when written, so that escapes and CR LF fall on block edges.
  Rows rows;
  for (int i = 0; i < 3000; ++i) {
    std::string text(size_t(i % 97), 'a' + char(i % 26));
    if (i % 3 == 0)
      text += "\"q\"";
    if (i % 5 == 0)
      text += "\nnext";
    rows.push_back({"row " + std::to_string(i), text, std::string(size_t(i % 61), ',')});
  }
  CsvResult result = exportRows(target_, rows, 3);
  ASSERT_TRUE(result.ok) << s(result.error);
  EXPECT_GT(readFile(target_).size(), 3 * 64 * 1024u);
  Rows expected = {{"Name", "First", "Second"}};
  for (auto row : rows) {
    size_t at = row[1].find('\n');
    if (at != std::string::npos)
      row[1].insert(at, "\r");
    expected.push_back(row);
  }
  EXPECT_EQ(pythonRows(target_), jsonRows(expected));
}

TEST_F(CsvWriterTest, TheTemporaryFileIsPrivateBesideTheTargetUntilTheLastRelease) {
  writeFile(target_, "old contents\r\n");
  chmod(target_.c_str(), 0644);
  std::string temporary;
  {
    ref_ptr<CsvWriter> writer = createCsvWriter(z(target_), devices({{"new"}}).get());
    writer->addColumn(nameOf, "Name");
    temporary = s(writer->temporaryPath());
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(dir_));
    struct stat st {};
    ASSERT_EQ(lstat(temporary.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing reaches the target before the end.
    EXPECT_EQ(readFile(target_), "old contents\r\n");
  }
  EXPECT_EQ(readFile(target_), "Name\r\nnew\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(pythonRows(target_), jsonRows({{"Name"}, {"new"}}));
}

TEST_F(CsvWriterTest, TheExportGetsTheModeOfAnyFileTheUserMakes) {
  // The mode follows the umask, as that of a file made here with open(2) does; it was 0600.
  for (mode_t mask : {mode_t(022), mode_t(027), mode_t(077), mode_t(002)}) {
    SCOPED_TRACE(mask);
    mode_t old = umask(mask);
    std::string reference = dir_ + "/reference";
    int fd = open(reference.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
    CsvResult result = exportRows(target_, {{"a"}}, 1);
    umask(old);
    EXPECT_TRUE(result.ok) << result.error.c_str();
    struct stat made {
    }, exported{};
    ASSERT_EQ(stat(reference.c_str(), &made), 0);
    ASSERT_EQ(stat(target_.c_str(), &exported), 0);
    EXPECT_EQ(exported.st_mode & 0777, made.st_mode & 0777);
    EXPECT_EQ(exported.st_mode & 0777, 0666u & ~unsigned(mask));
    unlink(reference.c_str());
  }
}

TEST_F(CsvWriterTest, AFailedExportIsReportedAndLeavesTheOldFile) {
  std::string folderInTheWay = dir_ + "/taken.csv";
  ASSERT_EQ(mkdir(folderInTheWay.c_str(), 0700), 0);
  writeFile(folderInTheWay + "/inside", "kept");
  struct Case {
    char const* name;
    std::string target;
    char const* errorPart;
  };
  Case const cases[] = {
      {"missing folder", dir_ + "/missing/out.csv", "No such file or directory"},
      {"a folder where the file should go", folderInTheWay, "Is a directory"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    stdout_capture::begin();
    CsvResult result = exportRows(c.target, {{"a"}}, 1);
    std::string log = stdout_capture::end();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(s(result.error).find(c.errorPart), std::string::npos) << s(result.error);
    EXPECT_NE(log.find("ERROR: CSV export to " + c.target + " failed: " + s(result.error)), std::string::npos)
        << log;
  }
  EXPECT_EQ(readFile(folderInTheWay + "/inside"), "kept");
  EXPECT_EQ(entries(), std::vector<std::string>{"taken.csv"});
}

TEST_F(CsvWriterTest, AnUnwritableFolderIsReportedWithTheOldFileIntact) {
  std::string folder = dir_ + "/readonly";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string target = folder + "/out.csv";
  writeFile(target, "old\r\n");
  chmod(target.c_str(), 0666);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // Write permission means nothing to root: the export then runs in a child without it.
  auto attempt = [&]() -> CsvResult { return exportRows(target, {{"new"}}, 1); };
  if (geteuid() != 0) {
    CsvResult result = attempt();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(s(result.error).find("Permission denied"), std::string::npos) << s(result.error);
  } else {
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
        _exit(3);
      CsvResult result = attempt();
      bool reported = !result.ok && s(result.error).find("Permission denied") != std::string::npos;
      _exit(reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not reported as refused; 3: could not drop privileges";
  }
  EXPECT_EQ(readFile(target), "old\r\n");
  std::vector<std::string> left;
  for (auto const& e : std::filesystem::directory_iterator(folder))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"out.csv"});
}

}  // namespace
