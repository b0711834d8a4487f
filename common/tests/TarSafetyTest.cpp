// Unpacking hostile and broken archives: names that try to leave the destination, links, cut
// and damaged data, plain and compressed. Each case must fail (or skip) with a clear line,
// write nothing outside the destination and leave no half file under a member's name.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "common/tar/Tar.h"
#include "common/tar/TarHeader.h"
#include "message/tests/TransportFakes.h"

using namespace testing_files;

namespace {

// One member: a header (checksum fixed after the tweak) and its data padded to whole blocks.
std::string member(std::string const& name, char type, std::string const& data = "",
                   std::string const& linkName = "", void (*tweak)(unsigned char*) = nullptr) {
  unsigned char block[512];
  tar::formatHeader(block, string(name.substr(0, 99).c_str()), type, data.size(), 0);
  // A name of up to 99 bytes goes through formatHeader. From 100 bytes on, the whole 100-byte name
  // field is filled with no terminating zero, and anything longer is cut.
  if (name.size() >= 100)
    memcpy(block, name.data(), 100);
  memcpy(block + 157, linkName.data(), std::min<size_t>(linkName.size(), 100));
  // The tweak runs before the checksum is computed. A field it damages therefore sits in a header
  // whose sum is right, and the reader gets as far as the check of that field.
  if (tweak)
    tweak(block);
  char sum[16];
  // Six octal digits are enough: 512 bytes of 255 add up to 130560, which is 377000 in octal. The
  // seventh byte copied is the terminating zero.
  snprintf(sum, sizeof sum, "%06o", unsigned(tar::headerChecksum(block, false)));
  memcpy(block + 148, sum, 7);
  std::string out(reinterpret_cast<char*>(block), 512);
  out += data;
  // Data of 2000 bytes leaves 464 in its last block and gets 48 zeros. The outer modulo keeps a
  // whole number of blocks, or no data at all, from gaining an extra block.
  out += std::string((512 - data.size() % 512) % 512, '\0');
  return out;
}

std::string endBlocks() {
  // Two blocks of 512 zero bytes mark the end of a tar archive.
  return std::string(1024, '\0');
}

std::string gzipped(std::string const& plain) {
  z_stream zs{};
  // The 15 is the window size in bits, and the added 16 makes zlib write a gzip header and trailer
  // instead of its own.
  deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, plain.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  zs.avail_in = unsigned(plain.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = unsigned(out.size());
  // One call has to finish the stream, so the buffer is sized from deflateBound beforehand and cut
  // to the bytes really written afterwards.
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The log is kept beside the result because a bare failure would not tell which check refused the
// archive.
struct Outcome {
  bool ok;
  std::string log;
};

// Runs one extraction from "archive" into "dest" of the same scratch directory. A second call with
// that directory meets what the first one unpacked, which the link tests rely on. The capture must
// exist before the extraction starts, and its text is read while it is still alive.
Outcome unpack(ScratchDir const& dir, std::string const& bytes, bool compressed) {
  writeFile(dir / "archive", bytes);
  testing_transport::CoutCapture capture;
  bool ok = tarExtract(string((dir / "archive").c_str()), string((dir / "dest").c_str()), compressed,
                       TarProgress());
  return {ok, capture.text()};
}

// Names in the scratch directory other than the archive and the destination, and half files
// anywhere below the destination.
std::vector<std::string> strayNames(ScratchDir const& dir) {
  std::vector<std::string> out;
  // This level is not searched recursively: a file that escaped by one ".." lands right here. The
  // name "outside" is passed over because some tests create it themselves, so a test that does not
  // must check it separately.
  for (auto const& e : std::filesystem::directory_iterator(dir.dir())) {
    std::string n = e.path().filename();
    if (n != "archive" && n != "dest" && n != "outside")
      out.push_back(n);
  }
  if (exists(dir / "dest")) {
    for (auto const& e : std::filesystem::recursive_directory_iterator(dir / "dest")) {
      std::string n = e.path().filename();
      if (n.find(".part") != std::string::npos)
        out.push_back(e.path());
    }
  }
  return out;
}

TEST(TarSafety, NamesAndLinksNeverLeaveTheDestination) {
  struct Case {
    char const* what;
    // A function rather than ready bytes, because the path differs for each scratch directory and
    // is known only once the case runs.
    std::function<std::string(std::string const&)> archive;  // of the "outside" path
    bool ok;
    char const* logged;
  };
  using O = std::string const&;
  // Skipping a symbolic link is no failure: "l" is never created as a link, so "l/evil" ends up
  // below the destination and the archive succeeds. In the pax case the leading 16 counts the
  // whole record: three bytes for the number and space, five for "path=", seven for the name and
  // one for the newline.
  Case const cases[] = {
      {"dot-dot file", [](O) { return member("../evil", '0', "x") + endBlocks(); }, false,
       "refused unsafe name: ../evil"},
      {"absolute file", [](O outside) { return member(outside + "/evil", '0', "x") + endBlocks(); }, false,
       "refused unsafe name: /"},
      {"dot-dot inside", [](O) { return member("a/../../evil", '0', "x") + endBlocks(); }, false,
       "refused unsafe name"},
      {"dot-dot directory", [](O) { return member("a/..", '5') + endBlocks(); }, false,
       "refused unsafe name: a/.."},
      {"just dot-dot", [](O) { return member("..", '5') + endBlocks(); }, false, "refused unsafe name: .."},
      {"dot names are fine", [](O) { return member("./", '5') + member("./ok", '0', "fine") + endBlocks(); },
       true, ""},
      {"symlink then through it",
       [](O outside) { return member("l", '2', "", outside) + member("l/evil", '0', "x") + endBlocks(); },
       true, "skip link l"},
      {"hard link out", [](O) { return member("h", '1', "", "/etc/passwd") + endBlocks(); }, false,
       "refused unsafe link target: h -> /etc/passwd"},
      {"hard link up", [](O) { return member("h", '1', "", "../outside") + endBlocks(); }, false,
       "refused unsafe link target"},
      {"hard link to a file not unpacked", [](O) { return member("h", '1', "", "archive") + endBlocks(); },
       false, "hard link to a file not unpacked before"},
      {"member of an unknown type with data", [](O) { return member("z", 'Z', "data") + endBlocks(); }, false,
       "refused member of type 'Z' carrying data: z"},
      {"fifo without data", [](O) { return member("f", '6') + member("ok", '0', "x") + endBlocks(); }, true,
       "skip member of type '6': f"},
      {"long name out",
       [](O) { return member("././@LongLink", 'L', "../evil") + member("short", '0', "x") + endBlocks(); },
       false, "refused unsafe name: ../evil"},
      {"pax path out",
       [](O) { return member("pax", 'x', "16 path=../evil\n") + member("short", '0', "x") + endBlocks(); },
       false, "refused unsafe name: ../evil"},
  };
  for (auto const& c : cases) {
    ScratchDir dir;
    std::string archive = c.archive(dir / "outside");
    Outcome r = unpack(dir, archive, false);
    EXPECT_EQ(r.ok, c.ok) << c.what << "\n" << r.log;
    EXPECT_NE(r.log.find(c.logged), std::string::npos) << c.what << "\n" << r.log;
    EXPECT_EQ(strayNames(dir), std::vector<std::string>{}) << c.what;
    // None of these archives has a reason to create this path, and strayNames ignores it, so only
    // this line would notice a write through the link or by the absolute name.
    EXPECT_FALSE(exists(dir / "outside")) << c.what;
    EXPECT_FALSE(exists(dir / "evil")) << c.what;
  }
}

TEST(TarSafety, LinksAlreadyInTheDestinationAreNotFollowed) {
  ScratchDir dir;
  writeFile(dir / "outside/file", "precious");
  std::filesystem::create_directories(dir / "dest");
  // Both links are made before any unpacking, one to a directory and one to a file. The three
  // extractions share them, and their order matters: "pre" must still be a link for the first and
  // is replaced by the last.
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "dest/pre").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside/file").c_str(), (dir / "dest/f").c_str()), 0);

  // A member below the link is refused.
  Outcome r = unpack(dir, member("pre/evil", '0', "x") + endBlocks(), false);
  EXPECT_FALSE(r.ok);
  // The logged path is that of the link inside the destination, not that of the member.
  EXPECT_NE(r.log.find("refused path through a link: " + (dir / "dest/pre")), std::string::npos) << r.log;
  EXPECT_FALSE(exists(dir / "outside/evil"));

  // A file member replaces a link of its name; what the link pointed to stays.
  r = unpack(dir, member("f", '0', "new") + endBlocks(), false);
  EXPECT_TRUE(r.ok) << r.log;
  // Opening the existing name for writing would have followed the link and changed this file.
  EXPECT_EQ(readFile(dir / "outside/file"), "precious");
  EXPECT_EQ(readFile(dir / "dest/f"), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "dest/f"));

  // A directory member replaces a link of its name without touching its target.
  r = unpack(dir, member("pre/", '5') + endBlocks(), false);
  EXPECT_TRUE(r.ok) << r.log;
  // symlink_status looks at the name itself. A plain status would follow a link left in place and
  // report its target directory, so the check would pass wrongly.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(dir / "dest/pre")));
  EXPECT_EQ(readFile(dir / "outside/file"), "precious");
}

TEST(TarSafety, MalformedArchives) {
  // The member is 2560 bytes long: 512 of header, 2000 of data and 48 of padding. The cuts below
  // fall at 100 in the header, after 1000 bytes of data, and after 10 bytes of padding.
  std::string file = member("dir/file", '0', patternBytes(2000));
  struct Case {
    char const* what;
    std::string archive;
    char const* logged;
  };
  // A complete member does not make an archive good: it still fails without end blocks, or when a
  // block that is not a header follows them.
  Case const cases[] = {
      {"empty", "", "archive ends without its end blocks"},
      {"no end blocks", member("a", '0', "abc"), "archive ends without its end blocks"},
      {"partial header", file.substr(0, 100), "cannot read full tar_header: 100"},
      {"cut in the data", file.substr(0, 512 + 1000), "read failed: archive ends early"},
      {"cut in the padding", file.substr(0, 512 + 2010), "read failed: archive ends early"},
      {"bad checksum",
       [] {
         std::string a = member("a", '0', "abc") + endBlocks();
         // This is the first of the six octal digits. A 7 there means at least 229376, more than
         // any 512 bytes can add up to, so the sum is sure to be wrong.
         a[148] = '7';
         return a;
       }(),
       "bad header csum"},
      {"size not a number",
       member("a", '0', "", "", [](unsigned char* b) { memcpy(b + 124, "zzzzzzzzzzz", 11); }) + endBlocks(),
       "bad size field"},
      {"negative base-256 size",
       member("a", '0', "", "", [](unsigned char* b) { b[124] = 0xFF; }) + endBlocks(), "bad size field"},
      {"huge base-256 size without data",
       member("a", '0', "", "",
              [](unsigned char* b) {
                memset(b + 124, 0, 12);
                // The high bit of the first byte marks a base-256 number. With 0x7F in the fifth
                // of twelve bytes the size is 0x7F00000000000000, which still fits a signed 64-bit
                // integer. It passes as a size, and the failure comes from the missing data.
                b[124] = 0x80;
                b[128] = 0x7F;
              }) +
           endBlocks(),
       "read failed"},
      {"bad pax record", member("p", 'x', "99 path=a\n") + endBlocks(), "bad pax header"},
      {"long name too long", member("././@LongLink", 'L', std::string(5000, 'a')) + endBlocks(),
       "long name too long"},
      {"garbage after the end", member("a", '0', "abc") + endBlocks() + std::string(512, 'g'),
       "bad header csum"},
  };
  for (auto const& c : cases) {
    ScratchDir dir;
    Outcome r = unpack(dir, c.archive, false);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.log.find(c.logged), std::string::npos) << c.what << "\n" << r.log;
    // This also covers the cut in the padding, where all 2000 data bytes were present: the file
    // must not appear under its name even then.
    EXPECT_FALSE(exists(dir / "dest/dir/file")) << c.what;
    EXPECT_EQ(strayNames(dir), std::vector<std::string>{}) << c.what;
  }
}

TEST(TarSafety, DamagedCompressedArchives) {
  std::string plain = member("dir/file", '0', patternBytes(20000)) + endBlocks();
  std::string gz = gzipped(plain);
  // The cases cut and flip at fractions of the size. A minimum length keeps those places behind
  // the ten-byte gzip header and ahead of the eight-byte trailer.
  ASSERT_GT(gz.size(), 100u);
  auto flipped = [&](size_t at) {
    std::string g = gz;
    // The mask is not zero, so the byte changes whatever its value was.
    g[at] ^= 0x55;
    return g;
  };
  struct Case {
    char const* what;
    std::string archive;
    bool fileMayExist;  // the damage lies behind the member's data
  };
  // The trailer holds four bytes of CRC and then four of length. Six bytes from the end is
  // therefore inside the CRC, and two from the end inside the length.
  Case const cases[] = {
      {"fewer than ten bytes", gz.substr(0, 9), false},
      {"cut in the deflate data", gz.substr(0, gz.size() / 2), false},
      {"cut before the trailer", gz.substr(0, gz.size() - 8), true},
      {"cut in the trailer", gz.substr(0, gz.size() - 3), true},
      {"damaged deflate data", flipped(gz.size() / 3), true},
      {"wrong CRC", flipped(gz.size() - 6), true},
      {"wrong length", flipped(gz.size() - 2), true},
      {"not gzip at all", plain, false},
  };
  for (auto const& c : cases) {
    ScratchDir dir;
    Outcome r = unpack(dir, c.archive, true);
    EXPECT_FALSE(r.ok) << c.what << "\n" << r.log;
    // With the flag set the file may be there or not, and neither is checked. The result must be a
    // failure in both cases.
    if (!c.fileMayExist) {
      EXPECT_FALSE(exists(dir / "dest/dir/file")) << c.what;
    }
    EXPECT_EQ(strayNames(dir), std::vector<std::string>{}) << c.what;
  }
  ScratchDir dir;
  // The undamaged archive must unpack, which shows that the failures above come from the damage
  // and not from how the archive was built.
  Outcome whole = unpack(dir, gz, true);
  EXPECT_TRUE(whole.ok) << whole.log;
  EXPECT_EQ(readFile(dir / "dest/dir/file"), patternBytes(20000));
  Outcome tiny = unpack(dir, gz.substr(0, 9), true);
  EXPECT_NE(tiny.log.find("cannot read gzip header"), std::string::npos);
}

TEST(TarSafety, ADirectoryMemberReplacesAFileOfItsName) {
  ScratchDir dir;
  writeFile(dir / "dest/d", "in the way");
  // The second member proves the replacement: "d/x" can only be written once "d" is a real
  // directory.
  Outcome r = unpack(dir, member("d/", '5') + member("d/x", '0', "x") + endBlocks(), false);
  EXPECT_TRUE(r.ok) << r.log;
  EXPECT_EQ(readFile(dir / "dest/d/x"), "x");
}

}  // namespace
