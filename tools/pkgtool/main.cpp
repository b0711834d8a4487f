// pkgtool: writes, lists, signs and verifies package files for tests and test media. It signs only
// with a private key given on its command line; the installer never holds one.
//
//   pkgtool build OUT [--new-form] PART...   PART: hdr=NAME:VERSION:TIME[:FLAGS] (type 1),
//                                            bundle=NAME:VERSION:TIME[:FLAGS] (type 18),
//                                            files=DIR (type 4, the directory's tree),
//                                            TYPE=@FILE (part data from a file), TYPE=TEXT
//   pkgtool sign PRIVHEX FILE                append a signature part (in place, streamed)
//   pkgtool verify KEYHEX FILE               exit 0 when every signature part verifies
//   pkgtool pubkey PRIVHEX                   the verification key of a private scalar
//   pkgtool list FILE                        the parts, and the package header; exit 1 when the
//                                            installer could not load it
//   pkgtool menu DIR                         the package menu; prints the ordered selection
//   pkgtool order FILE...                    the install order of the files
//   pkgtool install --root DIR [--key KEYHEX] FILE...
//                                            install child per file, chrooted into DIR
// An entry-list part (3, 17, 19, 20) is written as TYPE=%NAME[:MIN[:MAX[:PREF]]][,...].
// Keys are 64 hex digits of little-endian bytes; numbers are decimal or 0x-prefixed hex.
#include "installer/crypto/Sha1.h"
#include "installer/crypto/Sha256.h"
#include "installer/package/PackageFormat.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageSigner.h"
#include "installer/package/PackageWriter.h"
#include "runtime/FileStream.h"

#include "Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

bool parseKeyHex(const char* text, uint8_t out[32]) {
  if (strlen(text) != 64)
    return false;
  for (int i = 0; i < 32; ++i) {
    unsigned v;
    if (sscanf(text + 2 * i, "%2x", &v) != 1)
      return false;
    out[i] = uint8_t(v);
  }
  return true;
}

bool readWholeFile(const char* path, std::string& out) {
  FILE* f = fopen(path, "rb");
  if (!f)
    return false;
  char buffer[65536];
  out.clear();
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
    out.append(buffer, n);
  const bool ok = !ferror(f);
  fclose(f);
  return ok;
}

namespace {

// NAME:VERSION:TIME[:FLAGS] as the data of a header part.
bool headerData(const char* spec, string& out) {
  char name[64];
  unsigned long version = 0, time = 0, flags = 0;
  const char* colon = strchr(spec, ':');
  if (!colon || size_t(colon - spec) > 16)
    return false;
  memcpy(name, spec, size_t(colon - spec));
  name[colon - spec] = 0;
  char* end;
  version = strtoul(colon + 1, &end, 0);
  if (*end != ':')
    return false;
  time = strtoul(end + 1, &end, 0);
  bool withFlags = *end == ':';
  if (withFlags)
    flags = strtoul(end + 1, &end, 0);
  if (*end)
    return false;
  uint8_t h[36] = {};
  memcpy(h, name, strlen(name));
  storeLe32(h + 16, uint32_t(version));
  storeLe32(h + 20, uint32_t(time));
  storeLe32(h + 32, uint32_t(flags));
  out.assign(reinterpret_cast<const char*>(h), withFlags ? 36 : 32);
  return true;
}

// The parts of argv[3...] written as a package onto `out`; 0, or the exit status with a message.
int writePackage(ofstream& out, const char* outPath, int argc, char** argv) {
  bool newForm = false;
  int first = 3;
  if (argc > 3 && strcmp(argv[3], "--new-form") == 0) {
    newForm = true;
    first = 4;
  }
  PackageWriter w(out, newForm);
  for (int i = first; i < argc; ++i) {
    const char* spec = argv[i];
    const char* eq = strchr(spec, '=');
    if (!eq) {
      fprintf(stderr, "pkgtool: bad part %s\n", spec);
      return 2;
    }
    string data;
    unsigned type;
    if (strncmp(spec, "files=", 6) == 0) {
      type = PART_FILES;
      if (!filesPartData(eq + 1, data)) {
        fprintf(stderr, "pkgtool: cannot read the tree %s\n", eq + 1);
        return 1;
      }
    } else if (strncmp(spec, "hdr=", 4) == 0 || strncmp(spec, "bundle=", 7) == 0) {
      type = spec[0] == 'h' ? PART_PACKAGE_HEADER : PART_BUNDLE_HEADER;
      if (!headerData(eq + 1, data)) {
        fprintf(stderr, "pkgtool: bad header %s\n", eq + 1);
        return 2;
      }
    } else {
      type = unsigned(strtoul(spec, nullptr, 0));
      if (eq[1] == '%') {
        if (!entryListData(eq + 1, data)) {
          fprintf(stderr, "pkgtool: bad entry list %s\n", eq + 1);
          return 2;
        }
      } else if (eq[1] == '@') {
        std::string bytes;
        if (!readWholeFile(eq + 2, bytes)) {
          fprintf(stderr, "pkgtool: cannot read %s\n", eq + 2);
          return 1;
        }
        data = string(bytes.data(), unsigned(bytes.size()));
      } else {
        data = eq + 1;
      }
    }
    w.writePart(uint16_t(type), data.data(), data.size());
  }
  w.finish();
  if (w.fail()) {
    fprintf(stderr, "pkgtool: writing %s failed\n", outPath);
    return 1;
  }
  return 0;
}

// The package is written under a temporary name beside the target and renamed over it only when
// whole: a failed build (a bad part, a full disk) leaves no partial package and keeps an older one.
int build(int argc, char** argv) {
  if (argc < 3)
    return 2;
  const char* outPath = argv[2];
  const std::string temporary = std::string(outPath) + ".partial-" + std::to_string(getpid());
  int status;
  {
    ofstream out(temporary.c_str(), ios::binary);
    if (!out.is_open()) {
      fprintf(stderr, "pkgtool: cannot create %s\n", outPath);
      return 1;
    }
    status = writePackage(out, outPath, argc, argv);
    // What the buffer still holds goes out here: a full disk may show only now.
    out.close();
    if (status == 0 && out.fail()) {
      fprintf(stderr, "pkgtool: writing %s failed\n", outPath);
      status = 1;
    }
  }
  if (status == 0 && rename(temporary.c_str(), outPath) != 0) {
    fprintf(stderr, "pkgtool: cannot create %s: %s\n", outPath, strerror(errno));
    status = 1;
  }
  if (status != 0)
    unlink(temporary.c_str());
  return status;
}

// Signs in place without holding the file: the parts are walked by their headers, the digest
// is read through in blocks, and only the new part is written. (The same bytes as
// signPackageImage, for files of any size the format can describe.)
int sign(const char* keyHex, const char* path) {
  uint8_t key[32];
  if (!parseKeyHex(keyHex, key)) {
    fprintf(stderr, "pkgtool: bad key\n");
    return 2;
  }
  FILE* f = fopen(path, "r+b");
  if (!f) {
    fprintf(stderr, "pkgtool: cannot open %s: %s\n", path, strerror(errno));
    return 2;
  }
  auto fail = [&](const char* why) {
    fprintf(stderr, "pkgtool: cannot sign %s: %s\n", path, why);
    fclose(f);
    return 1;
  };
  if (fseeko(f, 0, SEEK_END) != 0)
    return fail("cannot seek");
  const uint64_t size = uint64_t(ftello(f));
  // The file header's length field has 32 bits.
  if (size + kPartHeaderSize + 68 - kFileHeaderSize > 0xFFFFFFFFull)
    return fail("too large for a package");
  if (size < kFileHeaderSize)
    return fail("not a package (too short)");
  uint64_t digestStart = kFileHeaderSize;
  for (uint64_t at = kFileHeaderSize; at < size;) {
    uint8_t part[kPartHeaderSize];
    if (size - at < kPartHeaderSize || fseeko(f, off_t(at), SEEK_SET) != 0 ||
        fread(part, 1, sizeof part, f) != sizeof part)
      return fail("a part header is cut short");
    const unsigned type = unsigned(part[0]) | unsigned(part[1]) << 8;
    const uint64_t length =
        uint64_t(part[2]) | uint64_t(part[3]) << 8 | uint64_t(part[4]) << 16 | uint64_t(part[5]) << 24;
    if (type == PART_PACKAGE_HEADER)
      digestStart = at;
    if (length > size - at - kPartHeaderSize)
      return fail("a part runs past the end");
    at += kPartHeaderSize + length;
  }
  uint8_t header[kPartHeaderSize] = {uint8_t(PART_SIGNATURE), uint8_t(PART_SIGNATURE >> 8), 68, 0, 0, 0};
  Sha1 sha;
  if (fseeko(f, off_t(digestStart), SEEK_SET) != 0)
    return fail("cannot seek");
  static char block[1 << 16];
  for (uint64_t left = size - digestStart; left;) {
    size_t want = left < sizeof block ? size_t(left) : sizeof block;
    if (fread(block, 1, want, f) != want)
      return fail("read error");
    sha.write(reinterpret_cast<const uint8_t*>(block), want);
    left -= want;
  }
  sha.write(header, sizeof header);
  uint8_t digest[20];
  sha.finish(digest);
  uint8_t seed[52], nonce[32], trailer[68];
  memcpy(seed, key, 32);
  memcpy(seed + 32, digest, 20);
  sha256(seed, sizeof seed, nonce);
  if (!signPackageDigest(key, digest, nonce, trailer))
    return fail("the key cannot sign");
  const uint64_t total = size + sizeof header + sizeof trailer - kFileHeaderSize;
  uint8_t length[4] = {uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), uint8_t(total >> 24)};
  if (fseeko(f, off_t(size), SEEK_SET) != 0 || fwrite(header, 1, sizeof header, f) != sizeof header ||
      fwrite(trailer, 1, sizeof trailer, f) != sizeof trailer || fseeko(f, 4, SEEK_SET) != 0 ||
      fwrite(length, 1, sizeof length, f) != sizeof length)
    return fail("write error");
  if (fclose(f) != 0) {
    fprintf(stderr, "pkgtool: cannot sign %s: write error\n", path);
    return 1;
  }
  return 0;
}

int verify(const char* keyHex, const char* path) {
  uint8_t key[32];
  if (!parseKeyHex(keyHex, key))
    return 2;
  ifstream in(path, ios::binary);
  PackageReader r(in, true);
  r.setVerificationKey(key);
  r.setWantedTypes({PART_SIGNATURE});
  int signatures = 0, valid = 0;
  while (r.nextPart() == PART_SIGNATURE) {
    ++signatures;
    valid += r.verifyTrailer();
  }
  bool ok = signatures > 0 && valid == signatures && *r.errorText() == 0;
  printf("%s: %d of %d signatures valid%s%s\n", path, valid, signatures, *r.errorText() ? "; " : "",
         r.errorText());
  return ok ? 0 : 1;
}

int list(const char* path) {
  ifstream in(path, ios::binary);
  PackageReader r(in, false);
  r.setWantedTypes({1, 2, 3, 4, 9, 16, 17, 18, 19, 20, 21, 23, 24});
  if (!r) {
    fprintf(stderr, "pkgtool: %s: %s\n", path, r.errorText());
    return 1;
  }
  printf("magic %08x, %llu bytes\n", r.magic(), (unsigned long long)r.totalSize());
  for (int t; (t = r.nextPart()) >= 0;)
    printf("part %2d at %8llu, %u bytes\n", t, (unsigned long long)r.currentOffset(), r.currentLength());
  if (*r.errorText())
    printf("error: %s\n", r.errorText());
  PackageFile p;
  const char* why = "";
  const bool loadable = loadPackageFile(p, path, &why);
  if (loadable)
    printf("package %s version %08x built %u flags %u%s, %u members\n", p.name.c_str(), p.version,
           p.buildTime, p.headerFlags, p.isBundle ? " (bundle)" : "", p.members.size());
  else
    printf("not loadable: %s\n", why);
  // A package the installer could not load is a failure, whatever the part walk found.
  return *r.errorText() || !loadable ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* cmd = argc > 1 ? argv[1] : "";
  if (strcmp(cmd, "build") == 0)
    return build(argc, argv);
  if (strcmp(cmd, "sign") == 0 && argc == 4)
    return sign(argv[2], argv[3]);
  if (strcmp(cmd, "verify") == 0 && argc == 4)
    return verify(argv[2], argv[3]);
  if (strcmp(cmd, "list") == 0 && argc == 3)
    return list(argv[2]);
  if (strcmp(cmd, "menu") == 0)
    return menuCommand(argc, argv);
  if (strcmp(cmd, "order") == 0)
    return orderCommand(argc, argv);
  if (strcmp(cmd, "install") == 0)
    return installCommand(argc, argv);
  if (strcmp(cmd, "pubkey") == 0 && argc == 3) {
    uint8_t key[32], pub[32];
    if (!parseKeyHex(argv[2], key) || !packagePublicKey(key, pub))
      return 2;
    for (uint8_t b : pub)
      printf("%02x", b);
    printf("\n");
    return 0;
  }
  fprintf(stderr,
          "usage: pkgtool build|sign|verify|pubkey|list|menu|order|install ... (see the source's head)\n");
  return 2;
}
