// Tar header blocks (TarHeader.h).
#include "common/tar/TarHeader.h"

#include <cstdio>
#include <cstring>

namespace tar {

namespace {

constexpr unsigned checksumAt = 148;

void putOctal(unsigned char* field, unsigned width, uint64_t value) {
  // width - 1 digits and a NUL, as "%0*llo" gives.
  char text[24];
  std::snprintf(text, sizeof text, "%0*llo", int(width - 1), static_cast<unsigned long long>(value));
  std::memcpy(field, text, width - 1);
  field[width - 1] = 0;
}

}  // namespace

int64_t headerChecksum(unsigned char const* block, bool signedBytes) {
  int64_t sum = 0;
  for (unsigned i = 0; i < blockSize; ++i) {
    if (i >= checksumAt && i < checksumAt + 8)
      sum += ' ';
    else
      sum += signedBytes ? int64_t(static_cast<signed char>(block[i])) : int64_t(block[i]);
  }
  return sum;
}

void formatHeader(unsigned char* block, string const& name, char type, uint64_t size, uint32_t mtime) {
  std::memset(block, 0, blockSize);
  std::memcpy(block, name.data(), name.size() < nameSize ? name.size() : nameSize - 1);
  std::memcpy(block + 100, "0000755", 8);
  std::memcpy(block + 108, "0001750", 8);
  std::memcpy(block + 116, "0001750", 8);
  putOctal(block + 124, 12, size);
  putOctal(block + 136, 12, mtime);
  block[156] = static_cast<unsigned char>(type);
  int64_t sum = headerChecksum(block, true);
  char text[16];
  std::snprintf(text, sizeof text, "%06o", static_cast<unsigned>(sum) & 0777777u);
  std::memcpy(block + checksumAt, text, 6);
  block[checksumAt + 6] = 0;
  block[checksumAt + 7] = ' ';
}

bool isZeroBlock(unsigned char const* block) {
  for (unsigned i = 0; i < blockSize; ++i) {
    if (block[i])
      return false;
  }
  return true;
}

bool parseNumber(unsigned char const* field, unsigned width, uint64_t& value) {
  value = 0;
  if (field[0] & 0x80) {
    // Base-256, big-endian, the first byte's top bit the marker; negative values are refused.
    if (field[0] & 0x40)
      return false;
    for (unsigned i = 0; i < width; ++i) {
      unsigned byte = i == 0 ? field[0] & 0x3Fu : field[i];
      if (value >> 56)
        return false;
      value = value << 8 | byte;
    }
    return true;
  }
  unsigned i = 0;
  while (i < width && field[i] == ' ')
    ++i;
  unsigned digits = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
    if (value >> 60)
      return false;
    value = value << 3 | unsigned(field[i] - '0');
  }
  // Digits end at a NUL, a space or the field's end; anything else is not a number.
  if (i < width && field[i] != 0 && field[i] != ' ')
    return false;
  return digits > 0;
}

bool checksumMatches(unsigned char const* block) {
  uint64_t stored;
  if (!parseNumber(block + checksumAt, 8, stored))
    return false;
  int64_t signedSum = headerChecksum(block, true);
  // The signed sum was written as the low 18 bits of its two's complement ("%06o" of a
  // negative int would be longer; nothing writes more than six digits here).
  return stored == uint64_t(headerChecksum(block, false)) ||
         stored == (static_cast<uint64_t>(signedSum) & 0777777u) || int64_t(stored) == signedSum;
}

string headerName(unsigned char const* block) {
  auto field = [&](unsigned at, unsigned width) {
    unsigned n = 0;
    while (n < width && block[at + n])
      ++n;
    return string(reinterpret_cast<char const*>(block + at), n);
  };
  string name = field(0, nameSize);
  // POSIX ustar only: the old GNU form ("ustar  ") keeps access times where the prefix would be.
  if (std::memcmp(block + 257, "ustar\0", 6) == 0) {
    string prefix = field(345, 155);
    if (!prefix.empty()) {
      prefix += '/';
      prefix += name;
      return prefix;
    }
  }
  return name;
}

string headerLinkName(unsigned char const* block) {
  unsigned n = 0;
  while (n < nameSize && block[157 + n])
    ++n;
  return string(reinterpret_cast<char const*>(block + 157), n);
}

bool isSafeName(string const& name) {
  if (name.empty() || name[0] == '/')
    return false;
  unsigned start = 0;
  while (start <= name.size()) {
    unsigned end = name.find('/', start);
    if (end == string::npos)
      end = name.size();
    if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
      return false;
    start = end + 1;
  }
  return std::memchr(name.data(), 0, name.size()) == nullptr;
}

string cleanName(string const& name) {
  string out;
  unsigned start = 0;
  while (start <= name.size()) {
    unsigned end = name.find('/', start);
    if (end == string::npos)
      end = name.size();
    unsigned n = end - start;
    if (n > 0 && !(n == 1 && name[start] == '.')) {
      if (!out.empty())
        out += '/';
      out.append(name.data() + start, n);
    }
    start = end + 1;
  }
  return out;
}

}  // namespace tar
