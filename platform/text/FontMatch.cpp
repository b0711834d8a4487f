// Font matching through fontconfig: the machine's configuration, or a pinned set of files.
#include "platform/text/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::mutex& fontconfigLock() {
  // Allocated once and never freed, so the lock still exists when a FallbackFonts is destroyed
  // during static teardown at exit.
  static auto* m = new std::mutex;
  return *m;
}

FcConfig* pinned = nullptr;  // under fontconfigLock; null: the machine's configuration
std::atomic<unsigned> generation{1};

// Call with fontconfigLock held. The machine's configuration is loaded only on the first call made
// while nothing is pinned; if that load fails, the null is kept and not retried.
FcConfig* currentConfig() {
  if (pinned)
    return pinned;
  static FcConfig* machine = FcInitLoadConfigAndFonts();
  return machine;
}

// The fixed-pitch test comes first and wins over the family bits: 0x11 (roman, fixed) gives
// monospace, 0x12 gives serif and 0x22 falls through to sans-serif.
const char* genericFamily(int pitchAndFamily) {
  int family = pitchAndFamily & 0xF0;
  if (family == 0x30 || (pitchAndFamily & 0x03) == 1)  // FF_MODERN or FIXED_PITCH
    return "monospace";
  if (family == 0x10)  // FF_ROMAN
    return "serif";
  return "sans-serif";
}

// One pass over the input, so the ampersand of a replacement is not escaped again. UTF-8 bytes
// above 0x7F pass through unchanged.
std::string escapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

unsigned fontSetGeneration() {
  return generation.load(std::memory_order_acquire);
}

// The pattern a request asks fontconfig for, substituted and defaulted; the caller destroys it.
static FcPattern* requestPattern(FcConfig* config, const FontRequest& request) {
  FcPattern* pattern = FcPatternCreate();
  if (!request.family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  // Added after the requested family, the generic name ranks below it and decides only when that
  // family is not available.
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(genericFamily(request.pitchAndFamily)));
  // Zero and negative weights become 400 and anything over 1000 becomes 1000, before conversion to
  // fontconfig's own scale, where 700 becomes 200.
  int weight = request.weight <= 0 ? 400 : request.weight > 1000 ? 1000 : request.weight;
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

bool matchFontFile(const FontRequest& request, FontFile* file, std::string* error) {
  std::lock_guard lock(fontconfigLock());
  FcConfig* config = currentConfig();
  if (!config) {
    *error = "fontconfig could not load its configuration";
    return false;
  }
  FcPattern* pattern = requestPattern(config, request);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* path = nullptr;
  int index = 0;
  bool found = match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found) {
    // The path belongs to the match pattern, so it is copied before that pattern is destroyed
    // below.
    file->path = reinterpret_cast<const char*>(path);
    file->index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
  } else {
    *error = "fontconfig found no font";
  }
  if (match)
    FcPatternDestroy(match);
  return found;
}

FallbackFonts::FallbackFonts(const FontRequest& request) {
  std::lock_guard lock(fontconfigLock());
  FcConfig* config = currentConfig();
  if (!config)
    return;
  FcPattern* pattern = requestPattern(config, request);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off: fonts that add no new characters to those before them stay in the
  // list.
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    FcChar8* path = nullptr;
    FcCharSet* charset = nullptr;
    FcBool scalable = FcFalse;
    int index = 0;
    // A font lacking a file or character set is skipped. One that doesn't say whether it is
    // scalable is kept; only an explicit false rules it out.
    if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &path) != FcResultMatch ||
        FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
        (FcPatternGetBool(sorted->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable))
      continue;
    FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
    // FcCharSetCopy takes a reference, which keeps the set alive after the sorted list is
    // destroyed; the destructor gives it back.
    entries_.push_back(Entry{FontFile{reinterpret_cast<const char*>(path), index}, FcCharSetCopy(charset)});
  }
  if (sorted)
    FcFontSetDestroy(sorted);
}

FallbackFonts::~FallbackFonts() {
  std::lock_guard lock(fontconfigLock());
  for (Entry& e : entries_)
    FcCharSetDestroy(static_cast<FcCharSet*>(e.charset));
}

// Takes no lock, since the entries don't change after construction.
bool FallbackFonts::find(char32_t codePoint, FontFile* file) const {
  for (const Entry& e : entries_) {
    if (FcCharSetHasChar(static_cast<const FcCharSet*>(e.charset), FcChar32(codePoint))) {
      *file = e.file;
      return true;
    }
  }
  return false;
}

bool useOnlyFontFiles(const std::vector<std::string>& files, std::string* error) {
  // Built without the lock and private to this call until the swap at the end, so a failure leaves
  // the current set in force.
  FcConfig* config = FcConfigCreate();
  std::string sans, mono;
  for (const std::string& f : files) {
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str()))) {
      FcConfigDestroy(config);
      *error = "cannot load the font file " + f;
      return false;
    }
  }
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    int spacing = FC_PROPORTIONAL;
    FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
    FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
    std::string name = family ? reinterpret_cast<const char*>(family) : "";
    // With the files of pinTestFonts, the first gives sans its name and the third, the first
    // fixed-pitch one, gives mono its name.
    if (spacing == FC_MONO && mono.empty())
      mono = name;
    if (sans.empty())
      sans = name;
  }
  if (mono.empty())
    mono = sans;
  // The generic names would otherwise match by chance among the pinned files.
  std::string xml = "<?xml version=\"1.0\"?><fontconfig>";
  for (const char* generic : {"sans-serif", "serif"})
    xml += std::string("<alias><family>") + generic + "</family><prefer><family>" + escapeXml(sans) +
           "</family></prefer></alias>";
  xml += "<alias><family>monospace</family><prefer><family>" + escapeXml(mono) + "</family></prefer></alias>";
  xml += "</fontconfig>";
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue)) {
    FcConfigDestroy(config);
    *error = "fontconfig refused the pinned aliases";
    return false;
  }
  std::lock_guard lock(fontconfigLock());
  // Existing FallbackFonts outlive the old configuration because they hold copied paths and their
  // own character set references.
  if (pinned)
    FcConfigDestroy(pinned);
  pinned = config;
  generation.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool pinTestFonts(std::string* error) {
  const std::string dir = "/usr/share/fonts/truetype/dejavu/";
  return useOnlyFontFiles({dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf", dir + "DejaVuSansMono.ttf",
                           dir + "DejaVuSansMono-Bold.ttf"},
                          error);
}

}  // namespace platform

// fontconfig keeps the leaves of its character sets as offsets from the set, not as pointers,
// so the leak checker of sanitised builds cannot see that they are still reachable.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
