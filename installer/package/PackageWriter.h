// PackageWriter: an output stream that writes the package file format onto a seekable target
// (it goes back to fill in part headers and the file header). Nothing is written once the
// stream has failed; a target that cannot seek fails the stream at the first header.
#pragma once

#include "runtime/Ostream.h"

#include <cstdint>

class PackageWriter : public ostream {
 public:
  // The target must stand at the start of the file to be written.
  PackageWriter(ostream& target, bool newForm);
  // Finishes the file.
  ~PackageWriter() override;

  // Starts a part: remembers its type and place and leaves room for its header.
  void beginPart(uint16_t type);
  // Writes the current part's header {type, length} and returns to the end.
  void endPart();
  // Writes the file header {magic, size - 8}; later calls do nothing.
  void finish();
  void close() { finish(); }

  // A whole part at once.
  void writePart(uint16_t type, const void* data, unsigned length);

 private:
  // Writes bytes at an earlier position and comes back to the end.
  void patch(long long at, const uint8_t* bytes, unsigned n);

  bool newForm_;
  bool finished_ = false;
  bool inPart_ = false;
  uint16_t partType_ = 0;
  long long start_ = 0;
  long long partStart_ = 0;
};
