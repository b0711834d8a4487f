// Finding font files through fontconfig (internal). Each logical font is matched once, when it
// is created; the answer names a file and a face index that FreeType opens.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FontRequest {
  std::string family;  // UTF-8; empty: chosen by the pitch and family bits
  int weight = 400;    // 1..1000 as in LOGFONTW
  bool italic = false;
  int pitchAndFamily = 0;
};

struct FontFile {
  std::string path;
  int index = 0;
};

// False (and why) when fontconfig knows no font at all.
[[nodiscard]] bool matchFontFile(const FontRequest& request, FontFile* file, std::string* error);

// The fonts that may stand in for the characters a face lacks: fontconfig's sort of the font set
// (pinned or the machine's) for a request, best first. Made once per face; safe to read from
// any thread.
class FallbackFonts {
 public:
  explicit FallbackFonts(const FontRequest& request);
  ~FallbackFonts();
  FallbackFonts(const FallbackFonts&) = delete;
  FallbackFonts& operator=(const FallbackFonts&) = delete;
  // The first font of the list that has the character; false when none has it.
  bool find(char32_t codePoint, FontFile* file) const;

 private:
  struct Entry {
    FontFile file;
    void* charset;  // the font's FcCharSet, referenced
  };
  std::vector<Entry> entries_;
};

// From now on only these files are matched, with "sans-serif" and "serif" naming the first file's
// family and "monospace" the family of the first fixed-pitch file; nothing of the machine's own
// font set takes part. Fonts made before keep their faces; stock fonts are matched again.
[[nodiscard]] bool useOnlyFontFiles(const std::vector<std::string>& files, std::string* error);
// DejaVu Sans and DejaVu Sans Mono (regular and bold) of the fonts-dejavu-core package: tests and
// the sampler call this first, so that no result depends on the machine's fonts.
[[nodiscard]] bool pinTestFonts(std::string* error);

// Counts changes of the font set (useOnlyFontFiles), so that cached matches can be made again.
unsigned fontSetGeneration();

}  // namespace platform
