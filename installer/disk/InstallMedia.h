// The local installation media: the FAT disk that installs itself ("-hdd-install") and the CD,
// both mounted on "/floppy", and whole files read from them into memory.
#pragma once

#include "installer/init/InstallContext.h"

#include <cstdint>

namespace installer {

// The drives a CD may be in, in the order they are tried; ended by null.
extern const char* const cdDevices[];

// Files on the hard-disk medium.
extern const char* const autorunScriptPath;   // required: the new system's start script
extern const char* const choosePath;          // present: show the package menu
extern const char* const virtualMachinePath;  // present: the system runs in a virtual machine
extern const char* const bootRecordPath;      // 512-byte boot record for the disk's first sector

// The whole content of one file. Owns data (runtime allocation); empty files have none.
struct PackageImage {
  int size = 0;
  uint8_t* data = nullptr;

  PackageImage() = default;
  ~PackageImage() { release(); }
  PackageImage(PackageImage&& other) noexcept : size(other.size), data(other.data) {
    other.size = 0;
    other.data = nullptr;
  }
  PackageImage& operator=(PackageImage&&) = delete;
  PackageImage(const PackageImage&) = delete;
  PackageImage& operator=(const PackageImage&) = delete;
  void release();
};

// Reads the file whole into image (released first). Fails on open, status, allocation or read
// errors, on an early end of file and on files of 2 GiB or more.
[[nodiscard]] bool readWholeFile(PackageImage& image, const char* path);

// Walks the disk table for up to 20 seconds, mounting each whole device as vfat on "/floppy";
// the first that holds autorun.scr stays mounted and becomes the context's disk. Shows the
// search with progress dots; prints "FATAL ERROR: No hard disk found" when it fails.
[[nodiscard]] bool findHardDiskMedium(InstallContext& context);

// Mounts the first CD drive that holds a disc on "/floppy" (read-only iso9660), trying all of
// them up to 20 times a second apart; prints "FATAL ERROR: no CD-ROM found" when none does.
[[nodiscard]] bool mountCdrom();

}  // namespace installer
