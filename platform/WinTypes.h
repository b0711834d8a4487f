// Basic types of the Win32-shaped platform layer: integer widths, handles, records and the
// small macros every caller of the layer uses. Names and layouts follow Win32; WCHAR is char16_t.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
using COLORREF = DWORD;
using HRESULT = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WCHAR = char16_t;
using CHAR = char;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;

// Opaque handle types: distinct pointer types that are never dereferenced; their values are
// numbers handed out by the layer, so a stale handle is detected instead of followed.
#define ZORV_DECLARE_HANDLE(name) \
  struct name##__;                \
  using name = name##__*
ZORV_DECLARE_HANDLE(HWND);
ZORV_DECLARE_HANDLE(HINSTANCE);
ZORV_DECLARE_HANDLE(HDC);
ZORV_DECLARE_HANDLE(HBRUSH);
ZORV_DECLARE_HANDLE(HPEN);
ZORV_DECLARE_HANDLE(HFONT);
ZORV_DECLARE_HANDLE(HBITMAP);
ZORV_DECLARE_HANDLE(HRGN);
ZORV_DECLARE_HANDLE(HICON);
ZORV_DECLARE_HANDLE(HMENU);
ZORV_DECLARE_HANDLE(HMONITOR);
#undef ZORV_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HANDLE = void*;
using HGDIOBJ = void*;
using HDWP = HANDLE;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(std::intptr_t(-1));

struct POINT {
  LONG x;
  LONG y;
  bool operator==(const POINT&) const = default;
};
struct SIZE {
  LONG cx;
  LONG cy;
  bool operator==(const SIZE&) const = default;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
  bool operator==(const RECT&) const = default;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

inline constexpr WORD LOWORD(std::uintptr_t v) {
  return WORD(v & 0xFFFF);
}
inline constexpr WORD HIWORD(std::uintptr_t v) {
  return WORD((v >> 16) & 0xFFFF);
}
inline constexpr BYTE LOBYTE(std::uintptr_t v) {
  return BYTE(v & 0xFF);
}
inline constexpr BYTE HIBYTE(std::uintptr_t v) {
  return BYTE((v >> 8) & 0xFF);
}
inline constexpr LONG MAKELONG(WORD lo, WORD hi) {
  return LONG(DWORD(lo) | (DWORD(hi) << 16));
}
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
  return WPARAM(DWORD(MAKELONG(lo, hi)));
}
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return LPARAM(MAKELONG(lo, hi));
}
inline constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) {
  return LRESULT(MAKELONG(lo, hi));
}
// Signed coordinates packed in an LPARAM (mouse messages).
inline constexpr int GET_X_LPARAM(LPARAM l) {
  return int(SHORT(LOWORD(std::uintptr_t(l))));
}
inline constexpr int GET_Y_LPARAM(LPARAM l) {
  return int(SHORT(HIWORD(std::uintptr_t(l))));
}

inline constexpr COLORREF RGB(int r, int g, int b) {
  return COLORREF(BYTE(r)) | (COLORREF(BYTE(g)) << 8) | (COLORREF(BYTE(b)) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) {
  return BYTE(c);
}
inline constexpr BYTE GetGValue(COLORREF c) {
  return BYTE(c >> 8);
}
inline constexpr BYTE GetBValue(COLORREF c) {
  return BYTE(c >> 16);
}

// Integer resource names travel in the pointer of a name argument.
inline LPWSTR MAKEINTRESOURCEW(WORD id) {
  return reinterpret_cast<LPWSTR>(std::uintptr_t(id));
}
inline bool IS_INTRESOURCE(const void* p) {
  return (std::uintptr_t(p) >> 16) == 0;
}
