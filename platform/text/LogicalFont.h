// A logical font (internal): what an HFONT stands for. It keeps the caller's LOGFONTW and the
// face matched for it, matched again only when the font set is pinned anew.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/WinFont.h"
#include "platform/text/FontFace.h"

namespace platform {

class LogicalFont {
 public:
  // Matches and opens the face now; null (and why) when no font can be loaded.
  static std::shared_ptr<LogicalFont> create(const LOGFONTW& request, std::string* error);
  // The font a stock index (OEM_FIXED_FONT .. DEFAULT_GUI_FONT) stands for; null for others.
  static std::shared_ptr<LogicalFont> stock(int index);

  const LOGFONTW& logFont() const { return log_; }
  // Never null once created; shared by every logical font of the same file and size.
  std::shared_ptr<FontFace> face();

 private:
  explicit LogicalFont(const LOGFONTW& log) : log_(log) {}
  [[nodiscard]] bool resolve(std::string* error);  // under lock_

  LOGFONTW log_;
  std::mutex lock_;
  std::shared_ptr<FontFace> face_;
  unsigned generation_ = 0;
};

// The LOGFONTW of a stock font (its character height, weight, pitch and family).
LOGFONTW stockLogFont(int index);

}  // namespace platform
