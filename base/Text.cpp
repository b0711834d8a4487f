// Small text helpers: formatting, error texts, number lists, rounding, addresses, points.
#include "base/Text.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

string formatString(char const* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0)
    return string();
  // vsnprintf returns the length the whole text would have had, so a 2000-character result gives n
  // = 2000 and is cut to 1023; without the cut the string would be read past the buffer.
  if (n > int(sizeof buffer) - 1)
    n = int(sizeof buffer) - 1;
  return string(buffer, unsigned(n));
}

string errnoText(char const* what, int n) {
  char text[256];
  // The GNU strerror_r answers a pointer that need not be the buffer.
  char const* message = strerror_r(n, text, sizeof text);
  return formatString("%s failed: %s(%u)", what, message, unsigned(n));
}

vector<uint32_t> makeU32Vector(uint32_t first, ...) {
  vector<uint32_t> values;
  va_list args;
  va_start(args, first);
  // The first value is tested too, so a lone end mark gives an empty vector. A call without the
  // mark reads past its arguments.
  for (uint32_t v = first; v != 0xFFFFFFFFu; v = va_arg(args, uint32_t))
    values.push_back(v);
  va_end(args);
  return values;
}

int roundToInt(double value) {
  // The rounded value must fit an int; 2.5 gives 3 and -2.5 gives -3.
  return int(std::round(value));
}

string inetToString(uint32_t address) {
  char text[INET_ADDRSTRLEN];
  in_addr a;
  a.s_addr = address;
  if (!inet_ntop(AF_INET, &a, text, sizeof text))
    return string();
  return string(text);
}

string nameWithNumber(char const* name, uint32_t number) {
  char text[81];
  int n = std::snprintf(text, sizeof text, "%s-%u", name, number);
  if (n < 0)
    return string();
  // A long name pushes the number out of the 80 characters.
  return string(text, n > 80 ? 80u : unsigned(n));
}

ostream& operator<<(ostream& os, Point const& p) {
  return os << p.x << "," << p.y;
}
