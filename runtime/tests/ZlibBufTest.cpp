// Compressed streams: files written here are read by Python's zlib and gzip modules and by the
// gzip command, and theirs are read here; truncated and corrupt inputs end in a clear error.
#include "runtime/FileStream.h"
#include "runtime/StringBuf.h"
#include "runtime/ZlibBuf.h"

#include <gtest/gtest.h>

#include "runtime/tests/TempFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compressible but not trivial: words from a small vocabulary with random numbers among them.
std::string sampleText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static char const* const words[] = {"device", "network", "probe", "link", "status", "up", "down", "\n"};
  std::string s;
  while (s.size() < size) {
    s += words[random() % 8];
    s += ' ';
    if (random() % 4 == 0)
      s += std::to_string(random());
  }
  s.resize(size);
  return s;
}

int run(std::string const& command) {
  return std::system(command.c_str());
}

string toString(std::string const& s) {
  return string(s.data(), static_cast<unsigned>(s.size()));
}

struct ReadResult {
  std::string bytes;
  unsigned state;
  bool finished;
};

// Everything an inflate stream yields from the compressed bytes, and the state it ends in.
// Chunks of 4096 bytes or more are inflated straight into the reader's memory, smaller ones go
// through the window.
ReadResult inflateAll(std::string const& compressed, inflatebuf::Format format, unsigned chunkSize = 1000) {
  istringstream source(toString(compressed));
  inflate_istream in(source, format);
  ReadResult r;
  std::vector<char> chunk(chunkSize);
  for (;;) {
    in.read(chunk.data(), chunkSize);
    r.bytes.append(chunk.data(), in.gcount());
    if (!in.good())
      break;
  }
  r.state = in.rdstate();
  r.finished = in.inflater()->finished();
  return r;
}

std::string deflateAll(std::string const& data, bool gzip) {
  ostringstream target;
  {
    deflate_ostream out(target, gzip);
    out.write(data.data(), static_cast<unsigned>(data.size()));
    EXPECT_TRUE(out.good());
  }
  string s = target.str();
  return std::string(s.data(), s.size());
}

}  // namespace

TEST(ZlibBuf, WrittenHereIsReadByPythonAndGzip) {
  TempDir dir("zlib");
  std::string data = sampleText(300000, 1);
  writeFile(dir.file("data"), data);
  {
    ofstream file(dir.file("a.gz").c_str(), ios::binary);
    ASSERT_TRUE(file.good());
    deflate_ostream out(file, true);
    out.write(data.data(), static_cast<unsigned>(data.size()));
    EXPECT_TRUE(out.finish());
    EXPECT_TRUE(file.good());
  }
  std::string z = deflateAll(data, false);
  // Without the gzip flag: stored blocks, so a little larger than the input.
  EXPECT_GT(z.size(), data.size());
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);
  writeFile(dir.file("a.z"), z);

  EXPECT_EQ(run("gzip -dc '" + dir.file("a.gz") + "' | cmp -s - '" + dir.file("data") + "'"), 0);
  EXPECT_EQ(run("python3 -c 'import gzip,zlib,sys; d=open(sys.argv[1],\"rb\").read(); "
                "sys.exit(0 if gzip.open(sys.argv[2]).read()==d and "
                "zlib.decompress(open(sys.argv[3],\"rb\").read())==d else 1)' '" +
                dir.file("data") + "' '" + dir.file("a.gz") + "' '" + dir.file("a.z") + "'"),
            0);
}

TEST(ZlibBuf, SmallGzipMemberIsComplete) {
  std::string gz = deflateAll("abc", true);
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
  // Trailer: CRC-32 and length, little-endian.
  uLong crc = crc32(0, reinterpret_cast<Bytef const*>("abc"), 3);
  unsigned char const* t = reinterpret_cast<unsigned char const*>(gz.data() + gz.size() - 8);
  EXPECT_EQ(t[0] | t[1] << 8 | t[2] << 16 | static_cast<uLong>(t[3]) << 24, crc);
  EXPECT_EQ(t[4] | t[5] << 8 | t[6] << 16 | t[7] << 24, 3);
}

TEST(ZlibBuf, ReadsWhatPythonAndGzipWrite) {
  TempDir dir("zlib");
  std::string data = sampleText(200000, 3);
  writeFile(dir.file("in"), data);
  // One Python run writes the three forms it offers; the gzip command writes its own.
  ASSERT_EQ(run("python3 -c 'import gzip,zlib,sys; d=open(sys.argv[1],\"rb\").read(); "
                "open(sys.argv[1]+\".zlib\",\"wb\").write(zlib.compress(d, 9)); "
                "c=zlib.compressobj(6, zlib.DEFLATED, -15); "
                "open(sys.argv[1]+\".raw\",\"wb\").write(c.compress(d)+c.flush()); "
                "open(sys.argv[1]+\".gz\",\"wb\").write(gzip.compress(d))' '" +
                dir.file("in") + "'"),
            0);
  ASSERT_EQ(run("gzip -c -n '" + dir.file("in") + "' > '" + dir.file("in.cmd.gz") + "'"), 0);
  struct Source {
    char const* name;
    char const* file;
    inflatebuf::Format format;
  } const sources[] = {
      {"python zlib", "in.zlib", inflatebuf::Format::zlib},
      {"python raw", "in.raw", inflatebuf::Format::raw},
      {"python gzip", "in.gz", inflatebuf::Format::gzip},
      {"gzip command", "in.cmd.gz", inflatebuf::Format::gzip},
  };
  for (Source const& s : sources) {
    std::string compressed = readFile(dir.file(s.file));
    for (unsigned chunk : {1000u, 4096u, 100000u}) {
      ReadResult r = inflateAll(compressed, s.format, chunk);
      EXPECT_EQ(r.bytes, data) << s.name << " chunk " << chunk;
      EXPECT_EQ(r.state, ios::eofbit | ios::failbit) << s.name;
      EXPECT_TRUE(r.finished) << s.name;
    }

    // Through a file stream as well.
    ifstream file(dir.file(s.file).c_str(), ios::binary);
    inflate_istream in(file, s.format);
    string line;
    std::string joined;
    while (in.getline(line).good())
      joined.append(line.data(), line.size()).push_back('\n');
    joined.append(line.data(), line.size());
    EXPECT_EQ(joined, data) << s.name;
    EXPECT_FALSE(in.bad()) << s.name;
  }
}

TEST(ZlibBuf, ConcatenatedGzipMembersReadAsOne) {
  std::string a = sampleText(5000, 4), b = sampleText(7000, 5);
  ReadResult r = inflateAll(deflateAll(a, true) + deflateAll(b, true), inflatebuf::Format::gzip);
  EXPECT_EQ(r.bytes, a + b);
  EXPECT_FALSE(r.state & ios::badbit);
}

TEST(ZlibBuf, RawDataWithZlibFormatFailsAtOnce) {
  std::string data = sampleText(1000, 6);
  // Raw deflate: the gzip member without its 10-byte header and 8-byte trailer.
  std::string gz = deflateAll(data, true);
  std::string raw = gz.substr(10, gz.size() - 18);
  ReadResult ok = inflateAll(raw, inflatebuf::Format::raw);
  EXPECT_EQ(ok.bytes, data);
  EXPECT_EQ(ok.state, ios::eofbit | ios::failbit);

  ReadResult wrong = inflateAll(raw, inflatebuf::Format::zlib);
  EXPECT_EQ(wrong.bytes, "");
  EXPECT_EQ(wrong.state, ios::eofbit | ios::failbit | ios::badbit);
  istringstream source(toString(raw));
  inflate_istream in(source, false);
  EXPECT_EQ(in.get(), -1);
  ASSERT_NE(in.inflater()->error(), nullptr);
  EXPECT_NE(std::string(in.inflater()->error()).find("corrupt"), std::string::npos);
}

TEST(ZlibBuf, CorruptAndTruncatedInputsEndWithAnError) {
  std::string data = sampleText(50000, 7);
  std::string gz = deflateAll(data, true);
  std::string z;
  {
    // A compressed zlib stream (ours writes stored blocks), made by zlib directly.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<Bytef> out(size);
    ASSERT_EQ(compress(out.data(), &size, reinterpret_cast<Bytef const*>(data.data()),
                       static_cast<uLong>(data.size())),
              Z_OK);
    z.assign(reinterpret_cast<char*>(out.data()), size);
  }
  auto flip = [](std::string s, size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x55);
    return s;
  };
  struct Case {
    char const* name;
    std::string input;
    inflatebuf::Format format;
  } const cases[] = {
      {"empty gzip", "", inflatebuf::Format::gzip},
      {"empty zlib", "", inflatebuf::Format::zlib},
      {"gzip header only", gz.substr(0, 10), inflatebuf::Format::gzip},
      {"gzip cut in the data", gz.substr(0, gz.size() / 2), inflatebuf::Format::gzip},
      {"gzip without trailer", gz.substr(0, gz.size() - 8), inflatebuf::Format::gzip},
      {"gzip cut in the trailer", gz.substr(0, gz.size() - 3), inflatebuf::Format::gzip},
      {"gzip wrong CRC", flip(gz, gz.size() - 6), inflatebuf::Format::gzip},
      {"gzip wrong size", flip(gz, gz.size() - 2), inflatebuf::Format::gzip},
      {"gzip bad magic", flip(gz, 1), inflatebuf::Format::gzip},
      {"gzip bad method", flip(gz, 2), inflatebuf::Format::gzip},
      {"gzip damaged data", flip(gz, gz.size() / 3), inflatebuf::Format::gzip},
      {"zlib cut", z.substr(0, z.size() / 2), inflatebuf::Format::zlib},
      {"zlib without checksum", z.substr(0, z.size() - 4), inflatebuf::Format::zlib},
      {"zlib wrong checksum", flip(z, z.size() - 1), inflatebuf::Format::zlib},
      {"zlib bad header", flip(z, 0), inflatebuf::Format::zlib},
      {"zlib damaged data", flip(z, z.size() / 2), inflatebuf::Format::zlib},
      {"raw cut", gz.substr(10, gz.size() / 2), inflatebuf::Format::raw},
      {"garbage", std::string(5000, '\xff'), inflatebuf::Format::raw},
      {"zeros", std::string(5000, '\0'), inflatebuf::Format::zlib},
  };
  for (Case const& c : cases) {
    for (unsigned chunk : {1000u, 65536u}) {
      ReadResult r = inflateAll(c.input, c.format, chunk);
      EXPECT_EQ(r.state, ios::eofbit | ios::failbit | ios::badbit) << c.name;
      EXPECT_FALSE(r.finished) << c.name;
      // What came out before the damage is a prefix of the data (a damaged byte may only be
      // noticed later, through the checksum, so the prefix rule holds for truncation only).
      if (std::string(c.name).find("cut") != std::string::npos ||
          std::string(c.name).find("without") != std::string::npos) {
        EXPECT_EQ(r.bytes, data.substr(0, r.bytes.size())) << c.name;
      }
    }
  }
}

TEST(ZlibBuf, FinishRunsOnceAndLaterWritesFail) {
  ostringstream target;
  deflatebuf buf(target.rdbuf(), true);
  ostream out(&buf);
  out << "abc";
  EXPECT_TRUE(buf.finish());
  string first = target.str();
  EXPECT_TRUE(buf.finish());
  EXPECT_EQ(target.str(), first);
  out << "more";
  out.flush();
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(buf.sputc('x'), -1);
  EXPECT_EQ(target.str(), first);
  // The destructor does not finish again.
}

namespace {

// A target that takes a fixed number of bytes, then refuses.
class ShortTarget : public streambuf {
 public:
  explicit ShortTarget(unsigned room) : room_(room) {}
  unsigned xsputn(char const*, unsigned n) override {
    unsigned take = n < room_ ? n : room_;
    room_ -= take;
    return take;
  }

 private:
  unsigned room_;
};

}  // namespace

TEST(ZlibBuf, FailingTargetTurnsStreamBad) {
  std::string data = sampleText(100000, 8);
  ShortTarget target(100);
  deflatebuf buf(&target, false);
  ostream out(&buf);
  out.write(data.data(), static_cast<unsigned>(data.size()));
  EXPECT_TRUE(out.bad());
  EXPECT_FALSE(buf.finish());
}

TEST(ZlibBuf, SeekingSkipsForwardOnly) {
  std::string data = sampleText(20000, 9);
  istringstream source(toString(deflateAll(data, true)));
  inflate_istream in(source, inflatebuf::Format::gzip);
  char buf[16];
  in.read(buf, 10);
  EXPECT_EQ(in.tellg(), 10);
  in.seekg(5000);
  EXPECT_EQ(in.tellg(), 5000);
  in.read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), data.substr(5000, 4));
  in.seekg(100, ios::cur);
  EXPECT_EQ(in.get(), static_cast<unsigned char>(data[5104]));
  in.seekg(0);
  EXPECT_EQ(in.rdstate(), ios::failbit);
  in.clear();
  in.seekg(0, ios::end);
  EXPECT_EQ(in.rdstate(), ios::failbit);
  in.clear();
  in.seekg(30000);
  EXPECT_TRUE(in.fail());
}

TEST(ZlibBuf, PutbackAcrossWindows) {
  std::string data = sampleText(10000, 10);
  istringstream source(toString(deflateAll(data, true)));
  inflate_istream in(source, inflatebuf::Format::gzip);
  std::vector<char> first(5000);
  // A direct read into the caller's memory, then a small one through the window.
  in.read(first.data(), 5000);
  EXPECT_EQ(std::string(first.data(), 5000), data.substr(0, 5000));
  in.unget();
  EXPECT_EQ(in.get(), static_cast<unsigned char>(data[4999]));
  in.read(first.data(), 4096);
  EXPECT_EQ(std::string(first.data(), 4096), data.substr(5000, 4096));
  // 9096 bytes read; the next byte comes from a new window, and the last byte delivered before
  // it can still be put back.
  EXPECT_EQ(in.get(), static_cast<unsigned char>(data[9096]));
  in.unget();
  in.unget();
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.get(), static_cast<unsigned char>(data[9095]));
  EXPECT_EQ(in.get(), static_cast<unsigned char>(data[9096]));
}
