// Reading announced files from the installation server (see FileTransfer.h).
#include "installer/remote/FileTransfer.h"

#include "installer/remote/RemoteSession.h"

#include <climits>
#include <cstring>

namespace installer {
namespace {

// Sends RETR on the transfer's link; the answer lands in the transfer's frame.
int requestNext(FileTransfer& transfer) {
  RemoteFrame request;
  clearFrame(request);
  memcpy(request.text(), "RETR", 4);
  // The same four bytes ask for a header or a data block, so the caller must know which is due.
  buildFrame(*transfer.link, request, 4);
  return sendWithRetry(*transfer.interface, *transfer.link, request, transfer.frame, retrTimeout, retrTries);
}

}  // namespace

// Walks from line end to line end with bounded searches, since the payload need not be terminated.
// "FILE\nbase\n1200" gives the name "base" and the size 1200. The name is stored before the size
// is checked, so a malformed size leaves the new name beside the old fileSize.
FileHeader parseFileHeader(FileTransfer& transfer, const char* payload, unsigned length) {
  const char* end = payload + length;
  auto* first = static_cast<const char*>(memchr(payload, '\n', length));
  if (!first)
    return FileHeader::malformed;
  const char* name = first + 1;
  auto* second = static_cast<const char*>(memchr(name, '\n', size_t(end - name)));
  if (!second)
    return FileHeader::malformed;
  size_t nameLength = size_t(second - name);
  if (nameLength > sizeof transfer.name - 1)
    nameLength = sizeof transfer.name - 1;
  memcpy(transfer.name, name, nameLength);
  transfer.name[nameLength] = 0;
  // The size runs to the next line end or to the end of the payload: an optional sign and
  // decimal digits, nothing else, within an int.
  const char* p = second + 1;
  auto* sizeEnd = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
  if (!sizeEnd)
    sizeEnd = end;
  bool negative = p < sizeEnd && *p == '-';
  if (p < sizeEnd && (*p == '-' || *p == '+'))
    ++p;
  // Catches an empty size and a lone sign.
  if (p == sizeEnd)
    return FileHeader::malformed;
  long long size = 0;
  for (; p < sizeEnd; ++p) {
    if (*p < '0' || *p > '9')
      return FileHeader::malformed;
    size = size * 10 + (*p - '0');
    // Checked after each digit, so the next multiplication cannot overflow: 2147483648 is refused
    // at its last digit.
    if (size > INT_MAX)
      return FileHeader::malformed;
  }
  // "-0" passes as 0, "-5" does not.
  if (negative && size != 0)
    return FileHeader::malformed;
  transfer.fileSize = int(size);
  return FileHeader::file;
}

FileHeader retrieveFileHeader(FileTransfer& transfer) {
  transfer.bytesRead = 0;
  // Offset and length both at 0 count as a used-up block, so the first readRemoteData sends a
  // request.
  transfer.blockOffset = 0;
  transfer.fileSize = 0;
  transfer.blockLength = 0;
  if (requestNext(transfer) < 0)
    return FileHeader::noAnswer;
  if (!transfer.frame.startsWith("FILE")) {
    transfer.fileSize = 0;
    transfer.name[0] = 0;
    return FileHeader::end;
  }
  return parseFileHeader(transfer, transfer.frame.text(), transfer.frame.payloadLength());
}

int readRemoteData(FileTransfer& transfer, char* buffer, unsigned maximum) {
  if (transfer.blockOffset == transfer.blockLength) {
    if (requestNext(transfer) < 0)
      return -1;
    transfer.blockLength = transfer.frame.payloadLength();
    transfer.blockOffset = 0;
    // An empty block ends the file; fileSize is not consulted. Callers must stop at 0, because
    // another call would send another request.
    if (transfer.blockLength == 0)
      return 0;
  }
  unsigned count = transfer.blockLength - transfer.blockOffset;
  if (count > maximum)
    count = maximum;
  // The block stays in transfer.frame between calls: 1000 bytes read with a maximum of 400 come
  // out as 400, 400 and 200.
  memcpy(buffer, transfer.frame.payload() + transfer.blockOffset, count);
  transfer.blockOffset += count;
  transfer.bytesRead += count;
  return int(count);
}

}  // namespace installer
