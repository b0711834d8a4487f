// readPackageHeader and loadPackageFile.
#include "installer/package/PackageHeader.h"

#include "installer/package/PackageFormat.h"
#include "runtime/FileStream.h"

#include <sys/stat.h>
#include <utility>

namespace {

// Turns the descriptive parts of a package into Package fields, both for one header and for a
// whole file on disk. loadPackageFile opens the file, compares its size with the header's, then
// hands the reader to readPackageHeader, once for the outer package and once per bundle member.
// They share the reader's position: each call starts on a header part and leaves the reader on the
// first part it did not take, which decides the caller's next step.
string nameField(const uint8_t* p) {
  unsigned n = 0;
  // A name that fills all 16 bytes has no terminating zero, so the size bound ends the scan.
  while (n < kNameSize && p[n])
    ++n;
  return string(reinterpret_cast<const char*>(p), n);
}

// The whole rest of the current part, read in pieces so that memory follows the bytes that
// actually arrive, not the length the part claims.
bool readText(PackageReader& reader, string& out) {
  out.clear();
  char block[4096];
  while (reader.bytesLeft() > 0) {
    unsigned want = reader.bytesLeft() < sizeof block ? reader.bytesLeft() : sizeof block;
    reader.read(block, want);
    // A short read fails the part, though pieces already appended stay in out.
    if (reader.gcount() != want)
      return false;
    out.append(block, want);
  }
  return true;
}

}  // namespace

bool readEntryListPart(vector<PackageEntry>& out, PackageReader& reader) {
  out.clear();
  uint8_t countBytes[2];
  if (reader.bytesLeft() < 2 || !reader.read(reinterpret_cast<char*>(countBytes), 2))
    return false;
  const unsigned count = loadLe16(countBytes);
  // Checked before reserving, so a false count cannot claim memory: 3 entries need 96 bytes after
  // the count, and 95 are refused.
  if (uint64_t(count) * kEntrySize > reader.bytesLeft())
    return false;
  out.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    uint8_t e[kEntrySize];
    if (!reader.read(reinterpret_cast<char*>(e), kEntrySize))
      return false;
    PackageEntry entry;
    entry.name = nameField(e);
    entry.minVersion = loadLe32(e + 16);
    entry.maxVersion = loadLe32(e + 24);
    // The stored word is signed: 0xFFFFFFFF becomes -1.
    entry.preference = int32_t(loadLe32(e + 28));
    out.push_back(std::move(entry));
  }
  return true;
}

namespace {

bool readEntries(PackageReader& reader, vector<PackageEntry>& out) {
  return readEntryListPart(out, reader);
}

}  // namespace

bool readPackageHeader(Package& package, PackageReader& reader) {
  const int type = reader.currentType();
  if (type != PART_PACKAGE_HEADER && type != PART_BUNDLE_HEADER)
    return false;
  package.isBundle = type == PART_BUNDLE_HEADER;
  uint8_t h[kPackageHeaderSize];
  if (reader.bytesLeft() < kPackageHeaderSize || !reader.read(reinterpret_cast<char*>(h), kPackageHeaderSize))
    return false;
  package.name = nameField(h);
  package.version = loadLe32(h + 16);
  package.buildTime = loadLe32(h + 20);
  package.headerFlags = 0;
  // The flags word is optional: a 32-byte part leaves headerFlags at 0, a 36-byte part supplies
  // it.
  if (reader.bytesLeft() >= 4) {
    uint8_t f[4];
    if (!reader.read(reinterpret_cast<char*>(f), 4))
      return false;
    package.headerFlags = loadLe32(f);
  }
  package.architecture = "i386";
  reader.nextPart();

  struct Optional {
    int type;
    string* text;
    vector<PackageEntry>* entries;
  } const order[] = {
      {PART_TEXT_A, &package.textA, nullptr},
      {PART_ARCHITECTURE, &package.architecture, nullptr},
      {PART_DESCRIPTION, &package.description, nullptr},
      {PART_NOTE, &package.note, nullptr},
      {PART_DEPENDS, nullptr, &package.depends},
      {PART_PROVIDES, nullptr, &package.provides},
      {PART_CONFLICTS, nullptr, &package.conflicts},
  };
  // One pass, each row tried once. A second depends part therefore stays current, and no later row
  // matches it.
  for (const Optional& o : order) {
    if (reader.currentType() != o.type)
      continue;
    // Each row sets exactly one of text and entries, and that picks the reader.
    if (o.text ? !readText(reader, *o.text) : !readEntries(reader, *o.entries))
      return false;
    reader.nextPart();
  }
  if (reader.currentType() == PART_OPAQUE)
    package.opaque = true;
  return true;
}

bool loadPackageFile(PackageFile& package, const char* path, const char** why) {
  const char* dummy;
  // Binds to the caller's pointer or to dummy, so later assignments need no null test.
  const char*& reason = why ? *why : dummy;
  reason = "";
  package.path = path;
  package.pathCopy = path;
  ifstream file(path, ios::binary);
  if (!file.is_open()) {
    reason = "cannot open";
    return false;
  }
  PackageReader reader(file, true);
  package.totalSize = reader.totalSize();
  if (!reader) {
    reason = reader.errorText();
    return false;
  }
  struct stat st;
  // Catches both a cut file and extra bytes at its end; if fstat fails, the comparison is skipped.
  if (fstat(file.fd(), &st) == 0 && uint64_t(st.st_size) != reader.totalSize()) {
    reason = "file size differs from its header";
    return false;
  }
  package.newForm = reader.isNewForm();
  // File data and signatures are not asked for; the member loop relies on nextPart passing over
  // them to reach the next header.
  reader.setWantedTypes({PART_BUNDLE_HEADER, PART_PACKAGE_HEADER, PART_TEXT_A, PART_ARCHITECTURE,
                         PART_DESCRIPTION, PART_NOTE, PART_DEPENDS, PART_PROVIDES, PART_CONFLICTS,
                         PART_OPAQUE});
  reader.nextPart();
  if (!readPackageHeader(package, reader)) {
    reason = *reader.errorText() ? reader.errorText() : "bad package header";
    return false;
  }
  if (!package.isBundle)
    return true;
  // readPackageHeader stays on an opaque part; without this step the loop would find no member.
  if (reader.currentType() == PART_OPAQUE)
    reader.nextPart();
  while (reader.currentType() == PART_PACKAGE_HEADER) {
    // Listed before it is read, so a failed member remains in members, partly filled.
    Package* member = new Package;
    package.members.push_back(member);
    if (!readPackageHeader(*member, reader)) {
      reason = "bad bundle member";
      return false;
    }
    if (reader.currentType() == PART_OPAQUE)
      reader.nextPart();
  }
  if (package.members.empty()) {
    reason = "bundle without members";
    return false;
  }
  return true;
}
