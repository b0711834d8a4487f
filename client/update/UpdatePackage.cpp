// Signature, manifest and unpacking of a client package.
#include "client/update/UpdatePackage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>

#include "base/Debug.h"
#include "common/files/FileTool.h"
#include "common/tar/Tar.h"

namespace {

// A signature larger than this is no RSA signature of ours (16384-bit keys give 2048 bytes).
constexpr unsigned signatureLimit = 4096;
constexpr unsigned manifestLimit = 1u << 20;

bool readSmallFile(string const& path, unsigned limit, string& data, string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = "cannot open " + path + ": " + getLastErrorText();
    return false;
  }
  data.clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + getLastErrorText();
      ::close(fd);
      return false;
    }
    if (n == 0)
      break;
    if (data.size() + unsigned(n) > limit) {
      error = path + " is too large";
      ::close(fd);
      return false;
    }
    data.append(buffer, unsigned(n));
  }
  ::close(fd);
  return true;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool verifyPackageSignature(string const& archive, string const& signature, string const& keyPath,
                            string& error) {
  FILE* keyFile = std::fopen(keyPath.c_str(), "rb");
  if (!keyFile) {
    error = "cannot read the update key " + keyPath + ": " + getLastErrorText();
    return false;
  }
  EVP_PKEY* key = PEM_read_PUBKEY(keyFile, nullptr, nullptr, nullptr);
  std::fclose(keyFile);
  if (!key) {
    error = "the update key " + keyPath + " is no PEM public key";
    return false;
  }
  string sig;
  bool ok = false;
  EVP_MD_CTX* ctx = nullptr;
  int fd = -1;
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
    error = "the update key " + keyPath + " is no RSA key";
  } else if (readSmallFile(signature, signatureLimit, sig, error)) {
    fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    ctx = EVP_MD_CTX_new();
    if (fd < 0) {
      error = "cannot open " + archive + ": " + getLastErrorText();
    } else if (!ctx || EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) != 1) {
      error = "cannot start the signature check";
    } else {
      // The archive is mapped and given to the digest in place: copying it through a read
      // buffer first cost a fifth more than the digest itself. The mapping is dropped right
      // after, so a package is never held in memory beyond the page cache.
      struct stat st {};
      bool readOk = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (!readOk)
        error = "cannot read " + archive + ": " + getLastErrorText();
      size_t size = readOk ? size_t(st.st_size) : 0;
      void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
      if (readOk && size && map == MAP_FAILED) {
        error = "cannot read " + archive + ": " + getLastErrorText();
        readOk = false;
        map = nullptr;
      }
      if (readOk && EVP_DigestVerifyUpdate(ctx, map ? map : "", size) != 1) {
        error = "cannot check the signature";
        readOk = false;
      }
      if (map)
        ::munmap(map, size);
      if (readOk) {
        ok = EVP_DigestVerifyFinal(ctx, reinterpret_cast<unsigned char const*>(sig.data()), sig.size()) == 1;
        if (!ok)
          error = "the package signature does not verify";
      }
    }
  }
  if (fd >= 0)
    ::close(fd);
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

bool isInstallableName(string const& name) {
  if (name.empty() || name.size() > 1024 || name[0] == '/' || name == manifestName)
    return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\')
      return false;
  }
  unsigned pos = 0;
  bool first = true;
  while (pos <= name.size()) {
    unsigned end = name.find('/', pos);
    if (end == string::npos)
      end = name.size();
    string part = name.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..")
      return false;
    if (first && (part == "data" || part == "new" || part == "old" || part == updateMarkerName))
      return false;
    first = false;
    pos = end + 1;
  }
  return true;
}

bool parseManifest(string const& text, vector<ManifestEntry>& entries, string& error) {
  entries.clear();
  bool program = false;
  unsigned pos = 0, lineNumber = 0;
  while (pos < text.size()) {
    unsigned end = text.find('\n', pos);
    if (end == string::npos)
      end = text.size();
    string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    char where[32];
    std::snprintf(where, sizeof where, "MANIFEST line %u: ", lineNumber);
    bool hexOk = line.size() > 66;
    for (unsigned i = 0; hexOk && i < 64; ++i)
      hexOk = isHexDigit(line[i]);
    if (!hexOk || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
      error = string(where) + "not a sha256sum line";
      return false;
    }
    ManifestEntry e;
    e.hash = line.substr(0, 64);
    for (char& c : e.hash) {
      if (c >= 'A' && c <= 'F')
        c = char(c - 'A' + 'a');
    }
    e.name = line.substr(66);
    if (!isInstallableName(e.name)) {
      error = string(where) + "refused name \"" + e.name + "\"";
      return false;
    }
    for (ManifestEntry const& other : entries) {
      if (other.name == e.name) {
        error = string(where) + "\"" + e.name + "\" listed twice";
        return false;
      }
    }
    program = program || e.name == programFileName;
    entries.push_back(e);
  }
  if (!program) {
    error = string("MANIFEST does not list \"") + programFileName + "\"";
    return false;
  }
  return true;
}

bool fileSha256(string const& path, string& hex) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  unsigned char buffer[1 << 14];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = EVP_DigestUpdate(ctx, buffer, size_t(n)) == 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
  EVP_MD_CTX_free(ctx);
  ::close(fd);
  if (!ok)
    return false;
  static char const digits[] = "0123456789abcdef";
  hex.clear();
  for (unsigned i = 0; i < length; ++i) {
    hex.push_back(digits[digest[i] >> 4]);
    hex.push_back(digits[digest[i] & 15]);
  }
  return true;
}

bool checkManifest(string const& dir, vector<ManifestEntry>& entries, string& error) {
  string text;
  if (!readSmallFile(dir + manifestName, manifestLimit, text, error))
    return false;
  if (!parseManifest(text, entries, error))
    return false;
  for (ManifestEntry const& e : entries) {
    string path = dir + e.name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      error = "\"" + e.name + "\" of the MANIFEST is no file of the package";
      return false;
    }
    string hash;
    if (!fileSha256(path, hash)) {
      error = "cannot read \"" + e.name + "\": " + getLastErrorText();
      return false;
    }
    if (hash != e.hash) {
      error = "\"" + e.name + "\" does not match its MANIFEST hash";
      return false;
    }
  }
  return true;
}

bool preparePackage(string const& dir, string const& archive, string const& signature, string const& keyPath,
                    string& error) {
  if (!verifyPackageSignature(archive, signature, keyPath, error))
    return false;
  debugLog("untar");
  if (!tarExtract(archive, dir, true, TarProgress())) {
    error = "the package could not be unpacked";
    return false;
  }
  vector<ManifestEntry> entries;
  if (!checkManifest(dir, entries, error))
    return false;
  if (::chmod((dir + programFileName).c_str(), 0755) != 0) {
    error = "cannot make the program executable: " + getLastErrorText();
    return false;
  }
  int fd = createPrivateFile(dir + updateMarkerName);
  if (fd < 0) {
    error = "cannot mark the package: " + getLastErrorText();
    return false;
  }
  ::close(fd);
  return true;
}
