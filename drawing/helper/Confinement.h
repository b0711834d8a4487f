// What the picture helper (PictureHelperMain.cpp) may still do once it starts decoding: a
// seccomp filter and, where the kernel has Landlock, the folders it may read. A decoder taken
// over by a crafted picture can then write nothing but the answer, open no socket, start no
// program and signal no other process. Standard headers only, like the rest of the helper.
#pragma once

#include <string>
#include <vector>

namespace picture_helper {

// What decoding may read once confined.
enum class Reading {
  nothing,   // no file at all: the decoder's module is loaded before (raster pictures)
  readOnly,  // files opened for reading only, beneath `readable` where Landlock holds (SVG)
};

// Before anything else: no program it could start gains privileges (set-user-id files and file
// capabilities do nothing), which the filter and Landlock also require. False when refused.
[[nodiscard]] bool forbidNewPrivileges();

// Closes every descriptor past standard error: the program that started the helper may have
// left some open (its X connection, its server's socket).
void closeInheritedDescriptors();

// Confines this process and all its threads for good. False, with the reason on standard
// error, when the filter could not be installed: the caller then decodes nothing.
[[nodiscard]] bool confine(Reading reading, std::vector<std::string> const& readable);

}  // namespace picture_helper
