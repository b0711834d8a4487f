// m2dump: prints the dump of one flat message read from a file or standard input, as raw bytes or
// (with --hex) as hexadecimal text. Exits 1 on malformed input, 2 on a usage or read error.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "message/Message.h"
#include "runtime/Ostream.h"

namespace {

int usage() {
  std::fputs(
      "usage: m2dump [--hex] [--no-mark] [FILE]\n"
      "  reads one flat message (raw bytes, or hex text with --hex) and prints its dump\n",
      stderr);
  return 2;
}

bool readAll(FILE* in, ob::bytes& out) {
  unsigned char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    out.insert(out.end(), buf, buf + n);
  return !std::ferror(in);
}

// Hex digits in pairs; blanks, newlines and an optional "0x" prefix per token are skipped.
bool decodeHex(ob::bytes const& text, ob::bytes& out) {
  int high = -1;
  for (uint32_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if (std::isspace(c) || c == ',')
      continue;
    if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && high < 0) {
      ++i;
      continue;
    }
    if (!std::isxdigit(c))
      return false;
    int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<unsigned char>(high << 4 | v));
      high = -1;
    }
  }
  return high < 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool hex = false;
  ob::ParseMode mode = ob::ParseMode::Normal;
  char const* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hex") == 0)
      hex = true;
    else if (std::strcmp(argv[i], "--no-mark") == 0)
      mode = ob::ParseMode::NoMark;
    else if (std::strcmp(argv[i], "--help") == 0 || argv[i][0] == '-' || path)
      return usage();
    else
      path = argv[i];
  }
  FILE* in = path ? std::fopen(path, "rb") : stdin;
  if (!in) {
    std::fprintf(stderr, "m2dump: cannot open %s: %s\n", path, std::strerror(errno));
    return 2;
  }
  ob::bytes data;
  bool ok = readAll(in, data);
  if (path)
    std::fclose(in);
  if (!ok) {
    std::fprintf(stderr, "m2dump: read error\n");
    return 2;
  }
  if (hex) {
    ob::bytes raw;
    if (!decodeHex(data, raw)) {
      std::fprintf(stderr, "m2dump: not hexadecimal text\n");
      return 2;
    }
    data = raw;
  }
  ob::message m;
  if (!m.parse(data.data(), data.size(), mode)) {
    std::fprintf(stderr, "m2dump: malformed message (%u bytes); the fields read before the fault:\n",
                 data.size());
    m.dump(cerr);
    return 1;
  }
  m.dump(cout);
  return 0;
}
