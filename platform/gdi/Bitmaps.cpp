// Bitmaps: compatible and monochrome bitmaps, device-independent bitmaps and DIB sections,
// reading them back, and BitBlt between contexts.
#include <cstring>

#include "platform/gdi/Raster.h"

using namespace platform;
using platform::raster::Pixels;

namespace {

constexpr int maxSide = 32767;  // cairo's limit for an image surface

// Zero passes here on purpose: the callers go on to answer an empty size with the default bitmap.
// A negative side counts as a bad parameter, a side above the limit as lack of memory.
bool sizeOk(LONG width, LONG height) {
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (width > maxSide || height > maxSide) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

// Accepts the null that a failed makeBitmap gives and turns it into the out-of-memory error, so
// callers can pass that result straight on.
HBITMAP add(const GdiObjectPtr& bitmap) {
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(addGdiObject(bitmap));
}

// Row 0 is the top row of the picture for every surface. The offset is computed in a signed type
// because a bottom-up DIB section has a negative stride, where later rows lie at lower addresses.
std::uint32_t* surfaceRow(cairo_surface_t* s, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                          std::intptr_t(y) * cairo_image_surface_get_stride(s));
}

// Only a memory context with a monochrome bitmap selected counts; a handle that finds no context,
// or another kind of context, gives false and so leads to a 32-bit bitmap.
bool monoContext(HDC hdc) {
  DcPtr dc = findDcPtr(hdc);
  if (!dc || dc->kind != DeviceContext::Kind::Memory)
    return false;
  GdiObjectPtr b = findGdiObject(dc->bitmap, GdiObject::Kind::Bitmap);
  return b && b->monochrome();
}

// A header we can read: its size, a width, a height, one plane, a depth we know, no compression.
bool headerOk(const BITMAPINFOHEADER* h, bool sectionOnly) {
  // The height is signed, negative meaning top-down rows, so both ends are checked. Callers take
  // std::abs of the height and multiply sizes only after this has passed. A larger biSize is
  // accepted, so whatever follows the header must be located through biSize.
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 || h->biPlanes != 1 ||
      h->biWidth > maxSide || h->biHeight > maxSide || h->biHeight < -maxSide || h->biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  int bpp = h->biBitCount;
  bool known = sectionOnly ? bpp == 32 : (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32);
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// DIB rows are padded to four bytes. A width of 5 at 24 bits is 120 bits: (120 + 31) / 32 = 4
// words, so 16 bytes for 15 bytes of pixels.
std::size_t dibStride(LONG width, int bpp) {
  return ((std::size_t(width) * bpp + 31) / 32) * 4;
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (!findDc(hdc) || !sizeOk(width, height))
    return nullptr;
  // An empty size gives the shared default bitmap, which is not added to the handle table again
  // here.
  if (width == 0 || height == 0)
    return static_cast<HBITMAP>(defaultBitmap());
  return add(makeBitmap(width, height, monoContext(hdc) ? 1 : 32));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (!sizeOk(width, height))
    return nullptr;
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0)
    return static_cast<HBITMAP>(defaultBitmap());
  GdiObjectPtr b = makeBitmap(width, height, int(bitsPerPixel));
  if (b && bits) {
    // Rows of this call are padded to two bytes, unlike the four of a DIB, so dibStride does not
    // fit here. A width of 17 at 1 bit gives (17 + 15) / 16 * 2 = 4 bytes.
    std::size_t stride = ((std::size_t(width) * bitsPerPixel + 15) / 16) * 2;
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* src = in + stride * y;
      std::uint32_t* out = surfaceRow(b->surface, y);
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit: x = 9 tests 0x40 of byte 1. Monochrome pixels are
        // also stored as 32-bit values, white for a set bit and black for a clear one, and BitBlt
        // relies on that. The alpha byte is forced to opaque, whatever a 32-bit source holds in
        // its fourth byte.
        if (bitsPerPixel == 1)
          out[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
        else if (bitsPerPixel == 24)
          out[x] = 0xFF000000u | (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x];
        else
          out[x] = 0xFF000000u | (src[4 * x + 2] << 16) | (src[4 * x + 1] << 8) | src[4 * x];
      }
    }
    // The pixels were written behind cairo's back, so it has to be told before it draws with this
    // surface again.
    cairo_surface_mark_dirty(b->surface);
  }
  return add(b);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (hdc && !findDc(hdc))
    return nullptr;
  // The size comes from this header alone; the layout of the bits is described separately by info,
  // which is checked below only when CBM_INIT asks for the bits to be read.
  if (!headerOk(header, false) || usage != DIB_RGB_COLORS)
    return nullptr;
  LONG width = header->biWidth, height = std::abs(header->biHeight);
  GdiObjectPtr b = makeBitmap(width, height, monoContext(hdc) ? 1 : 32);
  if (!b)
    return add(b);
  if (init & CBM_INIT) {
    if (!bits || !headerOk(info ? &info->bmiHeader : nullptr, false)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    // A colour count of 0 means a full table, 16 entries at 4 bits. A larger count than the depth
    // can index is cut, so 300 at 8 bits becomes 256. Depths above 8 use no table.
    DWORD tableSize = bpp <= 8 ? (h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << bpp) : 1u << bpp) : 0;
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(info) + h.biSize);
    LONG rows = std::min<LONG>(height, std::abs(h.biHeight));
    // The two headers may disagree on the width, so only the columns both have are copied. The
    // stride below still comes from the full width of the data, since that is how its rows are
    // spaced.
    LONG cols = std::min<LONG>(width, h.biWidth);
    std::size_t stride = dibStride(h.biWidth, bpp);
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (LONG y = 0; y < rows; ++y) {
      // Bottom-up data (a positive height) holds the last row first.
      const std::uint8_t* src = in + stride * (h.biHeight > 0 ? rows - 1 - y : y);
      std::uint32_t* out = surfaceRow(b->surface, y);
      for (LONG x = 0; x < cols; ++x) {
        std::uint32_t index = 0, pixel;
        switch (bpp) {
          case 1:
            index = (src[x / 8] >> (7 - x % 8)) & 1;
            break;
          case 4:
            index = (x % 2 == 0) ? src[x / 2] >> 4 : src[x / 2] & 0x0F;  // high nibble first
            break;
          case 8:
            index = src[x];
            break;
        }
        if (bpp <= 8) {
          // An index past a short table reads as black instead of reading beyond the table.
          RGBQUAD q = index < tableSize ? table[index] : RGBQUAD{0, 0, 0, 0};
          pixel = (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
        } else {
          const std::uint8_t* p = src + x * (bpp / 8);
          pixel = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
        // A monochrome bitmap may hold only black and white: exact white stays white, and every
        // other colour becomes black.
        if (b->monochrome())
          pixel = pixel == 0xFFFFFF ? 0xFFFFFF : 0;
        out[x] = 0xFF000000u | pixel;
      }
    }
    cairo_surface_mark_dirty(b->surface);
  }
  return add(b);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  // Cleared before any check, so that each failing return leaves the caller with a null pointer.
  if (bits)
    *bits = nullptr;
  if (hdc && !findDc(hdc))
    return nullptr;
  if (!info || !headerOk(&info->bmiHeader, true) || usage != DIB_RGB_COLORS || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  LONG width = h.biWidth, height = std::abs(h.biHeight);
  auto b = std::make_shared<GdiObject>(GdiObject::Kind::Bitmap);
  b->width = width;
  b->height = height;
  b->bitsPixel = 32;
  b->bottomUp = h.biHeight > 0;
  int stride = width * 4;
  // The surface made below borrows this memory, and the caller gets a pointer to it, so the vector
  // must not be resized or freed while either is in use.
  b->dibBits.assign(std::size_t(stride) * height, 0);
  // Bottom-up rows: cairo walks the same memory from its last row with a negative stride.
  unsigned char* first = b->dibBits.data() + (b->bottomUp ? std::size_t(stride) * (height - 1) : 0);
  // For a bottom-up section 2 wide and 3 high the stride is 8 and first lies at byte 16: the top
  // row is the last in memory, and row 2 is found at 16 - 2 * 8 = 0.
  b->surface = cairo_image_surface_create_for_data(first, CAIRO_FORMAT_ARGB32, width, height,
                                                   b->bottomUp ? -stride : stride);
  if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The caller gets the start of the memory, which is the bottom row of a bottom-up section, not
  // the address cairo was given.
  if (bits)
    *bits = b->dibBits.data();
  return static_cast<HBITMAP>(addGdiObject(b));
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  if (!findDc(hdc))
    return 0;
  GdiObjectPtr b = findGdiObject(bitmap, GdiObject::Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer this is a query: the header is filled in only if its bit count is 0, and the
  // answer is at least 1, so that it cannot be taken for the failure value 0.
  if (!bits) {
    if (h.biBitCount == 0) {
      h.biWidth = b->width;
      h.biHeight = b->height;
      h.biPlanes = 1;
      h.biBitCount = WORD(b->bitsPixel);
      h.biCompression = BI_RGB;
      h.biSizeImage = DWORD(dibStride(b->width, b->bitsPixel) * b->height);
    }
    return std::max(b->height, 1);
  }
  // Pixels are handed out only as 32-bit rows of the bitmap's full width. Of the requested height
  // only the sign matters, as it picks the row order.
  if (h.biBitCount != 32 || h.biWidth != b->width || h.biHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Drawing that cairo still holds back must reach the memory before the rows are read directly.
  cairo_surface_flush(b->surface);
  UINT count = 0;
  auto* out = static_cast<std::uint8_t*>(bits);
  // Stops at the bitmap's end, so the count returned can be less than asked. In a bitmap 10 high,
  // start 2 reads row 7 first for a bottom-up request and row 2 for a top-down one.
  for (UINT i = 0; i < lines && start + i < UINT(b->height); ++i, ++count) {
    // Line numbers count from the bottom in a bottom-up request.
    int y = h.biHeight > 0 ? b->height - 1 - int(start + i) : int(start + i);
    std::memcpy(out + std::size_t(i) * b->width * 4, surfaceRow(b->surface, y), std::size_t(b->width) * 4);
  }
  return int(count);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  DeviceContext* dc = findDc(dest);
  if (!dc)
    return FALSE;
  // These operations use no source, so they leave before the source handle is looked up.
  if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT)
    return PatBlt(dest, x, y, width, height, rop);
  if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT && rop != NOTSRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DeviceContext* src = findDc(source);
  if (!src)
    return FALSE;
  if (width <= 0 || height <= 0 || !dc->surface || !src->surface)
    return TRUE;
  GdiObject* srcBitmap = findGdiObjectPlain(src->bitmap, GdiObject::Kind::Bitmap);
  GdiObject* dstBitmap = findGdiObjectPlain(dc->bitmap, GdiObject::Kind::Bitmap);
  bool srcMono = srcBitmap && srcBitmap->monochrome();
  bool dstMono = dstBitmap && dstBitmap->monochrome();
  // Conversion from monochrome takes both colours from the destination context, while conversion
  // to monochrome compares with the source context's background. The alpha byte is masked off for
  // that comparison.
  std::uint32_t textPixel = raster::pixelOf(dc->text), bkPixel = raster::pixelOf(dc->background);
  std::uint32_t srcBk = raster::pixelOf(src->background) & 0xFFFFFF;

  POINT so = src->offset();
  int srcW = cairo_image_surface_get_width(src->surface), srcH = cairo_image_surface_get_height(src->surface);
  RECT target =
      dc->toSurface(RECT{clampCoordinate(x), clampCoordinate(y), clampCoordinate((long long)x + width),
                         clampCoordinate((long long)y + height)});
  // Only what exists in the source is copied.
  int dx = target.left - (clampCoordinate(sx) + so.x), dy = target.top - (clampCoordinate(sy) + so.y);
  // dx and dy are surface distances: source column = target column - dx. With a target left of 100
  // and a source left of 30, dx is 70, and a source 200 wide can fill only columns 70 to 270. They
  // must be computed before the target is narrowed.
  target.left = std::max<LONG>(target.left, dx);
  target.top = std::max<LONG>(target.top, dy);
  target.right = std::min<LONG>(target.right, srcW + dx);
  target.bottom = std::min<LONG>(target.bottom, srcH + dy);
  if (target.left >= target.right || target.top >= target.bottom)
    return TRUE;

  cairo_surface_flush(src->surface);
  // Within one surface the source is read from a copy, so that overlapping moves stay right.
  std::vector<std::uint32_t> copy;
  const bool same = src->surface == dc->surface;
  if (same) {
    copy.resize(std::size_t(target.right - target.left) * (target.bottom - target.top));
    for (int row = target.top; row < target.bottom; ++row)
      std::memcpy(&copy[std::size_t(row - target.top) * (target.right - target.left)],
                  surfaceRow(src->surface, row - dy) + (target.left - dx),
                  std::size_t(target.right - target.left) * 4);
  }
  // Both branches shift the pointer so that it is indexed by target column: with dx = 70, in[100]
  // reads source column 30. The copy holds nothing outside the target, so only rows and columns
  // within it may be asked for.
  auto sourceRow = [&](int row) -> const std::uint32_t* {
    if (same)
      return &copy[std::size_t(row - target.top) * (target.right - target.left)] - target.left;
    return surfaceRow(src->surface, row - dy) - dx;
  };
  Pixels px(*dc);
  px.forEachClipped(target, [&](const RECT& part) {
    for (int row = part.top; row < part.bottom; ++row) {
      const std::uint32_t* in = sourceRow(row);
      std::uint32_t* out = px.row(row);
      // Pixels of the same kind need no conversion, so a plain copy moves whole row pieces, alpha
      // included.
      if (rop == SRCCOPY && srcMono == dstMono) {
        std::memcpy(out + part.left, in + part.left, std::size_t(part.right - part.left) * 4);
        continue;
      }
      // Colours are converted between monochrome and 32-bit first, and the raster operation then
      // works on the converted value.
      for (int col = part.left; col < part.right; ++col) {
        std::uint32_t s = in[col];
        if (srcMono && !dstMono)
          s = (s & 0xFFFFFF) ? bkPixel : textPixel;  // 0 bits take the text colour
        else if (dstMono && !srcMono)
          s = (s & 0xFFFFFF) == srcBk ? 0xFFFFFFFFu : 0xFF000000u;  // the background becomes 1
        std::uint32_t d = out[col];
        switch (rop) {
          case SRCPAINT:
            d |= s;
            break;
          case SRCAND:
            d &= s;
            break;
          case SRCINVERT:
            d ^= s;
            break;
          case NOTSRCCOPY:
            d = ~s;
            break;
          default:
            d = s;
        }
        // The operations also touch the alpha byte: inverting with SRCINVERT turns FF and FF into
        // 00. It is set back to opaque here.
        out[col] = 0xFF000000u | d;
      }
    }
  });
  return TRUE;
}
