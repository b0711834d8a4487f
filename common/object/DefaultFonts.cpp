// Building the default font records of DefaultFonts.h.
#include "common/object/DefaultFonts.h"

#include <cstring>

// The letter only picks height and face; the rest of the record is common. An unknown letter
// returns before anything is built, so the copy below always has a face.
vector<uint8_t> defaultFont(char which) {
  int32_t height;
  char const* face;
  switch (which) {
    case 'A':
      height = 11, face = "Bitstream Vera Sans";
      break;
    case 'B':
      height = 9, face = "Bitstream Vera Sans";
      break;
    case 'C':
      height = 9, face = "Bitstream Vera Sans Mono";
      break;
    default:
      return {};
  }
  vector<uint8_t> record(60, 0);
  int32_t const words[5] = {height, 0, 0, 0, 400};
  // Low byte first whatever the host's byte order: 400 is 0x190, so offsets 16 to 19 get 0x90,
  // 0x01, 0, 0.
  for (unsigned w = 0; w < 5; ++w)
    for (unsigned b = 0; b < 4; ++b)
      record[w * 4 + b] = uint8_t(uint32_t(words[w]) >> (8 * b));
  record[20 + 3] = 1;  // character set
  // The longest face has 24 characters, so the 32 bytes from offset 28 always keep a closing NUL
  // from the zero fill.
  std::memcpy(record.data() + 28, face, std::strlen(face));
  return record;
}
