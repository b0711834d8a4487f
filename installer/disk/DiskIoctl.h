// The block-device and CD-ROM requests of the disk preparation, by number: the installer's C
// library and the test machine's kernel headers must agree on them.
#pragma once

namespace installer {

// Answers success on a CD-ROM drive (with or without a disc); fails on everything else.
constexpr unsigned long cdromDriveStatus = 0x5326;
// The device's size in bytes into a uint64_t.
constexpr unsigned long blockGetSize64 = 0x80081272;
// Makes the kernel read the partition table again and renew the partition devices.
constexpr unsigned long blockRereadPartitions = 0x125F;

}  // namespace installer
