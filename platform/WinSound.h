// Sounds: the bell, and wave files played through the media control interface. MessageBeep
// sounds the display's bell (XBell on X11; counted on the headless display) and returns at once.
// mciSendCommandW plays each opened file in a player process of its own (platform/Sound.h names
// the command); several play at once, and the end of one is posted as MM_MCINOTIFY to the window
// its MCI_PLAY named. Kept apart from WinUser.h, which nearly every file includes, because only
// the few callers that sound need it. Event-loop thread only.
#pragma once

#include "platform/WinTypes.h"

// The type is not distinguished: every beep is the display's one bell.
BOOL MessageBeep(UINT type);

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

inline constexpr UINT MCI_OPEN = 0x0803;
inline constexpr UINT MCI_CLOSE = 0x0804;
inline constexpr UINT MCI_PLAY = 0x0806;
inline constexpr UINT MCI_STOP = 0x0808;
inline constexpr UINT MCI_PAUSE = 0x0809;
inline constexpr UINT MCI_RESUME = 0x0855;

// Flags of every command.
inline constexpr DWORD MCI_NOTIFY = 0x00000001;
inline constexpr DWORD MCI_WAIT = 0x00000002;
// Flags of MCI_OPEN.
inline constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
inline constexpr DWORD MCI_OPEN_ALIAS = 0x00000400;
inline constexpr DWORD MCI_OPEN_TYPE = 0x00002000;

// MM_MCINOTIFY (WinUser.h) is posted to a command's callback window: wParam one of these, lParam
// the device.
inline constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;
inline constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 0x0002;
inline constexpr WPARAM MCI_NOTIFY_ABORTED = 0x0004;
inline constexpr WPARAM MCI_NOTIFY_FAILURE = 0x0008;

inline constexpr MCIERROR MCIERR_BASE = 256;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
inline constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
inline constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 12;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
inline constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 61;
inline constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = MCIERR_BASE + 129;

struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;  // the HWND that hears MM_MCINOTIFY
};

struct MCI_OPEN_PARMSW {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;  // answered
  LPCWSTR lpstrDeviceType;
  LPCWSTR lpstrElementName;
  LPCWSTR lpstrAlias;
};

struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;  // not supported: a sound always plays whole
  DWORD dwTo;
};

// Only the device type "waveaudio" opens; an element must name a readable wave file. Device ids
// count up from 1 and never come back. 0 on success, else an MCIERR_ value.
MCIERROR mciSendCommandW(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
// The text of an MCIERR_ value, cut to `length` characters with its terminator; FALSE for an
// unknown one.
BOOL mciGetErrorStringW(MCIERROR error, LPWSTR text, UINT length);
