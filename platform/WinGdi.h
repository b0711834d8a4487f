// Painting of the platform layer: update regions, WM_PAINT with BeginPaint/EndPaint, device
// contexts over the top-level window's cairo surface, brushes and rectangle filling.
#pragma once

#include "platform/WinTypes.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;   // true when the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;  // bounding box of the region being painted, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Invalidation: a null rectangle means the whole client area. Children without WS_CLIPCHILDREN
// on the parent are invalidated with it, because the parent paints over them.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Paints the window and its children now if anything is invalid.
BOOL UpdateWindow(HWND hwnd);
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// While a window is locked its painting is held back; unlocking (null) repaints it.
BOOL LockWindowUpdate(HWND hwnd);

// Validates the update region, sends WM_ERASEBKGND when erasing was asked for, and answers a
// context clipped to the region; null when the window has nothing to paint into.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// A context covering the client area (clipped to what is visible of it).
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);

inline constexpr int ERROR_REGION = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
int GetClipBox(HDC dc, RECT* rect);

// Brushes. A class background of COLOR_x + 1 stands for that system colour's brush.
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH GetSysColorBrush(int index);
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
HGDIOBJ GetStockObject(int index);
// System and stock brushes are shared: deleting them succeeds and changes nothing.
BOOL DeleteObject(HGDIOBJ object);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
