// Speech in the shape of the component interface programs use for it: CoCreateInstance of
// CLSID_SpVoice answers an ISpVoice that queues texts and speaks them in the background with a
// speech engine process (platform/Sound.h names it). The class and interface ids are this
// layer's own; no component registry stands behind CoCreateInstance, which knows this one class.
#pragma once

#include "platform/WinOle.h"

using CLSID = GUID;
using REFCLSID = const CLSID&;

inline constexpr CLSID CLSID_SpVoice = {
    0x5a7e3c01, 0x2b44, 0x4c1d, {0x9e, 0x10, 0x53, 0x70, 0x65, 0x61, 0x6b, 0x01}};
inline constexpr IID IID_ISpVoice = {
    0x5a7e3c02, 0x2b44, 0x4c1d, {0x9e, 0x10, 0x53, 0x70, 0x65, 0x61, 0x6b, 0x02}};

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// The class is not known, or its engine is not installed.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);

// Flags of ISpVoice::Speak.
inline constexpr DWORD SPF_DEFAULT = 0;
inline constexpr DWORD SPF_ASYNC = 1;

class ISpVoice : public IUnknown {
 public:
  // -10 (slowest) to 10 (fastest), 0 being the engine's normal speed; others are refused.
  virtual HRESULT SetRate(LONG rate) = 0;
  // 0 to 100; others are refused.
  virtual HRESULT SetVolume(USHORT volume) = 0;
  // Queues the text behind those not yet spoken, with the rate and volume set now. Without
  // SPF_ASYNC the call waits until the engine has spoken it. `streamNumber` may be null.
  virtual HRESULT Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) = 0;

 protected:
  ~ISpVoice() = default;
};

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
