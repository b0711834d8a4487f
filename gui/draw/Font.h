// Font: a counted font handle. A font made by wrapFont over a handle the program does not own
// (a window's WM_GETFONT answer) only forgets it; every other font is deleted with the last
// reference. Made by the creators of GdiObjects.h.
#pragma once

#include "base/RefCounted.h"
#include "platform/Win32.h"

class Font : public RefCounted {
 public:
  Font(HFONT handle, bool owned) : handle_(handle), owned_(owned) {}
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  virtual HFONT getHandle() const { return handle_; }

 protected:
  ~Font() override;

 private:
  HFONT handle_;
  bool owned_;
};
