// Reading file lists (DROPFILES blocks, the CF_HDROP content). The block may come from anywhere
// (another window, a drop): every offset is checked against the block's size, and a list whose
// names run past the end simply ends there.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/WinBase.h"
#include "platform/WinClipboard.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/system/Text.h"

namespace platform {
namespace {

constexpr std::size_t headerBytes = 20;

std::uint32_t le32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Where a reader stopped last: asking for the names in order (as every caller does) continues
// from there instead of walking the block from its start again for each one.
struct Resume {
  HDROP drop = nullptr;
  const std::string* bytes = nullptr;
  std::size_t size = 0;
  UINT index = 0;
  std::size_t offset = 0;
};

struct Reader {
  std::mutex mutex;
  Resume last;
};

Reader& reader() {
  static auto* r = new Reader;
  return *r;
}

// The end of the name starting at `at` (the offset of its terminator), or npos when the name
// has no terminator inside the block.
std::size_t nameEnd(const std::string& b, std::size_t at, bool wide) {
  if (wide) {
    for (std::size_t i = at; i + 1 < b.size(); i += 2)
      if (!b[i] && !b[i + 1])
        return i;
    return std::string::npos;
  }
  std::size_t end = b.find('\0', at);
  return end;
}

std::u16string nameAt(const std::string& b, std::size_t at, std::size_t end, bool wide) {
  if (!wide)
    return toU16(b.substr(at, end - at).c_str());
  std::u16string out;
  out.reserve((end - at) / 2);
  for (std::size_t i = at; i < end; i += 2)
    out += char16_t(std::uint8_t(b[i]) | std::uint8_t(b[i + 1]) << 8);
  return out;
}

}  // namespace
}  // namespace platform

using namespace platform;

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR name, UINT size) {
  std::string* b = drop ? globalBytes(drop) : nullptr;
  if (!b || b->size() < headerBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t first = le32(*b, 0);
  bool wide = le32(*b, 16) != 0;
  if (first < headerBytes || first >= b->size())
    return 0;
  std::size_t unit = wide ? 2 : 1;
  Reader& r = reader();
  std::lock_guard lock(r.mutex);
  // Continue from the last place when this is the same block, at or after its index.
  UINT at = 0;
  std::size_t offset = first;
  if (r.last.drop == drop && r.last.bytes == b && r.last.size == b->size() && index != 0xFFFFFFFF &&
      index >= r.last.index && r.last.offset >= first) {
    at = r.last.index;
    offset = r.last.offset;
  }
  for (;;) {
    std::size_t end = offset < b->size() ? nameEnd(*b, offset, wide) : std::string::npos;
    // The list ends at its empty name, or where the block ends without one.
    if (end == std::string::npos || end == offset) {
      r.last = Resume{};
      return index == 0xFFFFFFFF ? at : 0;
    }
    if (at == index) {
      r.last = Resume{drop, b, b->size(), at, offset};
      std::u16string text = nameAt(*b, offset, end, wide);
      if (!name || size == 0)
        return UINT(text.size());
      UINT count = UINT(std::min<std::size_t>(text.size(), size - 1));
      std::copy(text.begin(), text.begin() + count, name);
      name[count] = 0;
      return count;
    }
    ++at;
    offset = end + unit;
  }
}
