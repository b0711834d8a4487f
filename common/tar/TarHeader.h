// The 512-byte header block of tar archives: the fields the writer fills, the checksum in both
// forms found in the wild, and the numbers and names the reader takes from a block.
//
// Layout (offsets in bytes; numbers are octal ASCII): name 0 (100), mode 100 (8), owner 108 (8),
// group 116 (8), size 124 (12), modification time 136 (12), checksum 148 (8), type 156 (1),
// link name 157 (100); ustar adds its magic at 257 and a name prefix at 345 (155).
#pragma once

#include <cstdint>

#include "runtime/String.h"

namespace tar {

constexpr unsigned blockSize = 512;
constexpr unsigned nameSize = 100;
// The largest size that the 11 octal digits of the size field can hold.
constexpr uint64_t maxOctalSize = (uint64_t(1) << 33) - 1;

// The sum of the header's bytes with the checksum field taken as eight spaces; signed counts
// bytes of 0x80 and above as negative (as this program has always written it), unsigned as
// 128 to 255 (as GNU tar and Python write it).
int64_t headerChecksum(unsigned char const* block, bool signedBytes);

// Fills a header for a file ('0') or a directory ('5', size 0) with the checksum written
// signed. The name must be shorter than 100 bytes and the size at most maxOctalSize.
void formatHeader(unsigned char* block, string const& name, char type, uint64_t size, uint32_t mtime);

bool isZeroBlock(unsigned char const* block);
// Whether the stored checksum matches either form of the computed one.
bool checksumMatches(unsigned char const* block);
// A numeric field: octal digits (leading spaces, ending at a NUL or space), or GNU's base-256
// form when the first byte has its top bit set. False when it is neither or does not fit.
[[nodiscard]] bool parseNumber(unsigned char const* field, unsigned width, uint64_t& value);
// The member's name: the ustar prefix (when the block carries the ustar magic) + "/" + name.
string headerName(unsigned char const* block);
// The link name of a link member (up to 100 bytes from offset 157).
string headerLinkName(unsigned char const* block);

// Whether a member name may be unpacked below a directory: relative, no ".." component, no
// NUL. "." components are allowed and dropped by cleanName.
bool isSafeName(string const& name);
// The name without "." components, doubled or trailing separators.
string cleanName(string const& name);

}  // namespace tar
