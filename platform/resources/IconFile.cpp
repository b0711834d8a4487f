// Reading icon and cursor files: directory, choice of image, and the bounds of its parts.
#include "platform/resources/IconFile.h"

#include <cstdlib>

#include "runtime/ByteOrder.h"

namespace platform {

// Parses one image out of an icon or cursor file in a single pass that stops at the first failed
// check. The directory is searched for the best entry, that entry's header is validated, and the
// sizes of the parts are added up against the entry's length. The result is pointers into the
// input, filled in last. Later reads rely on the earlier checks, so their order matters.
bool parseIconFile(const std::uint8_t* data, std::size_t size, bool cursor, int want, IconImage* image,
                   std::string* error) {
  if (!data || size < 6 || loadLe16(data) != 0 || loadLe16(data + 2) != (cursor ? 2 : 1)) {
    *error = cursor ? "not a cursor file" : "not an icon file";
    return false;
  }
  unsigned count = loadLe16(data + 4);
  // This bounds the whole directory, so the loop below can read 16 bytes per entry unchecked.
  if (count == 0 || count > 64 || size < 6 + 16 * std::size_t(count)) {
    *error = "bad image count";
    return false;
  }
  unsigned best = 0;
  int bestDistance = -1;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + 6 + 16 * i;
    // The width is one byte, so 0 stands for 256.
    int side = entry[0] ? entry[0] : 256;
    // Without a wanted size the index is the distance, so entry 0 wins. A tie keeps the earlier
    // entry: for 24, sides 16 and 32 are both 8 away.
    int distance = want > 0 ? std::abs(side - want) : int(i);
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  const std::uint8_t* entry = data + 6 + 16 * best;
  std::uint32_t length = loadLe32(entry + 8);
  std::uint32_t offset = loadLe32(entry + 12);
  // The offset is tested first so that the subtraction cannot wrap. At least 40 bytes make the
  // fixed header reads below valid.
  if (offset > size || length > size - offset || length < 40) {
    *error = "image lies outside the file";
    return false;
  }
  const std::uint8_t* dib = data + offset;
  std::uint32_t headerSize = loadLe32(dib);
  std::int32_t width = std::int32_t(loadLe32(dib + 4));
  std::int32_t doubled = std::int32_t(loadLe32(dib + 8));
  unsigned planes = loadLe16(dib + 12);
  unsigned bits = loadLe16(dib + 14);
  std::uint32_t compression = loadLe32(dib + 16);
  std::uint32_t used = loadLe32(dib + 32);
  if (headerSize < 40 || headerSize > length || planes != 1 || compression != 0) {
    *error = "unsupported image header";
    return false;
  }
  // The header's height counts colour and mask rows together: 64 means 32 of each.
  if (width < 1 || width > 256 || doubled < 2 || doubled > 512 || doubled % 2 != 0) {
    *error = "bad image size";
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    *error = "unsupported colour depth";
    return false;
  }
  int height = doubled / 2;
  std::size_t colourCount = bits <= 8 ? (used && used <= (1u << bits) ? used : (1u << bits)) : 0;
  // Rows round up to whole 32-bit words: 33 pixels at 1 bit give 64 / 32 * 4 = 8 bytes.
  std::size_t colourStride = (std::size_t(width) * bits + 31) / 32 * 4;
  std::size_t maskStride = (std::size_t(width) + 31) / 32 * 4;
  std::size_t need = headerSize + colourCount * 4 + (colourStride + maskStride) * std::size_t(height);
  if (need > length) {
    *error = "image data is cut short";
    return false;
  }
  IconImage out;
  out.width = width;
  out.height = height;
  if (cursor) {
    out.hotspotX = loadLe16(entry + 4) < unsigned(width) ? loadLe16(entry + 4) : 0;
    out.hotspotY = loadLe16(entry + 6) < unsigned(height) ? loadLe16(entry + 6) : 0;
  }
  out.bitsPixel = int(bits);
  out.header = dib;
  out.headerSize = headerSize;
  out.colours = dib + headerSize;
  out.colourCount = int(colourCount);
  out.pixels = out.colours + colourCount * 4;
  out.mask = out.pixels + colourStride * std::size_t(height);
  *image = out;
  return true;
}

}  // namespace platform
