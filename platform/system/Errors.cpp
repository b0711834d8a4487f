// Last-error numbers per thread and their texts: strerror's text for errno values, our own
// texts for the window-system and name-lookup numbers.
#include <cstring>
#include <string>

#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "platform/WinSock.h"
#include "platform/system/Text.h"

namespace {

// Keeps one error number for each thread and turns numbers into text. The general and the socket
// calls read and write the same variable, so a number set through one pair is seen through the
// other. FormatMessageW looks in the fixed table first and asks the C library only for small
// numbers the table lacks; its own failures replace the thread's number.
thread_local DWORD lastError = 0;

const char* ownText(DWORD n) {
  switch (n) {
    case ERROR_SUCCESS:
      return "The operation completed successfully";
    case ERROR_TOO_MANY_POSTS:
      return "Too many posts were made to a semaphore";
    case ERROR_INVALID_WINDOW_HANDLE:
      return "Invalid window handle";
    case ERROR_INVALID_INDEX:
      return "Invalid index";
    case ERROR_CANNOT_FIND_WND_CLASS:
      return "Cannot find window class";
    case ERROR_WINDOW_OF_OTHER_THREAD:
      return "Invalid window; it belongs to other thread";
    case ERROR_CLASS_ALREADY_EXISTS:
      return "Class already exists";
    case ERROR_CLASS_DOES_NOT_EXIST:
      return "Class does not exist";
    case ERROR_TLW_WITH_WSCHILD:
      return "Cannot create a top-level child window";
    case ERROR_INVALID_THREAD_ID:
      return "Invalid thread identifier";
    case ERROR_NOT_ENOUGH_QUOTA:
      return "Not enough quota is available to process this command";
    case ERROR_NO_ASSOCIATION:
      return "No application is associated with the specified file for this operation";
    case WSAHOST_NOT_FOUND:
      return "No such host is known";
    case WSATRY_AGAIN:
      return "A temporary error occurred during host name resolution";
    case WSANO_RECOVERY:
      return "A non-recoverable error occurred during a database lookup";
    case WSANO_DATA:
      return "The requested name is valid, but no data of the requested type was found";
    default:
      return nullptr;
  }
}

}  // namespace

DWORD GetLastError() {
  return lastError;
}
void SetLastError(DWORD error) {
  lastError = error;
}
int WSAGetLastError() {
  return int(lastError);
}
void WSASetLastError(int error) {
  lastError = DWORD(error);
}

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // From here on a failure leaves an empty string in the buffer, not its former contents.
  buffer[0] = 0;
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text;
  // The table goes first, so 0 gives the table's sentence and not the C library's word for it.
  if (const char* own = ownText(messageId)) {
    text = own;
  } else if (messageId < 4096) {
    // strerror_r's GNU form answers a pointer that may or may not be the buffer.
    char local[256];
    const char* s = strerror_r(int(messageId), local, sizeof local);
    // For a number it does not know, strerror_r makes up "Unknown error N"; that counts as having
    // no text, and the call fails below.
    if (s && std::strncmp(s, "Unknown error", 13) != 0)
      text = s;
  }
  if (text.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // no text for that number
    return 0;
  }
  std::u16string w = platform::toU16(text.c_str());
  // The size counts characters with the terminator: a text of 10 needs 11. A text that does not
  // fit is refused whole, never cut, while the returned length leaves the terminator out.
  if (w.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(w.begin(), w.end(), buffer);
  buffer[w.size()] = 0;
  return DWORD(w.size());
}
