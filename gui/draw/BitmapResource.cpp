// Reading a bitmap resource into a working copy (header, a 256-entry colour table, the rows),
// then turning it into a menu bitmap or an icon with a mask. The resource's own sizes are
// checked against the resource before anything is read, so that a short or inconsistent
// resource is refused instead of read past its end.
#include "gui/draw/BitmapResource.h"

#include <cstring>

#include "base/Color.h"
#include "base/Debug.h"
#include "gui/draw/GdiObjects.h"
#include "runtime/Ostream.h"
#include "runtime/Vector.h"

namespace {

struct BitmapWorkCopy {
  // The header and the 256-entry table together, as CreateDIBitmap takes them.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info;
  BYTE const* pixels = nullptr;  // inside the resource, which lives for the whole run
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int stride = 0;  // bytes per stored row

  // The colour index of pixel (x, y), y counted from the top row.
  int index(int x, int y) const {
    BYTE const* row = pixels + std::size_t(stride) * std::size_t(topDown ? y : height - 1 - y);
    if (info.header.biBitCount == 8)
      return row[x];
    BYTE b = row[x / 2];
    return x % 2 ? b & 0xF : b >> 4;  // the high nibble is the left pixel
  }
};

COLORREF tableColor(RGBQUAD const& q) {
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void setTableColor(RGBQUAD& q, COLORREF c) {
  q.rgbRed = GetRValue(c);
  q.rgbGreen = GetGValue(c);
  q.rgbBlue = GetBValue(c);
  q.rgbReserved = 0;
}

bool readBitmapResource(HINSTANCE instance, uint32_t id, BitmapWorkCopy& out) {
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(WORD(id)), RT_BITMAP);
  if (!found) {
    cout << "ERROR: Bitmap not found id=" << id << ", error=" << getLastErrorText(GetLastError()) << endl;
    return false;
  }
  HGLOBAL loaded = LoadResource(instance, found);
  if (!loaded) {
    cout << "ERROR: LoadResource failed error=" << getLastErrorText(GetLastError()) << endl;
    return false;
  }
  auto const* data = static_cast<BYTE const*>(LockResource(loaded));
  if (!data) {
    cout << "ERROR: could not lock bitmap error=" << getLastErrorText(GetLastError()) << endl;
    return false;
  }
  std::size_t size = SizeofResource(instance, found);
  BITMAPINFOHEADER header{};
  if (size < sizeof header) {
    cout << "ERROR: bitmap resource too short id=" << id << endl;
    return false;
  }
  std::memcpy(&header, data, sizeof header);
  if (header.biPlanes != 1 || (header.biBitCount != 4 && header.biBitCount != 8) ||
      header.biCompression != BI_RGB) {
    cout << "ERROR: bad bmp format id=" << id << endl;
    cout << "biPlanes=" << unsigned(header.biPlanes) << ", biBitCount=" << unsigned(header.biBitCount)
         << ", biCompression=" << unsigned(header.biCompression) << endl;
    return false;
  }
  unsigned maxColors = header.biBitCount == 8 ? 256 : 16;
  unsigned colors = header.biClrUsed ? header.biClrUsed : maxColors;
  // A table longer than the pixel depth can address, a header size that points the table
  // outside the resource, or rows past its end would be read beyond the resource (and beyond
  // the 256-entry working table): such a resource is refused.
  int64_t width = header.biWidth;
  int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
  int64_t stride = (width * header.biBitCount + 31) / 32 * 4;
  uint64_t tableAt = header.biSize;
  uint64_t pixelsAt = tableAt + uint64_t(colors) * 4;
  if (colors > maxColors || header.biSize < sizeof header || width <= 0 || height <= 0 || width > 0x4000 ||
      height > 0x4000 || pixelsAt > size || uint64_t(stride * height) > size - pixelsAt) {
    cout << "ERROR: bitmap resource inconsistent id=" << id << endl;
    return false;
  }
  std::memset(&out.info, 0, sizeof out.info);
  out.info.header = header;
  out.info.header.biSize = 40;
  std::memcpy(out.info.colors, data + tableAt, std::size_t(colors) * 4);
  out.pixels = data + pixelsAt;
  out.width = int(width);
  out.height = int(height);
  out.topDown = header.biHeight < 0;
  out.stride = int(stride);
  return true;
}

// The colour image of the (changed) working copy on the screen DC.
HBITMAP createColorImage(BitmapWorkCopy const& copy) {
  HDC screen = GetDC(nullptr);
  if (!screen) {
    cout << "ERROR: loadIconFromBitmap could not get ScreenDC" << endl;
    return nullptr;
  }
  HBITMAP bitmap = CreateDIBitmap(screen, &copy.info.header, CBM_INIT, copy.pixels,
                                  reinterpret_cast<BITMAPINFO const*>(&copy.info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (!bitmap)
    cout << "ERROR: CreateDIBitmap failed" << endl;
  return bitmap;
}

// A table entry of artwork drawn for a light grey of 192, in the user's colours.
COLORREF retheme(COLORREF c, COLORREF light) {
  switch (c) {
    case RGB(0, 0, 0):
      return GetSysColor(COLOR_WINDOWTEXT);
    case RGB(64, 64, 64):
      return GetSysColor(COLOR_3DDKSHADOW);
    case RGB(128, 128, 128):
      return GetSysColor(COLOR_BTNSHADOW);
    case bitmapTransparentKey:
      return RGB(0, 0, 0);  // under the mask an icon's colour image must be black
    case RGB(255, 255, 255):
      return GetSysColor(COLOR_WINDOW);
    default: {
      auto channel = [](int v, int l) { return v * l / 192 > 255 ? 255 : v * l / 192; };
      return RGB(channel(GetRValue(c), GetRValue(light)), channel(GetGValue(c), GetGValue(light)),
                 channel(GetBValue(c), GetBValue(light)));
    }
  }
}

}  // namespace

Bitmap* loadMenuBitmap(HINSTANCE instance, uint32_t id) {
  BitmapWorkCopy copy;
  if (!readBitmapResource(instance, id, copy))
    return nullptr;
  COLORREF menu = GetSysColor(COLOR_MENU);
  for (RGBQUAD& entry : copy.info.colors)
    if (tableColor(entry) == bitmapTransparentKey)
      setTableColor(entry, menu);
  HBITMAP bitmap = createColorImage(copy);
  return bitmap ? wrapBitmap(bitmap) : nullptr;
}

Icon* loadIconFromBitmap(HINSTANCE instance, uint32_t id) {
  BitmapWorkCopy copy;
  if (!readBitmapResource(instance, id, copy))
    return nullptr;
  unsigned colors = copy.info.header.biClrUsed         ? copy.info.header.biClrUsed
                    : copy.info.header.biBitCount == 8 ? 256
                                                       : 16;
  int key = 0;
  for (unsigned i = 0; i < colors; ++i)
    if (tableColor(copy.info.colors[i]) == bitmapTransparentKey) {
      key = int(i);
      break;
    }
  COLORREF light = GetSysColor(COLOR_3DLIGHT);
  for (RGBQUAD& entry : copy.info.colors)
    setTableColor(entry, retheme(tableColor(entry), light));
  HBITMAP color = createColorImage(copy);
  if (!color)
    return nullptr;
  // Monochrome rows padded to 16 bits, top row first, most significant bit leftmost.
  int maskStride = (copy.width + 15) / 16 * 2;
  vector<BYTE> mask(std::size_t(maskStride) * std::size_t(copy.height), BYTE(0));
  for (int y = 0; y < copy.height; ++y)
    for (int x = 0; x < copy.width; ++x)
      if (copy.index(x, y) == key)
        mask[std::size_t(y * maskStride + x / 8)] |= BYTE(0x80 >> (x % 8));
  HBITMAP maskBitmap = CreateBitmap(copy.width, copy.height, 1, 1, mask.data());
  if (!maskBitmap) {
    cout << "ERROR: CreateMaskBitmap failed" << endl;
    DeleteObject(color);
    return nullptr;
  }
  ICONINFO info{TRUE, 0, 0, maskBitmap, color};
  HICON icon = CreateIconIndirect(&info);
  DWORD error = GetLastError();
  DeleteObject(maskBitmap);
  DeleteObject(color);
  if (!icon) {
    cout << "ERROR: CreateIconIndirect failed error=" << getLastErrorText(error) << endl;
    return nullptr;
  }
  return new Icon(icon, false);
}
