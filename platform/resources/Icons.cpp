// Icons and cursors: made from a mask and a colour bitmap or from the program's icon and cursor
// files, drawn with the AND mask then the XOR colour on the context's pixels, and the disabled
// look of DrawStateW.
#include "platform/resources/Icons.h"

#include <map>
#include <mutex>

#include "platform/WinBase.h"
#include "platform/WinResource.h"
#include "platform/WinUser.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Raster.h"
#include "platform/handle/HandleTable.h"
#include "platform/resources/IconFile.h"
#include "platform/resources/ResourceTable.h"
#include "platform/window/SystemClasses.h"
#include "platform/window/TopLevelState.h"

namespace platform {
namespace {

// Keeps icons and cursors as one kind of object behind a handle table, and builds the public calls
// on it. Objects come either from a caller's bitmaps or from an embedded file; both routes end in
// addIcon, which issues the handle. Drawing calls look the object up and hand it to drawPixels,
// which scales, clips and combines mask and colour. Shared loads also go through a second map,
// guarded by its own lock, so that repeated requests return the same handle. Static initialisers
// pass loaders and an image reader to the window code.
HandleTable<IconObject, HICON>& icons() {
  static auto* t = new HandleTable<IconObject, HICON>(0x400000);  // shared cursors outlive exit
  return *t;
}

constexpr DWORD errorInvalidCursorHandle = 1402;

// The built-in window classes take their cursors from here once the resources are linked in.
[[maybe_unused]] const bool classCursorsInstalled =
    (setSystemCursorLoader([](LPCWSTR id) { return LoadCursorW(nullptr, id); }), true);
// ... and the system bitmaps the controls draw from (the radio button's circles).
[[maybe_unused]] const bool controlBitmapsInstalled =
    (setSystemBitmapLoader([](WORD id) { return LoadBitmapW(nullptr, MAKEINTRESOURCEW(id)); }), true);
constexpr DWORD errorInvalidIconHandle = 1414;

// The pixels of a bitmap object, 0xRRGGBB, top row first; false for anything else.
bool readBitmap(HBITMAP handle, int* width, int* height, std::vector<std::uint32_t>* out) {
  GdiObjectPtr b = findGdiObject(handle, GdiObject::Kind::Bitmap);
  if (!b || !b->surface)
    return false;
  // Cairo may still hold drawing back; flushing makes the pixel memory current before it is read
  // directly.
  cairo_surface_flush(b->surface);
  const unsigned char* data = cairo_image_surface_get_data(b->surface);
  int stride = cairo_image_surface_get_stride(b->surface);
  *width = b->width;
  *height = b->height;
  out->resize(std::size_t(b->width) * std::size_t(b->height));
  for (int y = 0; y < b->height; ++y) {
    // Rows are found by byte offset because the stride may be larger than four bytes times the
    // width.
    auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < b->width; ++x)
      (*out)[std::size_t(y) * std::size_t(b->width) + std::size_t(x)] = row[x] & 0xFFFFFF;
  }
  return true;
}

// Makes a new bitmap object and returns its handle, or null if it can't be made. Pixels are
// written as 32-bit values whatever `bitsPixel` says, with the top byte set to opaque.
HBITMAP writeBitmap(int width, int height, int bitsPixel, const std::uint32_t* pixels) {
  GdiObjectPtr b = makeBitmap(width, height, bitsPixel);
  if (!b)
    return nullptr;
  cairo_surface_flush(b->surface);
  unsigned char* data = cairo_image_surface_get_data(b->surface);
  int stride = cairo_image_surface_get_stride(b->surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x)
      row[x] = 0xFF000000u | pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  // Tells cairo that the pixels changed behind its back, so that later drawing does not use stale
  // contents.
  cairo_surface_mark_dirty(b->surface);
  return static_cast<HBITMAP>(addGdiObject(std::move(b)));
}

HICON addIcon(std::shared_ptr<IconObject> icon) {
  return icons().add(std::move(icon));
}

bool isDark(std::uint32_t rgb) {
  int sum = int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF);
  // The test is on the sum, 576: grey 0xBFBFBF gives 573 and is dark, 0xC0C0C0 gives 576 and is
  // not. Pure red, at 255, counts as dark.
  return sum < 3 * 0xC0;
}

// Puts the icon (or, with `shape`, one colour where it is opaque and dark) on the context at
// logical (x, y) scaled to w x h. `flags` as DrawIconEx's DI_MASK and DI_IMAGE.
void drawPixels(DeviceContext& dc, const IconObject& icon, int x, int y, int w, int h, UINT flags,
                const std::uint32_t* shape) {
  raster::Pixels px(dc);
  if (px.empty() || w <= 0 || h <= 0)
    return;
  // Source positions below are measured from this unclipped rectangle, so a part cut by clipping
  // still shows the right piece of the icon.
  RECT target = dc.toSurface(RECT{x, y, x + w, y + h});
  px.forEachClipped(target, [&](const RECT& part) {
    for (int sy = part.top; sy < part.bottom; ++sy) {
      std::uint32_t* row = px.row(sy);
      // Nearest-pixel scaling: an icon 16 high drawn 32 high takes row 5 * 16 / 32 = 2 for the
      // sixth row. The product is widened before multiplying to avoid overflow.
      int iy = int((long long)(sy - target.top) * icon.height / h);
      for (int sx = part.left; sx < part.right; ++sx) {
        int ix = int((long long)(sx - target.left) * icon.width / w);
        std::size_t i = std::size_t(iy) * std::size_t(icon.width) + std::size_t(ix);
        bool transparent = icon.mask[i] != 0;
        std::uint32_t colour = icon.colour[i];
        if (shape) {
          // In shape mode the flags play no part, and light or transparent pixels leave the
          // context as it was.
          if (!transparent && isDark(colour))
            row[sx] = *shape;
          continue;
        }
        std::uint32_t d = row[sx];
        // Opaque pixels go black here so that the XOR below yields exactly the icon's colour.
        // Transparent pixels keep the background, which a non-zero colour then partly or wholly
        // inverts. With the image alone, the colour replaces everything, mask or not.
        if (flags & DI_MASK)
          d = transparent ? d : 0xFF000000u;
        if (flags & DI_IMAGE)
          d = (flags & DI_MASK) ? d ^ colour : 0xFF000000u | colour;
        row[sx] = d | 0xFF000000u;
      }
    }
  });
}

// Icons and cursors of the module's files, made once per kind and id and shared.
std::mutex& sharedLock() {
  static auto* m = new std::mutex;
  return *m;
}

// The key is the resource type, whether the instance was null, the id and the wanted size, so a 16
// and a 32 pixel load of one icon are separate handles.
std::map<std::tuple<int, bool, unsigned, int>, HICON>& sharedImages() {
  static auto* m = new std::map<std::tuple<int, bool, unsigned, int>, HICON>;
  return *m;
}

// An icon's pixels for a window manager: opaque colour, or transparent where the mask keeps
// the background.
TopLevelImage imageForDisplay(HICON handle) {
  TopLevelImage image;
  std::shared_ptr<IconObject> icon = icons().find(handle);
  // A dead handle gives an image of zero size.
  if (!icon || icon->width <= 0 || icon->height <= 0)
    return image;
  image.width = icon->width;
  image.height = icon->height;
  std::size_t n = std::size_t(icon->width) * std::size_t(icon->height);
  image.argb.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Entries beyond the end of either vector count as opaque and black. Colour under a
    // transparent pixel is dropped, since inverting the background cannot be expressed in this
    // format.
    bool transparent = i < icon->mask.size() && icon->mask[i];
    std::uint32_t c = i < icon->colour.size() ? icon->colour[i] : 0;
    image.argb[i] = transparent ? 0u : (0xFF000000u | (c & 0xFFFFFF));
  }
  return image;
}

// Every icon is made in this file, so the window system can read them wherever one exists.
[[maybe_unused]] const bool readerSet = (setIconImageReader(imageForDisplay), true);

}  // namespace

std::shared_ptr<IconObject> findIcon(HICON handle) {
  return icons().find(handle);
}

std::shared_ptr<IconObject> iconFromFile(const std::uint8_t* data, std::size_t size, bool cursor, int want,
                                         std::string* error) {
  IconImage image;
  // The parser has checked that every row lies inside the file, which lets the loops below index
  // the rows without further tests.
  if (!parseIconFile(data, size, cursor, want, &image, error))
    return nullptr;
  auto icon = std::make_shared<IconObject>();
  icon->width = image.width;
  icon->height = image.height;
  icon->isIcon = !cursor;
  icon->hotspotX = image.hotspotX;
  icon->hotspotY = image.hotspotY;
  std::size_t n = std::size_t(image.width) * std::size_t(image.height);
  icon->colour.assign(n, 0);
  icon->mask.assign(n, 0);
  // Both strides must stay the same formulas as in parseIconFile, whose bounds check and mask
  // pointer depend on them.
  std::size_t colourStride = (std::size_t(image.width) * unsigned(image.bitsPixel) + 31) / 32 * 4;
  std::size_t maskStride = (std::size_t(image.width) + 31) / 32 * 4;
  for (int y = 0; y < image.height; ++y) {
    // Rows are stored bottom-up.
    const std::uint8_t* c = image.pixels + colourStride * std::size_t(image.height - 1 - y);
    const std::uint8_t* m = image.mask + maskStride * std::size_t(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      std::size_t i = std::size_t(y) * std::size_t(image.width) + std::size_t(x);
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      icon->mask[i] = (m[x / 8] >> (7 - x % 8)) & 1;
      std::uint32_t rgb = 0;
      int bits = image.bitsPixel;
      if (bits <= 8) {
        // At 4 bits the even pixel is the high half of the byte, so x = 3 takes the low half of
        // byte 1.
        unsigned index = bits == 8   ? c[x]
                         : bits == 4 ? (c[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                     : (c[x / 8] >> (7 - x % 8)) & 1;
        // The table may be shorter than the depth allows, so an index past its end stays black
        // instead of reading into the pixels.
        if (int(index) < image.colourCount) {
          const std::uint8_t* q = image.colours + 4 * index;
          rgb = std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
        }
      } else {
        // Three or four bytes a pixel, stored blue, green, red; a fourth byte is ignored, so
        // transparency comes from the mask alone.
        const std::uint8_t* p = c + std::size_t(x) * unsigned(bits / 8);
        rgb = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      }
      icon->colour[i] = rgb;
    }
  }
  return icon;
}

HICON loadIconResource(HINSTANCE instance, unsigned id, bool cursor, int want, bool share) {
  unsigned type = cursor ? 12 : 14;
  // With an instance only the program's tables are searched. A null instance prefers the system
  // table, then falls back to the program's. The entry holds a complete icon or cursor file, which
  // goes to iconFromFile as it is.
  const ResourceEntry* e = instance ? findProgramResource(type, id) : findSystemResource(type, id);
  if (!e && !instance)
    e = findProgramResource(type, id);
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Only shared loads take the lock, and they keep it until the new handle is in the map.
  // Otherwise two threads could both miss and create two handles for one key.
  std::unique_lock lock(sharedLock(), std::defer_lock);
  auto key = std::tuple(int(type), instance == nullptr, id, want);
  if (share) {
    lock.lock();
    auto it = sharedImages().find(key);
    if (it != sharedImages().end())
      return it->second;
  }
  std::string error;
  std::shared_ptr<IconObject> icon = iconFromFile(e->data, e->size, cursor, want, &error);
  // A failure is not remembered, so the next request parses the data again.
  if (!icon) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Set before the handle exists, so nobody can find the object unmarked and destroy it.
  icon->shared = share;
  HICON handle = addIcon(std::move(icon));
  if (share)
    sharedImages().emplace(key, handle);
  return handle;
}

}  // namespace platform

using namespace platform;

// Copies the pixels out of the caller's bitmaps and keeps no reference to them, so the caller
// still owns both. With a colour bitmap, the two must have equal size.
HICON CreateIconIndirect(PICONINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int mw = 0, mh = 0;
  std::vector<std::uint32_t> mask;
  if (!readBitmap(info->hbmMask, &mw, &mh, &mask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  icon->isIcon = info->fIcon != 0;
  icon->width = mw;
  std::vector<std::uint32_t> colour;
  if (info->hbmColor) {
    int cw = 0, ch = 0;
    if (!readBitmap(info->hbmColor, &cw, &ch, &colour) || cw != mw || ch != mh) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    icon->height = mh;
  } else {
    // A monochrome icon: the AND mask above the XOR image in one bitmap of twice the height.
    if (mh < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    icon->height = mh / 2;
    // A mask bitmap of 32 x 64 gives half = 1024: entries 0 to 1023 stay as mask and 1024 to 2047
    // become colour. The colour must be copied before the mask is cut. With an odd height the last
    // row is unused.
    std::size_t half = std::size_t(mw) * std::size_t(icon->height);
    colour.assign(mask.begin() + std::ptrdiff_t(half), mask.begin() + std::ptrdiff_t(2 * half));
    mask.resize(half);
  }
  std::size_t n = std::size_t(icon->width) * std::size_t(icon->height);
  icon->mask.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    icon->mask[i] = isDark(mask[i]) ? 0 : 1;  // white mask pixels keep the background
  icon->colour = std::move(colour);
  // An icon's hotspot is its centre, whatever the caller passed; only a cursor takes the given
  // one.
  icon->hotspotX = icon->isIcon ? icon->width / 2 : int(info->xHotspot);
  icon->hotspotY = icon->isIcon ? icon->height / 2 : int(info->yHotspot);
  return addIcon(std::move(icon));
}

// Hands back two newly made bitmaps that the caller must delete. A colour bitmap is returned even
// for an icon made from a monochrome one, so the mask has the icon's own height, not twice that.
BOOL GetIconInfo(HICON handle, PICONINFO info) {
  std::shared_ptr<IconObject> icon = findIcon(handle);
  if (!icon || !info) {
    SetLastError(icon ? ERROR_INVALID_PARAMETER : errorInvalidCursorHandle);
    return FALSE;
  }
  std::vector<std::uint32_t> mask(icon->mask.size());
  for (std::size_t i = 0; i < mask.size(); ++i)
    mask[i] = icon->mask[i] ? 0xFFFFFF : 0;
  info->fIcon = icon->isIcon;
  info->xHotspot = DWORD(icon->hotspotX);
  info->yHotspot = DWORD(icon->hotspotY);
  info->hbmMask = writeBitmap(icon->width, icon->height, 1, mask.data());
  info->hbmColor = writeBitmap(icon->width, icon->height, 32, icon->colour.data());
  // If only one of the two was made it is deleted here, since the caller gets no ownership on
  // failure.
  if (!info->hbmMask || !info->hbmColor) {
    DeleteObject(info->hbmMask);
    DeleteObject(info->hbmColor);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// Removes the table's reference only. Code that already holds the object from findIcon can finish
// with it. A shared icon stays, yet the call succeeds, because the shared map goes on handing out
// its handle.
BOOL DestroyIcon(HICON handle) {
  std::shared_ptr<IconObject> icon = findIcon(handle);
  if (!icon) {
    SetLastError(errorInvalidIconHandle);
    return FALSE;
  }
  if (!icon->shared)
    (void)icons().take(handle);  // released outside the table's lock
  return TRUE;
}

BOOL DestroyCursor(HCURSOR handle) {
  // Looked up first only so that a dead handle reports the cursor error instead of the icon one.
  if (!findIcon(handle)) {
    SetLastError(errorInvalidCursorHandle);
    return FALSE;
  }
  return DestroyIcon(handle);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT flags) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  std::shared_ptr<IconObject> icon = findIcon(handle);
  if (!icon) {
    SetLastError(errorInvalidCursorHandle);
    return FALSE;
  }
  // DI_NORMAL is DI_MASK and DI_IMAGE together, so this refuses a call that asks for neither.
  if (!(flags & DI_NORMAL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Each side falls back on its own: width 16 and height 0 without DI_DEFAULTSIZE draw a 32 x 32
  // icon as 16 x 32.
  if (width <= 0)
    width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon->width;
  if (height <= 0)
    height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon->height;
  drawPixels(*dc, *icon, x, y, width, height, flags, nullptr);
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DrawStateW(HDC hdc, HBRUSH, DRAWSTATEPROC, LPARAM data, WPARAM, int x, int y, int cx, int cy,
                UINT flags) {
  DeviceContext* dc = findDc(hdc);
  if (!dc)
    return FALSE;
  // The low four bits hold the kind of image and the rest its state. Only icons are handled; the
  // brush, callback and extra parameter are ignored.
  if ((flags & 0x000F) != DST_ICON) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::shared_ptr<IconObject> icon = findIcon(reinterpret_cast<HICON>(data));
  if (!icon) {
    SetLastError(errorInvalidCursorHandle);
    return FALSE;
  }
  int w = cx > 0 ? cx : icon->width;
  int h = cy > 0 ? cy : icon->height;
  if (!(flags & DSS_DISABLED)) {
    drawPixels(*dc, *icon, x, y, w, h, DI_NORMAL, nullptr);
    return TRUE;
  }
  // The shape embossed: a highlight one pixel down and right, the shadow over it.
  std::uint32_t light = raster::pixelOf(GetSysColor(COLOR_3DHILIGHT));
  std::uint32_t shadow = raster::pixelOf(GetSysColor(COLOR_3DSHADOW));
  // Both passes paint only the opaque dark pixels, so the light areas of the icon show the
  // background.
  drawPixels(*dc, *icon, x + 1, y + 1, w, h, DI_NORMAL, &light);
  drawPixels(*dc, *icon, x, y, w, h, DI_NORMAL, &shadow);
  return TRUE;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (flags & LR_LOADFROMFILE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // Names must be numeric ids carried in the pointer value; string names are refused because the
  // tables are keyed by number.
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  unsigned id = unsigned(std::uintptr_t(name));
  if (type == IMAGE_BITMAP)
    return LoadBitmapW(instance, name);
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An explicit width wins, then LR_DEFAULTSIZE asks for 32, and otherwise 0 takes the file's
  // first image. The result is the nearest stored image, not one scaled to the request.
  int want = width > 0 ? width : (flags & LR_DEFAULTSIZE) ? 32 : 0;
  (void)height;  // the images are square
  return loadIconResource(instance, id, type == IMAGE_CURSOR, want, (flags & LR_SHARED) != 0);
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Always the shared load at 32 pixels, so repeated calls return one handle and DestroyCursor
  // leaves it alone.
  return loadIconResource(instance, unsigned(std::uintptr_t(name)), true, 32, true);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return loadIconResource(instance, unsigned(std::uintptr_t(name)), false, 32, true);
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  unsigned id = unsigned(std::uintptr_t(name));
  // Same search order as for icons, but nothing is shared: each successful call decodes a new
  // bitmap that the caller owns.
  const ResourceEntry* e = instance ? findProgramResource(2, id) : findSystemResource(2, id);
  if (!e && !instance)
    e = findProgramResource(2, id);
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return bitmapFromPackedDib(e->data, e->size);
}
