// The clipboard and the movable memory blocks it holds: one clipboard for the process (shared
// with other programs by a screen display), opened by one window at a time; viewers in a chain
// hear WM_DRAWCLIPBOARD after every change, the process's own included. CF_TEXT holds UTF-8,
// CF_UNICODETEXT UTF-16; either is given when the other was set. CF_HDROP holds a file list
// (DROPFILES), read back with DragQueryFileW.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

using HGLOBAL = HANDLE;
using SIZE_T = std::size_t;

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_HDROP = 15;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
// Accepted and meaningless: every block may be handed to the clipboard or another window.
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

inline constexpr DWORD ERROR_NOT_LOCKED = 158;
inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Blocks are always handles (GMEM_FIXED included); GlobalLock gives their address.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// Null when freed; the handle when it cannot be (unknown, or handed to the clipboard).
HGLOBAL GlobalFree(HGLOBAL memory);

// Fails with ERROR_ACCESS_DENIED while another window (or thread) has it open.
BOOL OpenClipboard(HWND newOwner);
BOOL CloseClipboard();
// Frees what it holds and makes the window that opened it the owner.
BOOL EmptyClipboard();
// The clipboard takes the block over (it can no longer be freed by the caller).
HANDLE SetClipboardData(UINT format, HANDLE memory);
// Null when the format is absent; the block stays the clipboard's.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
// The same name (any case) gives the same number, from 0xC000.
UINT RegisterClipboardFormatW(LPCWSTR name);
int GetClipboardFormatNameW(UINT format, LPWSTR name, int size);
HWND SetClipboardViewer(HWND newViewer);
BOOL ChangeClipboardChain(HWND remove, HWND next);

// A file list block (the CF_HDROP content): this header, then from pFiles on the names one
// after the other, each ending with a 0 unit, and a final 0 unit. Names are UTF-16 when fWide is
// set, else 8-bit text (taken as UTF-8). All fields little-endian; 20 bytes.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20);

// The memory block (HGLOBAL) of a file list.
using HDROP = HANDLE;

// With index 0xFFFFFFFF: the number of files. Otherwise the index's name: with a buffer, up to
// size - 1 units and a terminator, answering the units copied; without one (or size 0), its length
// in units. 0 for an index past the end or a block that is not a file list. A block is read only
// within its size: a name that runs past its end, or a pFiles offset outside it, ends the list.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR name, UINT size);
