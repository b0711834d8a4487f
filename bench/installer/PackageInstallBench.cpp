// Installing a signed 64 MiB package (64 files of 1 MiB) into a scratch directory ($TMPDIR, else
// /tmp) with the package manager, side by side with the plain work it cannot avoid: inflating
// the same files part with zlib and writing the files. Goal: the install within 1.5x of that.
#include "installer/fileset/FileSet.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageManager.h"
#include "installer/package/PackageReader.h"
#include "installer/package/PackageSigner.h"
#include "runtime/ByteOrder.h"
#include "runtime/StringBuf.h"
#include "runtime/tests/TempDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The fixture builds the file records, compresses them, wraps them in a package and signs it, once
// for both benchmarks. BM_InstallPackage sends the package through PackageReader and
// PackageManager, while BM_InflateAndWritePlainly inflates the compressed records and walks them
// itself. Both change into the scratch directory first, because they write to relative paths, and
// both clear it with the timer paused so that each round starts without the files of the last.
constexpr unsigned fileCount = 64;
constexpr unsigned fileBytes = 1u << 20;

// The published test key pair of the package tests; never a product key.
const char* const testPrivateHex = "8e7c9160fd0ed028a6dfd32336ec6b5cf42ed179ded47068815dfc22fb988c04";
const char* const testPublicHex = "a72c630c3c1f1644a3f087b7e81f07d83781f9f4bbca426abf7bda8fa735cf2f";

// Reads two hex digits per byte, so "1f" becomes 31; text must hold 64 digits.
void unhex(const char* text, uint8_t out[32]) {
  for (int i = 0; i < 32; ++i) {
    unsigned v = 0;
    sscanf(text + 2 * i, "%2x", &v);
    out[i] = uint8_t(v);
  }
}

// Puts a 6-byte little-endian head before the data: 2 bytes of type, then 4 of length. Type 1 with
// 32 bytes of data starts 01 00 20 00 00 00 and takes 38 bytes.
std::string part(uint16_t type, const std::string& data) {
  uint8_t head[6];
  storeLe16(head, type);
  storeLe32(head + 2, uint32_t(data.size()));
  return std::string(reinterpret_cast<char*>(head), 6) + data;
}

// The raw (inflated) records and the signed package around their compressed form.
struct Fixture {
  std::string raw;
  std::string compressed;
  std::string package;
  std::string directory;
};

const Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    uint32_t state = 12345;
    for (unsigned i = 0; i < fileCount; ++i) {
      char name[32];
      snprintf(name, sizeof name, "/data/file%02u", i);
      // A record is this 30-byte head, the name, then the contents. The mode sits at 0, the file
      // size at 24 and the name length at 28; the plain benchmark reads the last two back from the
      // same offsets. With a 12-character name, a record takes 30 + 12 + 1,048,576 = 1,048,618
      // bytes.
      uint8_t head[30] = {};
      storeLe16(head, 0100644);
      storeLe32(head + 24, fileBytes);
      storeLe16(head + 28, uint16_t(strlen(name)));
      made.raw.append(reinterpret_cast<char*>(head), 30);
      made.raw += name;
      std::string data(fileBytes, '\0');
      // Text-like bytes: compressible about as well as programs and libraries are.
      for (unsigned j = 0; j < fileBytes; ++j) {
        state = state * 1103515245u + 12345u;
        // Four bits of the generator's state pick one of the 16 letters from a to p.
        data[j] = char('a' + (state >> 16) % 16);
      }
      made.raw += data;
    }
    // size goes in as the worst-case capacity and comes back as the length used, so the buffer is
    // cut to it afterwards.
    uLongf size = compressBound(uLong(made.raw.size()));
    made.compressed.resize(size);
    compress2(reinterpret_cast<Bytef*>(made.compressed.data()), &size,
              reinterpret_cast<const Bytef*>(made.raw.data()), uLong(made.raw.size()), 6);
    made.compressed.resize(size);
    uint8_t header[32] = {};
    memcpy(header, "bigpackage", 10);
    storeLe32(header + 16, 0x01000000 | 'f' << 8);
    storeLe32(header + 20, 1);
    // The header part goes first, since the install reads it before the files part.
    std::string body = part(1, std::string(reinterpret_cast<char*>(header), 32)) + part(4, made.compressed);
    uint8_t fileHeader[8];
    storeLe32(fileHeader, 0xBAD0F11E);
    // Counts the body alone, without these 8 bytes.
    storeLe32(fileHeader + 4, uint32_t(body.size()));
    std::string unsignedImage = std::string(reinterpret_cast<char*>(fileHeader), 8) + body;
    string image(unsignedImage.data(), unsigned(unsignedImage.size()));
    uint8_t key[32];
    unhex(testPrivateHex, key);
    // If signing fails, package stays empty, and BM_InstallPackage skips on that.
    if (signPackageImage(image, key))
      made.package.assign(image.data(), image.size());
    // Removed with what the last round installed at the program's end.
    static TempDir scratch("pkg-bench");
    made.directory = scratch.path();
    return made;
  }();
  return f;
}

void clearDirectory(const std::string& directory) {
  const std::string command = "rm -rf '" + directory + "'/data '" + directory + "'/flash";
  if (system(command.c_str()) != 0) {
  }
}

void BM_InstallPackage(benchmark::State& state) {
  const Fixture& f = fixture();
  if (f.package.empty() || f.directory.empty() || chdir(f.directory.c_str()) != 0) {
    state.SkipWithError("no package or scratch directory");
    return;
  }
  uint8_t key[32];
  unhex(testPublicHex, key);
  for (auto _ : state) {
    ostringstream messages;
    PackageManager manager(messages);
    manager.setVerificationKey(key);
    manager.setQuiet(true);
    istringstream in(string(f.package.data(), unsigned(f.package.size())));
    PackageReader reader(in, true);
    // The key is set and the reader prepared before nextPart() reads anything; nextPart() then
    // moves to the first part, which readPackageHeader needs.
    manager.prepareReader(reader);
    reader.setWantedTypes({1, 4, 9});
    reader.nextPart();
    InstalledPackage package;
    FileSet set;
    set.fallbackDirectory = ".";
    if (!readPackageHeader(package, reader) || !manager.installPackage(package, set, reader, true)) {
      state.SkipWithError("install failed");
      return;
    }
    // Inside the timed span, so applying the file set counts as part of the install.
    applyFileSet(set, nullptr, false);
    state.PauseTiming();
    clearDirectory(f.directory);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * fileCount * fileBytes);
}
BENCHMARK(BM_InstallPackage)->Unit(benchmark::kMillisecond);

// The floor: inflate the same part and write each file where it belongs, nothing else.
void BM_InflateAndWritePlainly(benchmark::State& state) {
  const Fixture& f = fixture();
  if (f.directory.empty() || chdir(f.directory.c_str()) != 0) {
    state.SkipWithError("no scratch directory");
    return;
  }
  for (auto _ : state) {
    std::string raw(f.raw.size(), '\0');
    uLongf size = uLongf(raw.size());
    // uncompress needs the output size beforehand; the fixture's raw length supplies it.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                   reinterpret_cast<const Bytef*>(f.compressed.data()), uLong(f.compressed.size())) != Z_OK) {
      state.SkipWithError("inflate failed");
      return;
    }
    // Needed each round because clearDirectory removes it, and open does not create directories.
    mkdir("data", 0755);
    // Goes on while a whole head still fits. at moves from 0 to 1,048,618 and ends at 67,111,552,
    // the length of all 64 records.
    for (size_t at = 0; at + 30 <= raw.size();) {
      const uint32_t length = loadLe32(reinterpret_cast<const uint8_t*>(raw.data()) + at + 24);
      const uint16_t nameLength = loadLe16(reinterpret_cast<const uint8_t*>(raw.data()) + at + 28);
      std::string name = ".";
      // Names begin with a slash, so the leading dot turns /data/file00 into ./data/file00 under
      // the scratch directory.
      name.append(raw, at + 30, nameLength);
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || write(fd, raw.data() + at + 30 + nameLength, length) != ssize_t(length)) {
        state.SkipWithError("write failed");
        return;
      }
      close(fd);
      at += 30 + nameLength + length;
    }
    state.PauseTiming();
    clearDirectory(f.directory);
    state.ResumeTiming();
  }
  // Counts file contents only, 67,108,864 bytes a round, as BM_InstallPackage does, so the two
  // rates compare.
  state.SetBytesProcessed(int64_t(state.iterations()) * fileCount * fileBytes);
}
BENCHMARK(BM_InflateAndWritePlainly)->Unit(benchmark::kMillisecond);

}  // namespace
