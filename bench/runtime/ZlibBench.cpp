// gzip inflate of a 20 MB file: through ifstream and inflate_istream against zlib used directly on
// the same file, in the same run.
#include "runtime/FileStream.h"
#include "runtime/ZlibBuf.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 20,971,520 bytes exactly; both benchmarks check their inflated total against it.
constexpr size_t plainSize = 20u << 20;

// Log-like text: compresses about as well as the archives the program unpacks.
std::vector<unsigned char> makePlain() {
  std::vector<unsigned char> data;
  data.reserve(plainSize);
  unsigned x = 12345;
  char line[128];
  while (data.size() < plainSize) {
    // The fixed seed and unsigned wraparound give the same text, and so the same compression work,
    // in every run.
    x = x * 1103515245u + 12345u;
    // The longest line is 35 characters, well inside the buffer, so n is always the number of
    // characters really written.
    int n = std::snprintf(line, sizeof line, "device %u status %s load %u.%02u\n", (x >> 8) % 5000,
                          (x >> 4) % 7 ? "up" : "down", (x >> 12) % 100, (x >> 20) % 100);
    data.insert(data.end(), line, line + n);
  }
  // The last line usually overshoots, so the excess is cut to keep the size exact.
  data.resize(plainSize);
  return data;
}

// The compressed file, written once per run into the temporary directory and removed at exit.
std::string const& gzipFile() {
  // Built by the first caller, before its timed loop starts; later calls get the same path.
  static std::string path = [] {
    char const* base = std::getenv("TMPDIR");
    std::string p = std::string(base && *base ? base : "/tmp") + "/zorv-bench-XXXXXX";
    // mkstemp overwrites the six X in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(p.begin(), p.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    std::vector<unsigned char> plain = makePlain();
    z_stream zs{};
    // Adding 16 to the window bits selects the gzip wrapper; the inflating side must ask for the
    // same.
    deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings above, so it comes after deflateInit2. It leaves room for
    // the single Z_FINISH call to complete.
    std::vector<unsigned char> out(deflateBound(&zs, plain.size()));
    zs.next_in = plain.data();
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    size_t size = out.size() - zs.avail_out;
    deflateEnd(&zs);
    // A failed mkstemp ends here too, since writing to descriptor -1 returns -1.
    if (write(fd, out.data(), size) != static_cast<ssize_t>(size))
      std::abort();
    close(fd);
    std::string result(name.data());
    // An atexit handler cannot capture, so the path needs static storage. Constructing it before
    // registering the handler means it is destroyed only after the handler has run.
    static std::string removeAtExit = result;
    std::atexit([] { unlink(removeAtExit.c_str()); });
    return result;
  }();
  return path;
}

void GzipInflateThroughStream(benchmark::State& state) {
  std::string const& path = gzipFile();
  std::vector<char> chunk(65536);
  for (auto _ : state) {
    ifstream file(path.c_str(), ios::binary);
    inflate_istream in(file, inflatebuf::Format::gzip);
    size_t total = 0;
    do {
      in.read(chunk.data(), static_cast<unsigned>(chunk.size()));
      // Added before the state is tested, so a short last read still counts.
      total += in.gcount();
    } while (in.good());
    if (total != plainSize || in.bad())
      state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(chunk.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plainSize));
}
BENCHMARK(GzipInflateThroughStream)->Unit(benchmark::kMillisecond);

void GzipInflateWithZlib(benchmark::State& state) {
  std::string const& path = gzipFile();
  std::vector<unsigned char> input(65536), output(65536);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    z_stream zs{};
    inflateInit2(&zs, 16 + MAX_WBITS);
    size_t total = 0;
    int r = Z_OK;
    while (r != Z_STREAM_END) {
      // One input block can fill the output several times, so more is read only once zlib has
      // consumed it all.
      if (zs.avail_in == 0) {
        ssize_t n = read(fd, input.data(), input.size());
        if (n <= 0)
          break;
        zs.next_in = input.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      // The output is only counted, so each pass overwrites the same buffer.
      zs.next_out = output.data();
      zs.avail_out = static_cast<uInt>(output.size());
      r = inflate(&zs, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END)
        break;
      total += output.size() - zs.avail_out;
    }
    inflateEnd(&zs);
    close(fd);
    if (total != plainSize)
      state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plainSize));
}
BENCHMARK(GzipInflateWithZlib)->Unit(benchmark::kMillisecond);

}  // namespace
