// Package images for the reader's tests, built byte by byte here (independently of
// PackageWriter), the test signing key, and streams over images in memory or in files.
#pragma once

#include "installer/package/PackageFormat.h"
#include "runtime/FileStream.h"
#include "runtime/StringBuf.h"

#include "CryptoTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace pkgtest {

// The test key pair: private scalar (little-endian) and its verification key. Tests only.
inline const std::string kTestPrivateHex = "8e7c9160fd0ed028a6dfd32336ec6b5cf42ed179ded47068815dfc22fb988c04";
inline const std::string kTestPublicHex = "a72c630c3c1f1644a3f087b7e81f07d83781f9f4bbca426abf7bda8fa735cf2f";

inline std::vector<uint8_t> testPrivate() {
  return cryptotest::unhex(kTestPrivateHex);
}
inline std::vector<uint8_t> testPublic() {
  return cryptotest::unhex(kTestPublicHex);
}

struct Part {
  uint16_t type;
  std::string data;
};

inline std::string le16(uint16_t v) {
  return std::string{char(v), char(v >> 8)};
}
inline std::string le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

inline std::string partBytes(const Part& p) {
  return le16(p.type) + le32(uint32_t(p.data.size())) + p.data;
}

inline std::string image(const std::vector<Part>& parts, uint32_t magic = kPackageMagic) {
  std::string body;
  for (const Part& p : parts)
    body += partBytes(p);
  return le32(magic) + le32(uint32_t(body.size())) + body;
}

inline std::string name16(const std::string& name) {
  std::string n = name.substr(0, 16);
  n.resize(16, '\0');
  return n;
}

// Package header data: name, version, build time, 8 unread bytes, optional flags.
inline std::string header(const std::string& name, uint32_t version, uint32_t time, bool withFlags = false,
                          uint32_t flags = 0) {
  std::string h = name16(name) + le32(version) + le32(time) + std::string(8, '\x55');
  if (withFlags)
    h += le32(flags);
  return h;
}

struct Entry {
  std::string name;
  uint32_t min, max;
  int32_t preference;
};

inline std::string entries(const std::vector<Entry>& list) {
  std::string d = le16(uint16_t(list.size()));
  for (const Entry& e : list)
    d += name16(e.name) + le32(e.min) + le32(0xDEADBEEF) + le32(e.max) + le32(uint32_t(e.preference));
  return d;
}

inline uint32_t version(unsigned major, unsigned minor, char kind, unsigned build) {
  return major << 24 | minor << 16 | unsigned(uint8_t(kind)) << 8 | build;
}

// An input stream over an image in memory (it cannot seek: skipping reads).
struct MemoryStream {
  explicit MemoryStream(const std::string& bytes) : stream(::string(bytes.data(), unsigned(bytes.size()))) {}
  istringstream stream;
};

// An input stream over an image in a file (it can seek).
struct FileStream {
  FileStream(const cryptotest::TempDir& dir, const std::string& bytes, const char* name = "p.ulm")
      : path(dir.file(name)) {
    cryptotest::writeFile(path, bytes);
    stream.open(path.c_str(), ios::binary);
  }
  std::string path;
  ifstream stream;
};

inline std::string fromRuntime(const ::string& s) {
  return std::string(s.data(), s.size());
}

}  // namespace pkgtest
