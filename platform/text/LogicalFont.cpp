// Logical fonts: matching a LOGFONTW to a face once, the shared faces, and the stock fonts.
#include "platform/text/LogicalFont.h"

#include <map>
#include <tuple>

#include "platform/system/Text.h"

namespace platform {
namespace {

// Stock object indexes of the fonts (GetStockObject).
enum : int {
  oemFixed = 10,
  ansiFixed = 11,
  ansiVar = 12,
  systemFont = 13,
  deviceDefault = 14,
  systemFixed = 16,
  defaultGui = 17
};

using FaceKey = std::tuple<std::string, int, LONG, int, int>;

// Faces shared between logical fonts. The lock guards both the map and `generation`, the font set
// number its entries were opened under.
struct FaceCache {
  std::mutex lock;
  std::map<FaceKey, std::shared_ptr<FontFace>> faces;
  unsigned generation = 0;
};

// Never deleted, so the cache can still be used while other statics are being destroyed.
FaceCache& faceCache() {
  static auto* c = new FaceCache;
  return *c;
}

// Stops at LF_FACESIZE as well as at a zero, since a caller's record may fill the array without a
// terminator.
std::u16string faceName(const LOGFONTW& log) {
  std::u16string name;
  for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i]; ++i)
    name += log.lfFaceName[i];
  return name;
}

}  // namespace

LOGFONTW stockLogFont(int index) {
  LOGFONTW log{};
  log.lfWeight = FW_NORMAL;
  log.lfCharSet = ANSI_CHARSET;
  switch (index) {
    case oemFixed:
    case ansiFixed:
    case systemFixed:
      log.lfHeight = -13;  // eight pixels a cell
      log.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
      break;
    case systemFont:
    case deviceDefault:
      log.lfHeight = -12;
      log.lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
      break;
    default:  // defaultGui, ANSI_VAR_FONT
      log.lfHeight = -11;
      log.lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
      break;
  }
  return log;
}

std::shared_ptr<LogicalFont> LogicalFont::create(const LOGFONTW& request, std::string* error) {
  std::shared_ptr<LogicalFont> font(new LogicalFont(request));
  // resolve expects lock_ to be held. Declared after `font`, the guard unlocks before a failed
  // font is destroyed.
  std::lock_guard lock(font->lock_);
  if (!font->resolve(error))
    return nullptr;
  return font;
}

std::shared_ptr<LogicalFont> LogicalFont::stock(int index) {
  static std::shared_ptr<LogicalFont>* fonts = new std::shared_ptr<LogicalFont>[8];
  static std::once_flag once;
  // Indexes 10 to 17 map to slots 0 to 7; 15 lies between them but is no font.
  if (index < oemFixed || index > defaultGui || index == 15)
    return nullptr;
  std::call_once(once, [] {
    for (int i = oemFixed; i <= defaultGui; ++i) {
      // Matched on first use: a stock font may exist before any font can be loaded.
      fonts[i - oemFixed].reset(new LogicalFont(stockLogFont(i)));
    }
  });
  return fonts[index - oemFixed];
}

std::shared_ptr<FontFace> LogicalFont::face() {
  std::lock_guard lock(lock_);
  // If matching anew fails, the old face stays in use and, with generation_ still behind, the next
  // call tries again. Null is answered only while no face was ever found.
  if (!face_ || generation_ != fontSetGeneration()) {
    std::string error;
    if (!resolve(&error) && !face_)
      return nullptr;
  }
  return face_;
}

bool LogicalFont::resolve(std::string* error) {
  // Read before matching: should the font set change meanwhile, the older number is stored and
  // face() matches again.
  unsigned generation = fontSetGeneration();
  FontRequest request;
  request.family = toU8(faceName(log_));
  request.weight = log_.lfWeight;
  request.italic = log_.lfItalic != 0;
  request.pitchAndFamily = log_.lfPitchAndFamily;
  FontFile file;
  if (!matchFontFile(request, &file, error))
    return false;
  // Italic and struck out, for example, pack to 1 | 4 = 5.
  FaceKey key{file.path, file.index, log_.lfHeight,
              (log_.lfItalic ? 1 : 0) | (log_.lfUnderline ? 2 : 0) | (log_.lfStrikeOut ? 4 : 0),
              log_.lfCharSet};
  FaceCache& cache = faceCache();
  // Taken with lock_ already held, so code holding the cache's lock must not wait for a font's
  // lock_, or two threads could deadlock.
  std::lock_guard lock(cache.lock);
  if (cache.generation != generation) {
    cache.faces.clear();  // faces in use stay alive with their fonts
    cache.generation = generation;
  }
  auto it = cache.faces.find(key);
  if (it == cache.faces.end()) {
    std::shared_ptr<FontFace> face = FontFace::open(file, log_, error);
    if (!face)
      return false;
    it = cache.faces.emplace(key, std::move(face)).first;
  }
  face_ = it->second;
  generation_ = generation;
  return true;
}

}  // namespace platform
