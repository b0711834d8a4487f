// File streams and their buffers: opening modes, text-mode line ends, buffered and direct reads
// and writes, seeking, closing and moving.
#include "runtime/FileStream.h"

#include <gtest/gtest.h>

#include "runtime/tests/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string numbered(size_t size) {
  std::string s;
  for (size_t i = 0; i < size; ++i)
    s += static_cast<char>('A' + i % 23);
  return s;
}

// Exposes the get area of an ifilebuf.
class ProbeBuf : public ifilebuf {
 public:
  using ifilebuf::ifilebuf;
  long buffered() const { return egptr() - gptr(); }
  bool canStepBack() const { return eback() < gptr(); }
};

}  // namespace

TEST(FileStream, MissingFileLeavesStreamBad) {
  TempDir dir;
  ifstream in(dir.file("missing").c_str(), ios::binary);
  EXPECT_EQ(in.rdstate(), ios::badbit);
  EXPECT_FALSE(in.is_open());
  char c = 'x';
  in.get(c);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(in.rdbuf(), nullptr);

  ofstream out((dir.file("no-such-dir") + "/file").c_str(), ios::binary);
  EXPECT_EQ(out.rdstate(), ios::badbit);
  out << "ignored";
}

TEST(FileStream, AppendOrTruncate) {
  TempDir dir;
  std::string path = dir.file("f");
  writeFile(path, "existing\n");
  {
    ofstream out(path.c_str(), ios::binary | ios::app);
    out << "more " << 42 << endl;
  }
  EXPECT_EQ(readFile(path), "existing\nmore 42\n");
  {
    ofstream out(string(path.c_str()), ios::binary);
    out << "new";
  }
  EXPECT_EQ(readFile(path), "new");
}

TEST(FileStream, TextModeWritesAndReadsCrLf) {
  TempDir dir;
  std::string path = dir.file("t");
  {
    ofstream out(path.c_str(), 0);
    out << "one\ntwo\n";
    std::string longLine(300, 'x');
    out << longLine.c_str() << '\n';
    out.write("a\nb\n", 4);
  }
  std::string expected = "one\r\ntwo\r\n" + std::string(300, 'x') + "\r\na\r\nb\r\n";
  EXPECT_EQ(readFile(path), expected);

  // A CR LF pair split over two reads of the buffer, and a lone CR, which stays.
  std::string raw = std::string(239, 'y') + "\r\nlone\rcr\r\n";
  writeFile(path, raw);
  ifstream in(path.c_str(), 0);
  string line;
  in.getline(line);
  EXPECT_EQ(line.size(), 239u);
  in.getline(line);
  EXPECT_EQ(line, "lone\rcr");
  in.getline(line);
  EXPECT_TRUE(in.eof());

  ifstream binary(path.c_str(), ios::binary);
  binary.getline(line);
  EXPECT_EQ(line.size(), 240u);

  setFileTextMode(false);
  ifstream plain(path.c_str(), 0);
  plain.getline(line);
  EXPECT_EQ(line.size(), 240u);
  setFileTextMode(true);
}

// tellg in text mode: the offset in the file of the next byte, with each CR LF read as one line
// feed counted as two bytes; telling moves nothing, so the next byte read is the one expected.
TEST(FileStream, TellInTextModeCountsFileBytesAndMovesNothing) {
  struct Case {
    char const* name;
    std::string file;
    unsigned taken;  // bytes taken one at a time before telling
    long long told;
    int next;
  };
  std::string ys(239, 'y');
  Case const cases[] = {
      {"after a pair", "ab\r\ncd\r\nef", 3, 4, 'c'},
      {"before a pair", "ab\r\ncd", 2, 2, '\n'},
      {"after two pairs", "ab\r\ncd\r\nef", 6, 8, 'e'},
      {"a lone CR counts once", "a\rb\r\nc", 2, 2, 'b'},
      {"before a pair after a lone CR", "a\rb\r\nc", 3, 3, '\n'},
      {"pair split by the end of the area", ys + "\r\nz", 240, 241, 'z'},
      {"CR at the end of the area, no pair", ys + "\rz", 239, 239, '\r'},
      {"at the end", "a\r\n", 2, 3, -1},
  };
  TempDir dir;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file("t");
    writeFile(path, c.file);
    ifstream in(path.c_str(), 0);
    for (unsigned i = 0; i < c.taken; ++i)
      in.get();
    EXPECT_EQ(in.tellg(), c.told);
    EXPECT_EQ(in.tellg(), c.told);
    EXPECT_EQ(in.get(), c.next);
    // A seek back to a told position reads the same byte again.
    if (c.next >= 0) {
      in.seekg(c.told);
      EXPECT_EQ(in.get(), c.next);
    }
  }
  // After a large read around the area, and after stepping back over the last byte of a pair.
  std::string path = dir.file("big");
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += "line\r\n";
  writeFile(path, text);
  ifstream in(path.c_str(), 0);
  char buffer[300];
  in.read(buffer, 300);
  EXPECT_EQ(in.tellg(), 360);
  in.unget();
  EXPECT_EQ(in.tellg(), 358);
  EXPECT_EQ(in.get(), '\n');
}

TEST(FileStream, LargeReadTakesBufferedBytesThenReadsDirectly) {
  TempDir dir;
  std::string data = numbered(1000);
  writeFile(dir.file("d"), data);
  int fd = open(dir.file("d").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ProbeBuf buf(fd);
  std::vector<char> out(400);
  // The first small read fills the 240-byte area.
  EXPECT_EQ(buf.sgetn(out.data(), 100), 100u);
  EXPECT_EQ(buf.sgetn(out.data(), 100), 100u);
  EXPECT_EQ(buf.sgetn(out.data(), 30), 30u);
  EXPECT_EQ(buf.buffered(), 10);
  EXPECT_EQ(buf.sgetn(out.data(), 200), 200u);
  EXPECT_EQ(std::string(out.data(), 200), data.substr(230, 200));
  EXPECT_EQ(buf.buffered(), 0);
  // The last byte delivered can be stepped back over.
  EXPECT_TRUE(buf.canStepBack());
  EXPECT_EQ(buf.sungetc(), static_cast<unsigned char>(data[429]));
  EXPECT_EQ(buf.sbumpc(), static_cast<unsigned char>(data[429]));
  EXPECT_EQ(buf.sbumpc(), static_cast<unsigned char>(data[430]));
  // Past the end: what is left, then nothing.
  EXPECT_EQ(buf.sgetn(out.data(), 400), 400u);
  EXPECT_EQ(buf.sgetn(out.data(), 400), 169u);
  EXPECT_EQ(buf.sgetc(), -1);
  EXPECT_EQ(buf.error(), nullptr);
  close(fd);
}

TEST(FileStream, SeekAndTell) {
  TempDir dir;
  std::string data = numbered(1000);
  writeFile(dir.file("d"), data);
  ifstream in(dir.file("d").c_str(), ios::binary);
  char c;
  in.get(c);
  in.get(c);
  // Two bytes taken although 240 were read from the file.
  EXPECT_EQ(in.tellg(), 2);
  in.seekg(500);
  EXPECT_EQ(in.get(), static_cast<unsigned char>(data[500]));
  in.seekg(-1, ios::end);
  EXPECT_EQ(in.get(), static_cast<unsigned char>(data[999]));
  in.seekg(-10, ios::beg);
  EXPECT_EQ(in.rdstate(), ios::failbit);

  std::string path = dir.file("w");
  {
    ofstream out(path.c_str(), ios::binary);
    out << "0123456789";
    EXPECT_EQ(out.tellp(), 10);
    out.seekp(2);
    out << "ab";
    out.seekp(-1, ios::end);
    out << 'Z';
  }
  EXPECT_EQ(readFile(path), "01ab45678Z");
}

TEST(FileStream, LargeAndSmallWritesKeepTheirOrder) {
  TempDir dir;
  std::string path = dir.file("w");
  std::string expected;
  {
    ofstream out(path.c_str(), ios::binary);
    for (int i = 0; i < 200; ++i) {
      std::string piece = numbered(static_cast<size_t>(i * 7 % 400));
      out.write(piece.data(), static_cast<unsigned>(piece.size()));
      out << i;
      expected += piece + std::to_string(i);
    }
    EXPECT_TRUE(out.good());
  }
  EXPECT_EQ(readFile(path), expected);
}

TEST(FileStream, CloseAndMove) {
  TempDir dir;
  std::string path = dir.file("m");
  ofstream first(path.c_str(), ios::binary);
  first << "kept";
  ofstream second(static_cast<ofstream&&>(first));
  EXPECT_EQ(first.fd(), -1);
  EXPECT_EQ(first.rdstate(), ios::badbit);
  EXPECT_TRUE(second.is_open());
  second << " too";
  second.close();
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(readFile(path), "kept too");
  // After close, writes cannot reach whatever file reuses the descriptor number.
  int other = open(dir.file("other").c_str(), O_WRONLY | O_CREAT, 0600);
  second << std::string(300, 'x').c_str() << endl;
  EXPECT_TRUE(second.bad());
  close(other);
  EXPECT_EQ(readFile(dir.file("other")), "");

  ifstream in(path.c_str(), ios::binary);
  ifstream moved(static_cast<ifstream&&>(in));
  string word;
  moved >> word;
  EXPECT_EQ(word, "kept");
  EXPECT_EQ(in.rdstate(), ios::badbit);
}

TEST(FileStream, ReadErrorMakesStreamBad) {
  TempDir dir;
  // Reading a directory fails with an error rather than ending.
  int fd = open(dir.file("").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ifilebuf buf(fd);
  istream in(&buf);
  EXPECT_EQ(in.get(), -1);
  EXPECT_EQ(in.rdstate(), ios::badbit | ios::eofbit | ios::failbit);
  EXPECT_NE(buf.error(), nullptr);
  close(fd);
}
