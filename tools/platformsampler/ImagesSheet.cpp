// The images sheet: every bitmap resource of the program made into an icon with its pink key
// transparent (as the toolkit does), drawn plain and disabled; the logo frames, the program
// icon, the cursors and the system check boxes.
#include <vector>

#include "Sheet.h"

namespace {

// 65 images at ten to a row take seven rows, the number paint leaves room for above the logos.
const WORD imageIds[] = {201,  202,  300,  301,  302,  303,  304,  305,  306,  307,  308,  309,  311,
                         312,  313,  314,  315,  316,  317,  318,  319,  320,  321,  322,  323,  324,
                         2003, 2004, 2005, 2006, 2007, 2009, 2010, 2011, 2012, 2013, 2014, 2018, 2020,
                         2021, 2022, 2023, 2024, 2030, 2031, 2032, 2033, 2034, 2035, 2036, 2037, 2042,
                         2049, 2105, 2110, 2116, 2118, 2119, 2121, 2122, 2123, 2124, 2125, 2126, 2134};
const WORD cursorIds[] = {2028, 2029, 2040, 2062, 2063, 2064, 2065, 2066, 2067, 2083, 2084};

// An icon from a 4- or 8-bit bitmap resource: pixels of the first pink table entry (or of
// entry 0 without one) are transparent.
HICON iconFromBitmap(WORD id) {
  // The result is null when the resource is missing, is not 4- or 8-bit, or is stored top-down.
  // Otherwise the caller owns the icon and destroys it.
  HRSRC r = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), RT_BITMAP);
  if (!r)
    return nullptr;
  auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  int w = header->biWidth, h = header->biHeight, bits = header->biBitCount;
  if ((bits != 4 && bits != 8) || h <= 0)
    return nullptr;
  // A biClrUsed of 0 means a full table: 16 or 256 entries.
  int colours = header->biClrUsed ? int(header->biClrUsed) : 1 << bits;
  const BYTE* table = data + header->biSize;
  int key = 0;
  for (int i = 0; i < colours; ++i) {
    // Table entries are stored blue, green, red, so this matches RGB(255, 192, 192).
    if (table[4 * i + 2] == 255 && table[4 * i + 1] == 192 && table[4 * i] == 192) {
      key = i;
      break;
    }
  }
  const BYTE* pixels = table + 4 * colours;
  // DIB rows are padded to 32 bits, the rows CreateBitmap takes to 16. A 4-bit image 17 pixels
  // wide has 68 bits a row, so stride is 12 and maskStride 4.
  int stride = (w * bits + 31) / 32 * 4;
  int maskStride = (w + 15) / 16 * 2;
  std::vector<BYTE> mask(std::size_t(maskStride * h), 0);
  for (int y = 0; y < h; ++y) {
    // The DIB's rows run bottom-up, the mask's top-down.
    const BYTE* row = pixels + stride * (h - 1 - y);
    for (int x = 0; x < w; ++x) {
      // In a 4-bit row the high half of a byte is the left pixel: x = 5 is the low half of row[2].
      int index = bits == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      if (index == key)
        mask[std::size_t(y * maskStride + x / 8)] |= BYTE(0x80 >> (x % 8));
    }
  }
  HBITMAP colour = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
  HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, mask.data());
  // Under the mask the colour image must be black, so that the background is left as it is.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask[std::size_t(y * maskStride + x / 8)] & (0x80 >> (x % 8)))
        SetPixel(dc, x, y, RGB(0, 0, 0));
  // The bitmap must leave the context before the icon is made from it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, maskBitmap, colour};
  // The icon gets copies of both bitmaps, so they are deleted here.
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(maskBitmap);
  DeleteObject(colour);
  return icon;
}

void paint(HWND, HDC dc) {
  RECT all{0, 0, 480, 400};
  FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
  int i = 0;
  for (WORD id : imageIds) {
    // Image 23 lands at (145, 48). The count goes up before the null check, so an image that fails
    // leaves a gap and the others keep their places.
    int x = 4 + (i % 10) * 47, y = 4 + (i / 10) * 22;
    ++i;
    HICON icon = iconFromBitmap(id);
    if (!icon)
      continue;
    DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    DrawStateW(dc, nullptr, nullptr, LPARAM(icon), 0, x + 22, y, 0, 0, DST_ICON | DSS_DISABLED);
    DestroyIcon(icon);
  }
  // Just below the seven rows of images, at 162.
  int y = 4 + 7 * 22 + 4;
  for (int frame = 0; frame < 4; ++frame) {
    HBITMAP logo = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(WORD(2100 + frame)));
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, logo);
    // The frames stand two by two; frame 3 goes to (128, 206).
    BitBlt(dc, 4 + (frame % 2) * 124, y + (frame / 2) * 44, 120, 40, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(logo);
  }
  HICON program =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(200), IMAGE_ICON, 32, 32, 0));
  // With zero sizes and no DI_DEFAULTSIZE the icon is drawn at its own size.
  DrawIconEx(dc, 260, y, program, 0, 0, 0, nullptr, DI_NORMAL);
  DrawStateW(dc, nullptr, nullptr, LPARAM(program), 0, 296, y, 0, 0, DST_ICON | DSS_DISABLED);
  DestroyIcon(program);
  HICON small =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(200), IMAGE_ICON, 16, 16, 0));
  DrawIconEx(dc, 332, y, small, 0, 0, 0, nullptr, DI_NORMAL);
  DestroyIcon(small);
  HBITMAP boxes = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECKBOXES));
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, boxes);
  BitBlt(dc, 360, y, 52, 39, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(boxes);
  // Now 254, clear of the lower logos, which end at 246.
  y += 92;
  int x = 4;
  for (LPCWSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
                     IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND}) {
    // These are the system's shared cursors, so they are not destroyed, unlike the program's own
    // below, which are loaded without LR_SHARED.
    DrawIconEx(dc, x, y, LoadCursorW(nullptr, id), 0, 0, 0, nullptr, DI_NORMAL);
    x += 34;
  }
  y += 36;
  x = 4;
  for (WORD id : cursorIds) {
    HICON c = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_CURSOR, 32, 32, 0));
    DrawIconEx(dc, x, y, c, 0, 0, 0, nullptr, DI_NORMAL);
    DestroyCursor(c);
    x += 34;
  }
}

}  // namespace

ZORV_SAMPLER_SHEET({"images", 480, 400, nullptr, paint, nullptr});
