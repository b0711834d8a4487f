// pkgtool: writes, lists, signs and verifies package files for tests and test media. It signs only
// with a private key given on its command line; the installer never holds one.
//
//   pkgtool build OUT [--new-form] PART...   PART: hdr=NAME:VERSION:TIME[:FLAGS] (type 1),
//                                            bundle=NAME:VERSION:TIME[:FLAGS] (type 18),
//                                            TYPE=@FILE (part data from a file), TYPE=TEXT
//   pkgtool sign PRIVHEX FILE                append a signature part (in place)
//   pkgtool verify KEYHEX FILE               exit 0 when every signature part verifies
//   pkgtool pubkey PRIVHEX                   the verification key of a private scalar
//   pkgtool list FILE                        the parts, and the package header
// Keys are 64 hex digits of little-endian bytes; numbers are decimal or 0x-prefixed hex.
#include "installer/package/PackageFormat.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageSigner.h"
#include "installer/package/PackageWriter.h"
#include "runtime/FileStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool parseKey(const char* text, uint8_t out[32]) {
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

bool readWhole(const char* path, string& out) {
  FILE* f = fopen(path, "rb");
  if (!f)
    return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, unsigned(n));
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool writeWhole(const char* path, const string& data) {
  FILE* f = fopen(path, "wb");
  if (!f)
    return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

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

int build(int argc, char** argv) {
  if (argc < 3)
    return 2;
  const char* outPath = argv[2];
  bool newForm = false;
  ofstream out(outPath, ios::binary);
  if (!out.is_open()) {
    fprintf(stderr, "pkgtool: cannot create %s\n", outPath);
    return 1;
  }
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
    if (strncmp(spec, "hdr=", 4) == 0 || strncmp(spec, "bundle=", 7) == 0) {
      type = spec[0] == 'h' ? PART_PACKAGE_HEADER : PART_BUNDLE_HEADER;
      if (!headerData(eq + 1, data)) {
        fprintf(stderr, "pkgtool: bad header %s\n", eq + 1);
        return 2;
      }
    } else {
      type = unsigned(strtoul(spec, nullptr, 0));
      if (eq[1] == '@') {
        if (!readWhole(eq + 2, data)) {
          fprintf(stderr, "pkgtool: cannot read %s\n", eq + 2);
          return 1;
        }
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

int sign(const char* keyHex, const char* path) {
  uint8_t key[32];
  string image;
  if (!parseKey(keyHex, key) || !readWhole(path, image)) {
    fprintf(stderr, "pkgtool: bad key or unreadable file\n");
    return 2;
  }
  if (!signPackageImage(image, key) || !writeWhole(path, image)) {
    fprintf(stderr, "pkgtool: cannot sign %s\n", path);
    return 1;
  }
  return 0;
}

int verify(const char* keyHex, const char* path) {
  uint8_t key[32];
  if (!parseKey(keyHex, key))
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
  if (loadPackageFile(p, path, &why))
    printf("package %s version %08x built %u flags %u%s, %u members\n", p.name.c_str(), p.version,
           p.buildTime, p.headerFlags, p.isBundle ? " (bundle)" : "", p.members.size());
  else
    printf("not loadable: %s\n", why);
  return *r.errorText() ? 1 : 0;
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
  if (strcmp(cmd, "pubkey") == 0 && argc == 3) {
    uint8_t key[32], pub[32];
    if (!parseKey(argv[2], key) || !packagePublicKey(key, pub))
      return 2;
    for (uint8_t b : pub)
      printf("%02x", b);
    printf("\n");
    return 0;
  }
  fprintf(stderr, "usage: pkgtool build|sign|verify|pubkey|list ... (see the source's head)\n");
  return 2;
}
