// tar archives against GNU tar, gzip and Python's tarfile in both directions, the block layout,
// and the progress texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDir.h"
#include "common/tar/Tar.h"
#include "common/tar/TarHeader.h"
#include "message/tests/TransportFakes.h"

using namespace testing_files;

namespace {

// Converts the standard strings to the program's own string type and returns what tarCreate
// returns. Without a progress vector, tarCreate gets a TarProgress holding no function.
bool create(std::vector<std::string> const& paths, std::string const& archive, bool compress,
            std::vector<std::string>* progress = nullptr) {
  vector<string> list;
  for (auto const& p : paths)
    list.push_back(string(p.c_str()));
  TarProgress report;
  // The lambda copies the pointer, not the vector, so the caller's vector has to outlive the
  // tarCreate call.
  if (progress)
    report = [progress](string const& text) { progress->push_back(text.c_str()); };
  testing_transport::CoutCapture quiet;
  return tarCreate(list, string(archive.c_str()), compress, report);
}

// The log is filled on failure as well as on success, which lets a caller check why an archive was
// refused. No progress function is passed, so a test of progress texts has to call tarExtract
// itself.
bool extract(std::string const& archive, std::string const& dest, bool compressed,
             std::string* log = nullptr) {
  testing_transport::CoutCapture capture;
  bool ok = tarExtract(string(archive.c_str()), string(dest.c_str()), compressed, TarProgress());
  if (log)
    *log = capture.text();
  return ok;
}

// A small tree with empty files, block-sized files, a nested empty directory and a name with
// bytes above 0x7F.
void makeTree(ScratchDir const& dir, std::string const& top) {
  // Nothing here creates the top directory first, so writeFile has to make the missing parent
  // directories.
  writeFile(dir / (top + "/empty"), "");
  writeFile(dir / (top + "/one"), "1");
  // Exactly one tar block, so no padding may follow the data.
  writeFile(dir / (top + "/block"), patternBytes(512, 2));
  // 70000 bytes are 136 full blocks and 368 bytes, which makes the last block need 144 bytes of
  // padding.
  writeFile(dir / (top + "/sub/big"), patternBytes(70000, 3));
  // The literal is split because a hexadecimal escape takes every hex digit that follows it:
  // written in one piece, the e of the ending would be read as part of the last escape.
  writeFile(dir / (top + "/sub/Gr\xc3\xbc\xc3\x9f"
                         "e.txt"),
            "hello");
  std::filesystem::create_directories(dir / (top + "/sub/nothing"));
}

// diff -r ends with status 0 only if both trees have the same names and file contents. A missing
// empty directory is reported too, but modes and times are not compared.
void expectSameTree(ScratchDir const& a, std::string const& atop, ScratchDir const& b,
                    std::string const& btop) {
  auto r = runCommand("diff -r " + shellQuoted(a / atop) + " " + shellQuoted(b / btop));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST(TarLayout, BlocksOfFilesAndDirectories) {
  struct {
    char const* name;
    size_t fileSize;  // npos: an empty directory
    // One header block, the data rounded up to whole blocks, and 1024 bytes of end marker. For 513
    // bytes that is 512 + 1024 + 1024 = 2560.
    size_t archiveSize;
  } const cases[] = {
      {"one-byte", 1, 512 + 512 + 1024},         {"block", 512, 512 + 512 + 1024},
      {"block-and-one", 513, 512 + 1024 + 1024}, {"empty", 0, 512 + 1024},
      {"dir", std::string::npos, 1536},
  };
  for (auto const& c : cases) {
    ScratchDir dir;
    if (c.fileSize == std::string::npos)
      std::filesystem::create_directories(dir / c.name);
    else
      writeFile(dir / c.name, patternBytes(c.fileSize));
    ASSERT_TRUE(create({dir / c.name}, dir / "out.tar", false)) << c.name;
    std::string bytes = readFile(dir / "out.tar");
    // The size is asserted before the fields are read, because the fixed offsets below are only
    // valid within a complete archive.
    ASSERT_EQ(bytes.size(), c.archiveSize) << c.name;
    auto const* block = reinterpret_cast<unsigned char const*>(bytes.data());
    bool isDir = c.fileSize == std::string::npos;
    // Building the string from a plain pointer stops at the first zero byte, which gives the name
    // field at offset 0 without its padding. A directory's name carries a final slash.
    EXPECT_EQ(std::string(bytes.data()), std::string(c.name) + (isDir ? "/" : "")) << c.name;
    EXPECT_EQ(bytes[156], isDir ? '5' : '0');
    // The length 8 is passed because the field includes its closing zero byte, which would
    // otherwise end the string early. Files and directories are expected with the same mode.
    EXPECT_EQ(bytes.substr(100, 8), std::string("0000755\0", 8));
    // Octal 1750 is 1000: the owner number is expected to be this one whichever account runs the
    // test.
    EXPECT_EQ(bytes.substr(108, 8), std::string("0001750\0", 8));
    char size[16];
    // The size is stored as eleven octal digits and a zero byte, so 513 becomes 00000001001. A
    // directory has size 0.
    snprintf(size, sizeof size, "%011o", isDir ? 0u : unsigned(c.fileSize));
    EXPECT_EQ(bytes.substr(124, 12), std::string(size, 11) + std::string("\0", 1));
    // The checksum field at offset 148 holds six octal digits, then a zero byte and a space.
    EXPECT_EQ(bytes[154], '\0');
    EXPECT_EQ(bytes[155], ' ');
    EXPECT_TRUE(tar::checksumMatches(block));
    // Sizes 0 and 512 leave nothing to pad. With 513 bytes, 513 % 512 = 1, so the 511 bytes from
    // offset 1025 to the end of the block must be zero.
    if (!isDir && c.fileSize % 512) {
      EXPECT_EQ(bytes.substr(512 + c.fileSize, 512 - c.fileSize % 512),
                std::string(512 - c.fileSize % 512, '\0'));
    }
    // Two blocks of zeros mark the end of a tar archive.
    EXPECT_EQ(bytes.substr(bytes.size() - 1024), std::string(1024, '\0'));
  }
}

TEST(TarHeader, SignedChecksumOfHighBytes) {
  unsigned char block[512];
  // The three letters before the dot are bytes above 0x7F, the only ones for which the signed and
  // unsigned sums differ.
  tar::formatHeader(block, "\xe4\xf6\xfc.txt", '0', 3, 0);
  // The sums are taken after formatHeader has filled in the checksum field, yet have to equal the
  // stored value, so the result must not depend on what that field holds.
  int64_t signedSum = tar::headerChecksum(block, true);
  int64_t unsignedSum = tar::headerChecksum(block, false);
  // Read as signed, each high byte counts 256 less: 0xe4 is 228 unsigned and -28 signed. Three of
  // them make 768.
  EXPECT_EQ(unsignedSum - signedSum, 3 * 256);
  char text[16];
  snprintf(text, sizeof text, "%06o", unsigned(signedSum));
  // The stored checksum is the signed sum.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 148, 6), text);
  EXPECT_TRUE(tar::checksumMatches(block));
  // The unsigned form that GNU tar and Python write is accepted as well.
  snprintf(text, sizeof text, "%06o", unsigned(unsignedSum));
  // Only the six digits are replaced; the zero byte and the space that formatHeader put after them
  // stay.
  memcpy(block + 148, text, 6);
  EXPECT_TRUE(tar::checksumMatches(block));
  // No header can have a sum starting with this digit: 512 bytes of 255 add up to 130560, octal
  // 377000, so the first of six digits is at most 3.
  block[148] = '7';
  EXPECT_FALSE(tar::checksumMatches(block));
}

TEST(TarInterop, OurArchivesListAndExtractWithGnuTarAndPython) {
  for (bool compress : {true, false}) {
    ScratchDir src, out;
    makeTree(src, "tree");
    // 4097 bytes are eight blocks and one byte, so this member ends in 511 bytes of padding.
    writeFile(src / "single.bin", patternBytes(4097, 5));
    std::string archive = out / (compress ? "a.tar.gz" : "a.tar");
    std::vector<std::string> progress;
    ASSERT_TRUE(create({src / "tree", src / "single.bin"}, archive, compress, &progress));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "100% complete");
    if (compress) {
      // gzip -t unpacks the whole stream and compares the stored CRC and length, so a stream cut
      // short or badly finished fails here.
      auto t = runCommand("gzip -t " + shellQuoted(archive));
      EXPECT_EQ(t.status, 0) << t.output;
    }
    // Sorting makes the check independent of the order in which members were written. The expected
    // text is in byte order, capital G before small b.
    auto list =
        runCommand("tar -t" + std::string(compress ? "z" : "") + "f " + shellQuoted(archive) + " | sort");
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_EQ(list.output,
              "single.bin\ntree/\ntree/block\ntree/empty\ntree/one\ntree/sub/\ntree/sub/Gr\xc3\xbc\xc3\x9f"
              "e.txt\ntree/sub/big\ntree/sub/nothing/\n");
    // tar -C changes into the directory and does not create it.
    std::filesystem::create_directories(out / "gnu");
    auto x = runCommand("tar -x" + std::string(compress ? "z" : "") + "f " + shellQuoted(archive) + " -C " +
                        shellQuoted(out / "gnu"));
    ASSERT_EQ(x.status, 0) << x.output;
    expectSameTree(src, "tree", out, "gnu/tree");
    EXPECT_EQ(readFile(out / "gnu/single.bin"), patternBytes(4097, 5));
    // tarfile.open without a mode detects the compression itself, so one command serves both
    // rounds. The nine members are the nine lines of the listing above, directories included.
    auto py = runCommand(
        "python3 -c \"import sys, tarfile\n"
        "t = tarfile.open(sys.argv[1])\n"
        "t.extractall(sys.argv[2])\n"
        "print(len(t.getmembers()))\" " +
        shellQuoted(archive) + " " + shellQuoted(out / "py"));
    ASSERT_EQ(py.status, 0) << py.output;
    EXPECT_EQ(py.output, "9\n");
    expectSameTree(src, "tree", out, "py/tree");
  }
}

TEST(TarInterop, GnuTarAndPythonArchivesUnpackWithUs) {
  struct {
    char const* name;
    char const* command;  // $S source parent, $A archive
    // Handed to extract, which has to be told whether the archive is gzipped.
    bool compressed;
  } const cases[] = {
      {"gnu ustar gz", "tar --format=ustar -czf $A -C $S tree", true},
      {"gnu ustar", "tar --format=ustar -cf $A -C $S tree", false},
      {"gnu default gz", "tar -czf $A -C $S tree", true},
      {"gnu pax gz", "tar --format=pax -czf $A -C $S tree", true},
      {"gnu dot names", "tar -czf $A -C $S/tree .", true},
      {"python pax gz",
       "python3 -c \"import sys, tarfile; t = tarfile.open(sys.argv[1], 'w:gz'); t.add(sys.argv[2] + "
       "'/tree', "
       "'tree'); t.close()\" $A $S",
       true},
      {"python gnu",
       "python3 -c \"import sys, tarfile; t = tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT); "
       "t.add(sys.argv[2] + '/tree', 'tree'); t.close()\" $A $S",
       false},
  };
  for (auto const& c : cases) {
    ScratchDir src, out;
    makeTree(src, "tree");
    std::string command = c.command;
    std::string archive = out / "in.tar";
    // Replaces one placeholder at a time until none is left, so the loop ends only if the inserted
    // path does not itself contain the placeholder.
    for (size_t at; (at = command.find("$A")) != std::string::npos;)
      command.replace(at, 2, shellQuoted(archive));
    // The last character of dir(), its slash, is dropped so that $S/tree has a single slash. The
    // shell joins the quoted path and the text after it into one word.
    for (size_t at; (at = command.find("$S")) != std::string::npos;)
      command.replace(at, 2, shellQuoted(src.dir().substr(0, src.dir().size() - 1)));
    auto r = runCommand(command);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.output;
    std::string log;
    std::filesystem::create_directories(out / "x");
    ASSERT_TRUE(extract(archive, out / "x", c.compressed, &log)) << c.name << "\n" << log;
    // This archive was made from inside tree, so its names start at "." and the files land
    // directly in x, with no tree level between.
    if (std::string(c.name) == "gnu dot names")
      expectSameTree(src, "tree", out, "x");
    else
      expectSameTree(src, "tree", out, "x/tree");
  }
}

TEST(TarInterop, LongNamesFromGnuTarAndPax) {
  // The path is 60 + 1 + 74 = 135 bytes, 137 with "t/", more than the 100 bytes of the name field.
  // The gnu format writes a long name member, pax an extended header, and ustar splits at the
  // slash into a prefix of 62 bytes and a name of 74.
  std::string deep = std::string(60, 'd') + "/" + std::string(70, 'n') + ".txt";
  for (char const* format : {"gnu", "pax", "ustar"}) {
    ScratchDir src, out;
    writeFile(src / ("t/" + deep), "long");
    auto r = runCommand(std::string("tar --format=") + format + " -cf " + shellQuoted(out / "l.tar") +
                        " -C " + shellQuoted(src.dir()) + " t");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string log;
    // Nothing has created x here, so tarExtract has to make the destination directory itself.
    ASSERT_TRUE(extract(out / "l.tar", out / "x", false, &log)) << format << "\n" << log;
    EXPECT_EQ(readFile(out / ("x/t/" + deep)), "long") << format;
  }
}

// Members GNU tar writes that are not plain files: a hard link unpacks as a copy of the file
// it names; a sparse file (either GNU form) and an incremental dump directory carry data that
// is not a file's bytes, and are refused rather than passed over as if unpacked; a fifo has no
// data and is passed over with a line.
TEST(TarInterop, LinksSparseAndOtherMembersFromGnuTar) {
  struct Case {
    char const* name;
    std::string make;  // run in the source directory, $A the archive
    bool ok;
    // Text that has to occur somewhere in the output of the extraction.
    char const* logged;
  };
  Case const cases[] = {
      {"hard link", "ln t/a t/b && tar -cf $A t", true, ""},
      {"hard link, pax", "ln t/a t/b && tar --format=pax -cf $A t", true, ""},
      // The link names a source of more than 100 bytes: GNU tar writes it as a long link name.
      {"hard link to a long name",
       "mkdir -p t/" + std::string(70, 'd') + " && mv t/a t/" + std::string(70, 'd') + "/" +
           std::string(50, 'b') + " && ln t/" + std::string(70, 'd') + "/" + std::string(50, 'b') +
           " t/b && tar --format=gnu -cf $A t/" + std::string(70, 'd') + " t/b",
       true, ""},
      {"sparse, gnu", "truncate -s 4M t/s && printf x >> t/s && tar --sparse --format=gnu -cf $A t", false,
       "refused member of type 'S' carrying data: t/s"},
      {"sparse, pax", "truncate -s 4M t/s && printf x >> t/s && tar --sparse --format=pax -cf $A t", false,
       "refused sparse member"},
      {"incremental dump directory", "tar --listed-incremental=snapshot -cf $A t", false,
       "refused member of type 'D' carrying data: t/"},
      {"fifo", "mkfifo t/f && tar -cf $A t", true, "skip member of type '6': t/f"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir src, out;
    // Every command below starts from this one file; it spans many blocks, so a copy made for a
    // hard link has to be complete to pass.
    writeFile(src / "t/a", patternBytes(70000, 9));
    std::string archive = out / "in.tar";
    std::string command = c.make;
    for (size_t at; (at = command.find("$A")) != std::string::npos;)
      command.replace(at, 2, shellQuoted(archive));
    // The steps are chained with &&, so a failing one shows in the status. Relative names resolve
    // in the source directory, which puts the dump's snapshot file beside t and not into the
    // archive.
    auto r = runCommand("cd " + shellQuoted(src.dir()) + " && " + command);
    ASSERT_EQ(r.status, 0) << r.output;
    std::string log;
    EXPECT_EQ(extract(archive, out / "x", false, &log), c.ok) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // For a refused archive only the result and the logged text are checked.
    if (!c.ok)
      continue;
    // Every regular file GNU tar lists has our copy with the same bytes.
    auto listed = runCommand("cd " + shellQuoted(src.dir()) + " && find t -type f");
    size_t files = 0;
    // find ends every path with a newline, so cutting at newlines reaches the last path too. Its
    // -type f leaves out the fifo, which would block a reader. Both names of a hard link are
    // listed, so each is compared.
    for (size_t at = 0, end; (end = listed.output.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string path = listed.output.substr(at, end - at);
      EXPECT_EQ(readFile(out / ("x/" + path)), readFile(src / path)) << path;
      ++files;
    }
    // Without this, an empty listing would pass with nothing compared.
    EXPECT_GE(files, 1u);
  }
}

TEST(TarCreate, NamesThatDoNotFitAreRefusedAndTheArchiveDeleted) {
  ScratchDir src;
  // The last part alone has 120 bytes, over the 100 of the name field, so splitting the path at
  // the slash cannot make it fit.
  writeFile(src / ("t/" + std::string(120, 'x')), "x");
  testing_transport::CoutCapture log;
  EXPECT_FALSE(tarCreate(vector<string>{string((src / "t").c_str())}, string((src / "o.tar").c_str()), true,
                         TarProgress()));
  // The archive is written beside t, not in it, so it never becomes a member of itself.
  EXPECT_FALSE(exists(src / "o.tar"));
  EXPECT_NE(log.text().find("Tar " + (src / "o.tar") + ": name too long for the archive: t/"),
            std::string::npos);
}

TEST(TarCreate, SymbolicLinksAreSkipped) {
  ScratchDir src;
  writeFile(src / "t/file", "x");
  // The link leads to a large directory outside the tree; following it would bring that
  // directory's files into the archive and the listing.
  ASSERT_EQ(::symlink("/etc", (src / "t/link").c_str()), 0);
  ASSERT_TRUE(create({src / "t"}, src / "o.tar", false));
  auto list = runCommand("tar -tf " + shellQuoted(src / "o.tar") + " | sort");
  EXPECT_EQ(list.output, "t/\nt/file\n");
}

TEST(TarExtract, ProgressReportsTheArchivePosition) {
  ScratchDir src;
  writeFile(src / "t/a", patternBytes(300000, 9));
  ASSERT_TRUE(create({src / "t"}, src / "o.tar.gz", true));
  std::vector<std::string> seen;
  testing_transport::CoutCapture quiet;
  // Calls tarExtract directly because the extract helper passes no progress function.
  ASSERT_TRUE(tarExtract(string((src / "o.tar.gz").c_str()), string((src / "x").c_str()), true,
                         [&](string const& t) { seen.push_back(t.c_str()); }))
      << quiet.text();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "100% complete");
  EXPECT_EQ(readFile(src / "x/t/a"), patternBytes(300000, 9));
  // rfind with position 0 matches only at the start, so this line must be the first thing printed.
  // The destination is shown with a slash that the caller did not give.
  EXPECT_EQ(quiet.text().rfind("Untar " + (src / "o.tar.gz") + ": untar into " + (src / "x") + "/\n", 0), 0u);
}

}  // namespace
