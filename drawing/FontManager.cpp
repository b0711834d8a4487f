// The font manager (FontManager.h): the private fontconfig configuration, the family list and
// the face and scaled-font caches.
#include "drawing/FontManager.h"

#include <cairo-ft.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/LogText.h"
#include "base/Timer.h"
#include "common/files/FileCache.h"
#include "common/session/Session.h"
#include "drawing/FontRecord.h"

// The family list: entries in the order their families were first seen.
class FontFamilyEnum final : public IEnum {
 public:
  BaseObject* find(uint32_t id) override {
    for (auto const& entry : entries_)
      if (entry->getId() == id)
        return entry;
    return nullptr;
  }
  BaseObject* next(BaseObject* entry) override {
    if (!entry)
      return entries_.empty() ? nullptr : entries_[0].get();
    for (unsigned i = 0; i + 1 < entries_.size(); ++i)
      if (entries_[i] == entry)
        return entries_[i + 1];
    return nullptr;
  }
  IBase* subscribe(EnumCallback callback) override { return listeners_.connect(callback); }

  FontFamily* findName(string const& name) {
    for (auto const& entry : entries_)
      if (entry->name() == name)
        return entry;
    return nullptr;
  }
  void add(FontFamily* family) {
    entries_.push_back(family);
    listeners_.fire(enum_change::added, family);
  }
  void changed(FontFamily* family) { listeners_.fire(enum_change::changed, family); }
  // Lets go of every entry, then tells the listeners that the whole set changed.
  void reset() {
    entries_.clear();
    listeners_.fire(enum_change::reset, nullptr);
  }

 private:
  vector<ref_ptr<FontFamily>> entries_;
  Callbacks<void(unsigned, BaseObject*)> listeners_;
};

// A subscription to the loaded fonts: the list entry and, when the fonts were loaded already,
// the timer that reports them at the next loop turn. Releasing it withdraws both.
class FontManager::Listener final : public RefCounted {
 public:
  ref_ptr<IBase> entry;
  ref_ptr<Timer> timer;
};

bool FontManager::FaceKey::operator<(FaceKey const& o) const {
  int c = family.compare(o.family);
  if (c != 0)
    return c < 0;
  if (bold != o.bold)
    return !bold;
  return !italic && o.italic;
}

bool FontManager::ScaledKey::operator<(ScaledKey const& o) const {
  if (face.get() != o.face.get())
    return face.get() < o.face.get();
  return size < o.size;
}

FontManager::FontManager(Session* session, FileOperator* files) : families_(new FontFamilyEnum) {
  cache_ = new FileCache(session, files, FileOperator::fontFileType);
  localPaths_ = cache_->localPaths();
  createConfig();
  cacheSubscription_ = cache_->subscribeHot([this] { reload(); });
}

FontManager::FontManager(vector<string> const& paths) : localPaths_(paths), families_(new FontFamilyEnum) {
  createConfig();
}

FontManager::~FontManager() {
  cacheSubscription_ = nullptr;
  if (config_)
    FcConfigDestroy(config_);
}

bool FontManager::loaded() const {
  return !cache_ || cache_->hot();
}

vector<string> FontManager::fontPaths() const {
  return localPaths_;
}

void FontManager::createConfig() {
  config_ = FcConfigCreate();
  configPaths_.clear();
  fontsSeen_ = 0;
  if (!config_) {
    cout << "FontManager: FcConfigCreate failed\n";
    return;
  }
  for (string const& path : fontPaths()) {
    if (configPaths_.insert(path).inserted)
      addFontFile(path);
  }
  loadFamilies();
}

void FontManager::useFiles(vector<string> const& paths) {
  ref_ptr<FontManager> hold = refCount() > 0 ? this : nullptr;
  localPaths_ = paths;
  set<string> wanted;
  for (string const& path : paths)
    wanted.insert(path);
  bool gone = !config_;
  for (string const& path : configPaths_)
    gone = gone || !wanted.contains(path);
  if (gone) {
    // fontconfig cannot take one file out: the configuration is built again.
    families_->reset();
    if (config_)
      FcConfigDestroy(config_);
    config_ = nullptr;
    createConfig();
  } else {
    // Files listed one after another used to build the whole configuration again each time,
    // parsing every font file once per file listed (400 files: 80,000 parses on this thread).
    for (string const& path : paths) {
      if (configPaths_.insert(path).inserted)
        addFontFile(path);
    }
    loadFamilies();
  }
  fireLoaded();
}

void FontManager::addFontFile(string const& path) {
  // Server files reach FreeType only when they are plain files of a sane size.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxFileBytes) {
    cout << "FontManager: font file skipped: " << logSafe(path) << '\n';
    return;
  }
  ++filesParsed_;
  if (!FcConfigAppFontAddFile(config_, reinterpret_cast<FcChar8 const*>(path.c_str())))
    cout << "FontManager: font file refused: " << logSafe(path) << '\n';
}

void FontManager::loadFamilies() {
  FcFontSet* set = config_ ? FcConfigGetFonts(config_, FcSetApplication) : nullptr;
  if (!set)
    return;
  // Fonts added to a configuration join the end of its application set.
  for (int i = fontsSeen_; i < set->nfont; ++i) {
    FcPattern* pattern = set->fonts[i];
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch || !family)
      continue;
    string name(reinterpret_cast<char const*>(family));
    FontFamily* entry = families_->findName(name);
    if (!entry) {
      // A family keeps its id across reloads; ids start at 1, since -1 would mean "all".
      uint32_t& id = familyIds_[name];
      if (id == 0)
        id = familyIds_.size();
      ref_ptr<FontFamily> made = new FontFamily(id, name);
      families_->add(made);
      entry = made;
    }
    int slant = 0, weight = 0;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    // Oblique faces (slant 110) count as italic, and heavier weights than bold as bold.
    unsigned bit = (weight >= FC_WEIGHT_BOLD ? 1 : 0) + 2 * (slant >= FC_SLANT_ITALIC ? 1 : 0);
    entry->styles |= 1u << bit;
    families_->changed(entry);
  }
  fontsSeen_ = set->nfont;
}

void FontManager::reload() {
  useFiles(cache_->localPaths());
}

void FontManager::fireLoaded() {
  listeners_.fire();
}

ref_ptr<IBase> FontManager::subscribe(function<void()> const& listener) {
  ref_ptr<Listener> handle = new Listener;
  handle->entry = listeners_.connect(listener);
  if (handle->entry && loaded()) {
    // Reported from the loop, never from inside subscribe: the caller has not stored the
    // handle yet.
    Listener* raw = handle.get();
    handle->timer = new Timer(0, [raw] {
      // The listener may let go of its handle: the entry stays until the call returns.
      ref_ptr<CallbackList<void()>::Entry> entry =
          static_cast<CallbackList<void()>::Entry*>(raw->entry.get());
      if (entry && entry->linked())
        entry->callback()();
    });
  }
  return handle;
}

FcPattern* FontManager::matchFont(string const& family, bool bold, bool italic) {
  if (!config_)
    return nullptr;
  FcPattern* query = FcPatternCreate();
  if (!query) {
    cout << "FcPatternCreate failed\n";
    return nullptr;
  }
  if (!family.empty())
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family.c_str()));
  FcPatternAddInteger(query, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(query, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcDefaultSubstitute(query);
  FcResult result;
  FcPattern* match = FcFontMatch(config_, query, &result);
  FcPatternDestroy(query);
  return match;
}

ref_ptr<FontFace> FontManager::getFace(string const& family, bool bold, bool italic) {
  FaceKey key{family, bold, italic};
  if (ref_ptr<FontFace>* hit = faces_.get(key))
    return *hit;
  FcPattern* match = matchFont(family, bold, italic);
  if (!match)
    match = matchFont(string(), bold, italic);
  if (!match) {
    if (!fallback_)
      fallback_ =
          new FontFace(cairo_toy_font_face_create("", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL));
    return fallback_;
  }
  ref_ptr<FontFace> face = new FontFace(cairo_ft_font_face_create_for_pattern(match));
  FcPatternDestroy(match);
  faces_[key] = face;
  return face;
}

ref_ptr<FontFace> FontManager::getFontFace(vector<uint8_t> const& record) {
  FontRecord r = FontRecord::read(record);
  string family = r.faceName.empty() ? string("Bistream Vera Sans") : r.faceName;
  return getFace(family, r.weight >= 700, r.italic);
}

ref_ptr<FontFace> FontManager::getFileFace(uint32_t fileId) {
  string path = cache_ ? cache_->localPath(fileId) : string();
  FcFontSet* set = config_ && !path.empty() ? FcConfigGetFonts(config_, FcSetApplication) : nullptr;
  if (!set)
    return nullptr;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file &&
        path == reinterpret_cast<char const*>(file))
      return new FontFace(cairo_ft_font_face_create_for_pattern(set->fonts[i]));
  }
  return nullptr;
}

ref_ptr<ScaledFont> FontManager::getScaledFont(FontFace* face, double size) {
  if (!face)
    return nullptr;
  ScaledKey key{face, size};
  if (ref_ptr<ScaledFont>* hit = scaled_.get(key))
    return *hit;
  cairo_matrix_t fontMatrix, identity;
  cairo_matrix_init_scale(&fontMatrix, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  ref_ptr<ScaledFont> font =
      new ScaledFont(cairo_scaled_font_create(face->getCairoFace(), &fontMatrix, &identity, options));
  cairo_font_options_destroy(options);
  scaled_[key] = font;
  return font;
}

ref_ptr<ScaledFont> FontManager::getFontForRecord(vector<uint8_t> const& record) {
  int64_t height = std::llabs(int64_t(FontRecord::read(record).height));
  if (height == 0 || height > maxHeight)
    return nullptr;
  return getScaledFont(getFontFace(record), double(height));
}

ref_ptr<ScaledFont> FontManager::getDefaultFont() {
  return getScaledFont(getFace("Arial Black", false, false), 20);
}

IEnum* FontManager::getFamilies() {
  return families_;
}

ref_ptr<FontManager> createFontManager(Session* session, FileOperator* files) {
  return new FontManager(session, files);
}

FontManager* getFontManager(Session* session) {
  return session ? dynamic_cast<FontManager*>(session->fontManager()) : nullptr;
}
