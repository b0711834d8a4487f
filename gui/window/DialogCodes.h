// The dialog codes of WM_GETDLGCODE and the edit messages that keyboard navigation sends. They
// belong to the platform's controls header; until the EDIT control brings it, the few that the
// toolkit needs are written here with Win32's values.
#pragma once

#include "platform/Win32.h"

#if __has_include("platform/WinControls.h")
#include "platform/WinControls.h"
#else
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_REDO = 0x0454;
#endif
