// What the self-installing FAT disk gives the installation besides its packages, taken into
// memory before the disk is overwritten, and written to the new system afterwards.
#pragma once

#include "installer/disk/BootRecord.h"
#include "installer/disk/InstallMedia.h"

namespace installer {

struct HardDiskMedium {
  bool choose = false;          // "/floppy/CHOOSE": show the package menu
  bool virtualMachine = false;  // "/floppy/VM"
  PackageImage script;          // "/floppy/autorun.scr"
  bool hasBootRecord = false;   // read only without CHOOSE and VM
  uint8_t bootRecord[sectorBytes] = {};

  // The medium's boot record replaces the disk's first sector only when neither file is there.
  [[nodiscard]] bool usesOwnBootRecord() const { return !choose && !virtualMachine; }
};

// Notes CHOOSE and VM on the mounted medium.
void noteMediumMarkers(HardDiskMedium& medium);

// Reads the script and, when the medium uses its own, the boot record. Prints the FATAL line
// ("could not read configuration", "Couldn't open mbr file", "Couldn't read mbr file").
[[nodiscard]] bool readMediumFiles(HardDiskMedium& medium);

// Writes the medium's boot record to the disk's first sector ("Couldn't open disk",
// "Couldn't write to disk"). The sector ends in 0x55 0xAA when the file is a boot record, so the
// disk preparation keeps its code.
[[nodiscard]] bool writeMediumBootRecord(const char* disk, const HardDiskMedium& medium);

// Puts the script on the new system as "/flash/rw/autorun.scr" and, for a virtual machine, the
// empty "/flash/rw/ENABLE_X86_64" ("couldn't make script", "Writing configuration failed").
[[nodiscard]] bool writeMediumScript(const HardDiskMedium& medium);

}  // namespace installer
