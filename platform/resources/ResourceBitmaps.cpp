// Bitmap resources: the packed bitmap (header, colour table, rows) checked against its size and
// handed to CreateDIBitmap, which decodes it as any caller's bitmap.
#include "platform/WinBase.h"
#include "platform/WinGdi.h"
#include "platform/WinResource.h"
#include "platform/resources/Icons.h"
#include "runtime/ByteOrder.h"

namespace platform {

// Turns a packed bitmap resource into a bitmap handle. The header is read field by field and
// checked, the space for colour table and rows is worked out, and only then does CreateDIBitmap
// get pointers into the data. Failures return null with the last error set.
HBITMAP bitmapFromPackedDib(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 40) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::uint32_t headerSize = loadLe32(data);
  std::int32_t width = std::int32_t(loadLe32(data + 4));
  std::int32_t height = std::int32_t(loadLe32(data + 8));
  unsigned bits = loadLe16(data + 14);
  std::uint32_t compression = loadLe32(data + 16);
  std::uint32_t used = loadLe32(data + 32);
  // A negative height means rows stored top down; widening before negating keeps the lowest 32-bit
  // value from overflowing.
  long long rows = height < 0 ? -(long long)height : height;
  if (headerSize < 40 || headerSize > size || width <= 0 || rows == 0 || rows > 0x8000 || width > 0x8000 ||
      compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A count of zero or one too large for the depth means the full table, 16 entries at 4 bits.
  std::size_t colours = bits <= 8 ? (used && used <= (1u << bits) ? used : (1u << bits)) : 0;
  std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  // At 24 bits, 5 pixels take 151 / 32 * 4 = 16 bytes a row.
  if (headerSize + colours * 4 + stride * std::size_t(rows) > size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* info = reinterpret_cast<const BITMAPINFO*>(data);  // resources are 8-byte aligned
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, data + headerSize + colours * 4, info,
                                  DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace platform
