// recodeText over MultiByteToWideChar and WideCharToMultiByte.
#include "common/convert/RecodeText.h"

#include "platform/Win32.h"
#include "runtime/Vector.h"

// Converts in two legs, source code page to UTF-16 and UTF-16 to target, each calling the system
// once to measure and once to fill.
string recodeText(string const& text, uint32_t fromCodePage, uint32_t toCodePage) {
  // The size cap keeps the casts to int from going negative.
  if (text.empty() || text.size() > 0x7FFFFFFFu / 4)
    return string();
  int wide = MultiByteToWideChar(fromCodePage, 0, text.data(), int(text.size()), nullptr, 0);
  if (wide <= 0)
    return string();
  vector<char16_t> units;
  units.resize(unsigned(wide));
  if (MultiByteToWideChar(fromCodePage, 0, text.data(), int(text.size()),
                          reinterpret_cast<LPWSTR>(units.data()), wide) != wide)
    return string();
  // Passing the explicit length wide means no terminator is counted or written.
  int bytes = WideCharToMultiByte(toCodePage, 0, reinterpret_cast<LPCWSTR>(units.data()), wide, nullptr, 0,
                                  nullptr, nullptr);
  if (bytes <= 0)
    return string();
  string out;
  out.resize(unsigned(bytes));
  if (WideCharToMultiByte(toCodePage, 0, reinterpret_cast<LPCWSTR>(units.data()), wide, out.data(), bytes,
                          nullptr, nullptr) != bytes)
    return string();
  return out;
}
