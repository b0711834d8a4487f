// Formatting one partition with the installer's ext2/ext3 formatter, showing its percentage.
#pragma once

namespace installer {

// Formats the partition device as "system" (with a journal where its size allows one) and shows
// "\r<label> <n>%" as it goes. Answers false silently when the device does not open (a small
// disk has no partition 2), and after "failed formatting" when a write fails.
[[nodiscard]] bool formatWithProgress(const char* partition, const char* label);

}  // namespace installer
