// The ext2format tool: formats image files (created sparse or existing), prints the formatter's
// progress, and refuses anything that is not a regular file.
#include "Ext2TestSupport.h"

using namespace ext2test;

namespace {

constexpr uint64_t kBlock = 4096;

// The tool as a shell word: the build folder may hold spaces.
std::string ext2format() {
  return quote(std::string(ZORV_BINARY_DIR) + "/tools/ext2format/ext2format");
}

// 1 GiB makes 262144 blocks of 4096 bytes, and the journal takes 16384 of them, or 64 MiB.
TEST(Ext2FormatTool, CreatesASparseExt3Image) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("new.img");
  CommandResult r = run(ext2format() + " --ext3 --label data --size 1G " + quote(image));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The expected text has 22 characters, so this checks that the output ends with it. The carriage
  // return lets each progress step overwrite the one before.
  EXPECT_EQ(r.output.rfind("\rFormatting ext3 100%\n"), r.output.size() - 22) << r.output;
  EXPECT_NE(r.output.find("\rFormatting ext3 50%"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  EXPECT_EQ(uint64_t(st.st_size), uint64_t(1) << 30);
  // st_blocks counts units of 512 bytes. The bound of 128 MiB leaves room for the 64 MiB journal
  // and the tables, but not for a written-out image.
  EXPECT_LT(uint64_t(st.st_blocks) * 512, uint64_t(1) << 27) << "the free space stays a hole";
  EXPECT_TRUE(fsckClean(image));
  auto f = superblockFields(image);
  EXPECT_EQ(f["Filesystem volume name"], "data");
  EXPECT_EQ(f["Block count"], "262144");
  EXPECT_EQ(f["Total journal blocks"], "16384");
}

// Without --size the file's own length counts: 40 MiB / 4096 = 10240 blocks. Without --ext3 the
// result is ext2, so the feature list has no has_journal.
TEST(Ext2FormatTool, FormatsAnExistingFileAtItsSize) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("old.img");
  ASSERT_EQ(run("truncate -s 40M " + quote(image)).exitCode, 0);
  CommandResult r = run(ext2format() + " " + quote(image));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Formatting ext2 100%"), std::string::npos);
  CommandResult check = fsck(image);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  auto f = superblockFields(image);
  EXPECT_EQ(f["Block count"], "10240");
  EXPECT_EQ(f["Filesystem features"], "dir_index filetype sparse_super large_file");
}

TEST(Ext2FormatTool, OffsetLeavesTheHeadAlone) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("disk.img");
  // The file starts with only 10 bytes and must grow to offset plus size, 1 + 64 = 65 MiB, with
  // those bytes intact.
  ASSERT_EQ(run("printf 'BOOTRECORD' > " + quote(image)).exitCode, 0);
  CommandResult r = run(ext2format() + " --ext3 --offset 1M --size 64M " + quote(image));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  struct stat st {};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  EXPECT_EQ(uint64_t(st.st_size), uint64_t(65) << 20);
  EXPECT_EQ(run("head -c 10 " + quote(image)).output, "BOOTRECORD");
  std::string part = dir.file("part.img");
  // The check expects a file system at byte 0, so the part after the first mebibyte is copied into
  // its own file.
  ASSERT_EQ(run("dd if=" + quote(image) + " of=" + quote(part) + " bs=1M skip=1 status=none").exitCode, 0);
  EXPECT_TRUE(fsckClean(part));
}

// The link is refused although its target is a regular file. A fifo must be turned down without
// waiting for a partner at its other end.
TEST(Ext2FormatTool, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string target = dir.file("target.img");
  ASSERT_EQ(run("printf 'keep' > " + quote(target)).exitCode, 0);
  std::string link = dir.file("link.img");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string subdir = dir.file("dir");
  ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);
  for (const std::string& path : {link, fifo, subdir}) {
    // Both ways are tried because --size can create or grow a file, and that must not get round
    // the check.
    for (const char* size : {"", " --size 64M"}) {
      CommandResult r = run(ext2format() + size + " " + quote(path));
      EXPECT_EQ(r.exitCode, 1) << path << size << "\n" << r.output;
      EXPECT_NE(r.output.find("not a regular file"), std::string::npos) << r.output;
    }
  }
  EXPECT_EQ(run("cat " + quote(target)).output, "keep");
}

// Exit status 2 stands for wrong arguments, 1 for a run that failed.
TEST(Ext2FormatTool, ReportsBadArgumentsAndTooSmallImages) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("x.img");
  for (const char* args : {" --size 12Q", " --size -5", " --size", " --offset x --size 1M", ""}) {
    // A lone --size gets no image path, since the path would be taken as its value. The empty case
    // runs the tool with no arguments at all.
    CommandResult r =
        run(ext2format() + args + (*args && strcmp(args, " --size") ? " " + quote(image) : std::string()));
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
  }
  // 60 KiB is only 15 blocks of 4096 bytes. The arguments are valid, so this fails while
  // formatting and not while parsing.
  CommandResult small = run(ext2format() + " --size 60K " + quote(image));
  EXPECT_EQ(small.exitCode, 1) << small.output;
  EXPECT_NE(small.output.find("failed formatting"), std::string::npos) << small.output;
}

TEST(Ext2FormatTool, RefusesToShrinkAnExistingImage) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("big.img");
  ASSERT_EQ(run("truncate -s 80M " + quote(image)).exitCode, 0);
  CommandResult r = run(ext2format() + " --size 40M " + quote(image));
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("not shrinking it"), std::string::npos) << r.output;
  // The refusal must come before the file is cut; its length is still 80 MiB.
  struct stat st {};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  EXPECT_EQ(uint64_t(st.st_size), uint64_t(80) << 20);
  // Growing one, or keeping its size, stays allowed.
  EXPECT_EQ(run(ext2format() + " --size 80M " + quote(image)).exitCode, 0);
  EXPECT_EQ(run(ext2format() + " --size 96M " + quote(image)).exitCode, 0);
}

// A missing journal is not an error: the tool says so, formats ext2 and exits with 0. The progress
// text must name the type really made.
TEST(Ext2FormatTool, Ext3TooSmallForAJournalSaysItMakesExt2) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("small.img");
  CommandResult r = run(ext2format() + " --ext3 --size 40M " + quote(image));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("too small for an ext3 journal"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Formatting ext2 100%"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Formatting ext3"), std::string::npos) << r.output;
  auto f = superblockFields(image);
  EXPECT_EQ(f["Filesystem features"].find("has_journal"), std::string::npos);
}

}  // namespace
