// The kept file-status record (see ConfigRecord.h).
#include "installer/disk/ConfigRecord.h"

#include <cstring>

namespace installer {

namespace {

// Converts file status to and from a fixed byte layout, least significant byte first whatever the
// machine. assign narrows a stat result into the members, encode writes them at fixed offsets and
// decode reads the same offsets back, so those two must change together. The 64-bit helpers build
// on the 32-bit ones, low half first.
void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put64(uint8_t* at, uint64_t value) {
  put32(at, static_cast<uint32_t>(value));
  put32(at + 4, static_cast<uint32_t>(value >> 32));
}

uint32_t get32(const uint8_t* at) {
  // Widened before shifting: a byte of 0x80 moved up 24 places would not fit a signed int.
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint64_t get64(const uint8_t* at) {
  return uint64_t(get32(at)) | uint64_t(get32(at + 4)) << 32;
}

}  // namespace

bool ConfigRecord::assign(const struct stat& status) {
  // Checked before the first member is set, so a refused status leaves the record unchanged. The
  // largest size accepted is 4294967295.
  if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > 0xFFFFFFFFu)
    return false;
  device = status.st_dev;
  inode = static_cast<uint32_t>(status.st_ino);
  mode = status.st_mode;
  links = static_cast<uint32_t>(status.st_nlink);
  owner = status.st_uid;
  group = status.st_gid;
  rdev = status.st_rdev;
  size = static_cast<uint32_t>(status.st_size);
  blockSize = static_cast<uint32_t>(status.st_blksize);
  blocks = static_cast<uint32_t>(status.st_blocks);
  accessTime = static_cast<int32_t>(status.st_atime);
  modifyTime = static_cast<int32_t>(status.st_mtime);
  changeTime = static_cast<int32_t>(status.st_ctime);
  return true;
}

void ConfigRecord::encode(uint8_t (&out)[configRecordSize]) const {
  // The gaps between fields, such as bytes 8 to 11 and 40 to 43, are not written below and would
  // otherwise keep whatever the caller's array held.
  std::memset(out, 0, sizeof out);
  put64(out + 0, device);
  put32(out + 12, inode);
  put32(out + 16, mode);
  put32(out + 20, links);
  put32(out + 24, owner);
  put32(out + 28, group);
  put64(out + 32, rdev);
  put32(out + 44, size);
  put32(out + 48, blockSize);
  put32(out + 52, blocks);
  put32(out + 56, static_cast<uint32_t>(accessTime));
  put32(out + 64, static_cast<uint32_t>(modifyTime));
  put32(out + 72, static_cast<uint32_t>(changeTime));
}

ConfigRecord ConfigRecord::decode(const uint8_t (&in)[configRecordSize]) {
  ConfigRecord record;
  record.device = get64(in + 0);
  record.inode = get32(in + 12);
  record.mode = get32(in + 16);
  record.links = get32(in + 20);
  record.owner = get32(in + 24);
  record.group = get32(in + 28);
  record.rdev = get64(in + 32);
  record.size = get32(in + 44);
  record.blockSize = get32(in + 48);
  record.blocks = get32(in + 52);
  // The cast restores the sign: a time of -1 is stored as four 0xFF bytes and comes back as -1.
  record.accessTime = static_cast<int32_t>(get32(in + 56));
  record.modifyTime = static_cast<int32_t>(get32(in + 64));
  record.changeTime = static_cast<int32_t>(get32(in + 72));
  return record;
}

}  // namespace installer
