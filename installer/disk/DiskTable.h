// The disks the installer may install onto, in the order it looks for them.
#pragma once

namespace installer {

struct DiskEntry {
  const char* device;       // whole-disk device; partitions are this path followed by 1, 2
  const char* description;  // what the console calls it
};

// Ended by an entry whose device is null.
extern const DiskEntry diskTable[];

}  // namespace installer
