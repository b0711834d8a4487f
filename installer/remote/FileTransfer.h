// One file announced by the installation server: its header and its data, read block by block
// with RETR requests on the session's link.
#pragma once

#include "installer/remote/NetInterface.h"
#include "installer/remote/RemoteFrame.h"

namespace installer {

struct FileTransfer {
  char name[80] = {};
  int fileSize = 0;
  unsigned blockLength = 0;  // payload length of the current data block
  long long bytesRead = 0;   // of this file
  unsigned blockOffset = 0;  // bytes of the current block already handed out
  RemoteFrame frame;         // the last answer received
  NetInterface* interface = nullptr;
  RemoteLink* link = nullptr;
};

// What a request for the next file header brought.
enum class FileHeader {
  file,       // a FILE header with a name and a size that is not negative
  end,        // a different answer: the list of files is complete
  malformed,  // a FILE header without its line ends or with a bad size
  noAnswer,   // no accepted answer after every try
};

// Parses a FILE payload of `length` bytes; lines are looked for within the payload only. The
// name (cut to 79 characters) and size go into the transfer.
[[nodiscard]] FileHeader parseFileHeader(FileTransfer& transfer, const char* payload, unsigned length);

// Asks for the next file header.
[[nodiscard]] FileHeader retrieveFileHeader(FileTransfer& transfer);

// Copies up to `maximum` bytes of the file, asking for the next block when the current one is
// used up: the count, 0 at the end of the file, -1 when the server stopped answering.
[[nodiscard]] int readRemoteData(FileTransfer& transfer, char* buffer, unsigned maximum);

// The timing of RETR requests: 300 tries of 20 ms.
constexpr uint64_t retrTimeout = 20000;
constexpr unsigned retrTries = 300;

}  // namespace installer
