// Signature, manifest and unpacking of a client package.
#include "client/update/UpdatePackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/Debug.h"
#include "client/update/ReadAhead.h"
#include "client/update/RsaPublicKey.h"
#include "client/update/UpdateVersion.h"
#include "common/files/FileTool.h"
#include "common/tar/Tar.h"

namespace {

// A signature larger than this is no RSA signature of ours (16384-bit keys give 2048 bytes).
constexpr unsigned signatureLimit = 4096;
// The limit is inclusive: a manifest of exactly 1048576 bytes is still read, one byte more is
// refused.
constexpr unsigned manifestLimit = 1u << 20;
// Where a key file's PEM text must lie (a 16384-bit RSA public key takes under 3 kB).
constexpr size_t keyLimit = 64u << 10;

// Reads a whole file into data in steps of up to 4096 bytes. O_NOFOLLOW makes the open fail if the
// last path component is a symbolic link. After false, data may hold the part read so far.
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
      // The error text is taken before the close, which could change errno.
      error = "cannot read " + path + ": " + getLastErrorText();
      ::close(fd);
      return false;
    }
    if (n == 0)
      break;
    // Tested before appending, so data never grows past the limit, however long the file turns out
    // to be.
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

// A public key of any type in a PEM text, or null: tells a key of another type from no key.
EVP_PKEY* decodeAnyPublicKey(char const* text, size_t length) {
  // The BIO reads the caller's memory without copying it, so text must stay alive until BIO_free.
  // The length fits an int, as the caller passes at most keyLimit bytes.
  BIO* in = BIO_new_mem_buf(text, int(length));
  EVP_PKEY* key = in ? PEM_read_bio_PUBKEY(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  return key;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Loads the key, then the signature, and only then streams the archive through the digest. The
// result becomes true at one place, after the final check.
bool verifyPackageSignature(string const& archive, string const& signature, string const& keyPath,
                            string& error) {
  FILE* keyFile = std::fopen(keyPath.c_str(), "rb");
  if (!keyFile) {
    error = "cannot read the update key " + keyPath + ": " + getLastErrorText();
    return false;
  }
  std::unique_ptr<char[]> text(new char[keyLimit]);
  // The text gets no terminating zero, so its length travels with it to both readers.
  size_t length = std::fread(text.get(), 1, keyLimit, keyFile);
  std::fclose(keyFile);
  EVP_PKEY* key = readRsaPublicKey(text.get(), length);
  if (!key) {
    // Decoded a second time just to choose the message; the key found is freed, never used.
    EVP_PKEY* other = decodeAnyPublicKey(text.get(), length);
    error = "the update key " + keyPath + (other ? " is no RSA key" : " is no PEM public key");
    EVP_PKEY_free(other);
    return false;
  }
  // From here on there is no early return: each failure leaves ok false and falls through to the
  // common clean-up, which releases the descriptor, the context and the key.
  string sig;
  bool ok = false;
  EVP_MD_CTX* ctx = nullptr;
  int fd = -1;
  if (readSmallFile(signature, signatureLimit, sig, error)) {
    fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    ctx = EVP_MD_CTX_new();
    if (fd < 0) {
      error = "cannot open " + archive + ": " + getLastErrorText();
    } else if (!ctx || EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) != 1) {
      error = "cannot start the signature check";
    } else {
      // The archive is read a few pieces ahead on a second thread while the digest takes the
      // pieces already read, so on more than one core the check costs little more than the
      // digest itself. Mapping the whole file instead added the set-up and tear-down of every
      // page to the digest; a package is never held in memory beyond the page cache either way.
      bool digestOk = true;
      int readError = 0;
      struct stat st {};
      // Starting as readFailed lets a failed fstat and a file that is not regular share the
      // message for a read error below, with the number put into readError.
      ReadAheadResult read = ReadAheadResult::readFailed;
      if (::fstat(fd, &st) != 0)
        readError = errno;
      else if (!S_ISREG(st.st_mode))
        readError = EINVAL;
      else
        read = readAhead(
            fd,
            [ctx, &digestOk](unsigned char const* bytes, size_t length) {
              // Runs on the calling thread, so digestOk needs no lock. Returning false ends the
              // reading with refused, and digestOk then tells that the digest was the cause.
              digestOk = EVP_DigestVerifyUpdate(ctx, bytes, length) == 1;
              return digestOk;
            },
            readError);
      // Only a complete reading reaches the final check, so a digest over part of the archive is
      // never compared.
      bool readOk = read == ReadAheadResult::done;
      if (read == ReadAheadResult::readFailed)
        error = "cannot read " + archive + ": " + std::strerror(readError);
      else if (!digestOk)
        error = "cannot check the signature";
      if (readOk) {
        // The call returns 1 for a match, 0 for a mismatch and may return a negative number on
        // other errors, so testing for non-zero would accept a failure.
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
  // The manifest's name is compared with the whole path: "MANIFEST" is refused, "sub/MANIFEST" is
  // not.
  if (name.empty() || name.size() > 1024 || name[0] == '/' || name == manifestName)
    return false;
  for (char c : name) {
    // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
    // signed and count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\')
      return false;
  }
  unsigned pos = 0;
  bool first = true;
  // The bound includes the size itself so that a trailing slash is noticed: for "a/" the second
  // round starts at 2, finds an empty part and refuses the name.
  while (pos <= name.size()) {
    unsigned end = name.find('/', pos);
    if (end == string::npos)
      end = name.size();
    string part = name.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..")
      return false;
    // These names are reserved only at the top: "data/x" is refused, "img/data" passes. The marker
    // is among them, so a manifest cannot list the file that preparePackage writes as its last
    // step.
    if (first && (part == "data" || part == "new" || part == "old" || part == updateMarkerName))
      return false;
    first = false;
    pos = end + 1;
  }
  return true;
}

// Works line by line and stops at the first bad one. After false, entries and version may hold
// what came before that line, so use them only after true.
bool parseManifest(string const& text, vector<ManifestEntry>& entries, string& error, string* version) {
  entries.clear();
  if (version)
    version->clear();
  bool program = false;
  bool versionSeen = false;
  unsigned pos = 0, lineNumber = 0;
  while (pos < text.size()) {
    unsigned end = text.find('\n', pos);
    if (end == string::npos)
      end = text.size();
    string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank lines are skipped, so the number in a message is the line's place in
    // the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    char where[32];
    std::snprintf(where, sizeof where, "MANIFEST line %u: ", lineNumber);
    // Tried before the hash form; the two cannot be confused, as 'V' is no hexadecimal digit.
    if (line.compare(0, 8, "VERSION ") == 0) {
      string named = line.substr(8);
      if (versionSeen || !isValidVersionText(named)) {
        error = string(where) + (versionSeen ? "a second VERSION" : "not a version: \"" + named + "\"");
        return false;
      }
      versionSeen = true;
      if (version)
        *version = named;
      continue;
    }
    // 64 digits, a space, a mode character and at least one character of name make 67. A shorter
    // line fails here, which keeps the indexing below within the line.
    bool hexOk = line.size() > 66;
    for (unsigned i = 0; hexOk && i < 64; ++i)
      hexOk = isHexDigit(line[i]);
    if (!hexOk || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
      error = string(where) + "not a sha256sum line";
      return false;
    }
    ManifestEntry e;
    e.hash = line.substr(0, 64);
    // fileSha256 writes lower case and checkManifest compares the hashes as text, so capitals must
    // be folded here.
    for (char& c : e.hash) {
      if (c >= 'A' && c <= 'F')
        c = char(c - 'A' + 'a');
    }
    e.name = line.substr(66);
    if (!isInstallableName(e.name)) {
      error = string(where) + "refused name \"" + e.name + "\"";
      return false;
    }
    // Each name is compared with all before it. A line takes at least 68 bytes with its line end,
    // so for a file within manifestLimit that is about 15,000 names at most.
    for (ManifestEntry const& other : entries) {
      if (other.name == e.name) {
        error = string(where) + "\"" + e.name + "\" listed twice";
        return false;
      }
    }
    program = program || e.name == programFileName;
    entries.push_back(e);
  }
  // An empty manifest ends here too, having listed nothing.
  if (!program) {
    error = string("MANIFEST does not list \"") + programFileName + "\"";
    return false;
  }
  return true;
}

// Hashes the file in steps of 16 KiB, so its size does not matter for memory. hex is changed only
// on success.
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
      // Zero is the end of the file and keeps ok true; a negative count is a failure, and the
      // partial digest is dropped.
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
  // The high half of each byte comes first: 0x3A gives "3a", and the 32 bytes give 64 digits.
  for (unsigned i = 0; i < length; ++i) {
    hex.push_back(digits[digest[i] >> 4]);
    hex.push_back(digits[digest[i] & 15]);
  }
  return true;
}

// Paths are made by plain joining, so dir must end in '/'. The first entry that fails ends the
// check.
bool checkManifest(string const& dir, vector<ManifestEntry>& entries, string& error, string* version) {
  string text;
  if (!readSmallFile(dir + manifestName, manifestLimit, text, error))
    return false;
  if (!parseManifest(text, entries, error, version))
    return false;
  for (ManifestEntry const& e : entries) {
    string path = dir + e.name;
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link is refused even when it points to a
    // regular file.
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
                    string const& version, string& error) {
  // Must come before tarExtract: nothing of the archive is unpacked until its signature has
  // verified.
  if (!verifyPackageSignature(archive, signature, keyPath, error))
    return false;
  debugLog("untar");
  if (!tarExtract(archive, dir, true, TarProgress())) {
    error = "the package could not be unpacked";
    return false;
  }
  vector<ManifestEntry> entries;
  string named;
  if (!checkManifest(dir, entries, error, &named))
    return false;
  // The signature covers the archive, not the request: the version it was made for is read
  // from inside it.
  if (named.empty()) {
    error = "the package names no version; " + version + " was asked for";
    return false;
  }
  // Compared by number, so a package naming "6.43.0" is accepted when "6.43" was asked for. The
  // named text is valid because parseManifest checked it; version must be valid as well.
  if (compareVersions(named, version) != 0) {
    error = "the package is for version " + named + ", not the " + version + " asked for";
    return false;
  }
  // The file is known to exist, since parseManifest insists on the program's name and
  // checkManifest has hashed it.
  if (::chmod((dir + programFileName).c_str(), 0755) != 0) {
    error = "cannot make the program executable: " + getLastErrorText();
    return false;
  }
  // Comes last because the marker lets the hand-over run: every failure above returns before it is
  // written.
  int fd = createPrivateFile(dir + updateMarkerName);
  if (fd < 0) {
    error = "cannot mark the package: " + getLastErrorText();
    return false;
  }
  ::close(fd);
  return true;
}
