// FontManager: the session's fonts. It builds a private fontconfig configuration from exactly the
// server's font files (file type 12, through the session's FileCache) or from a list of local
// files, lists their families with the styles each offers, and hands out cached faces and scaled
// fonts. A font record of a server object becomes a scaled font through getFontForRecord. The
// session keeps the manager in its font-manager slot (getFontManager). GUI thread only.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdint>

#include "base/CallbackList.h"
#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/files/FileOperator.h"
#include "common/object/IEnum.h"
#include "drawing/FontFace.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class FileCache;
class FontFamilyEnum;
class Session;

// Style bits of a family entry: bit (bold + 2 * italic).
namespace font_style {
inline constexpr uint32_t regular = 1;
inline constexpr uint32_t bold = 2;
inline constexpr uint32_t italic = 4;
inline constexpr uint32_t boldItalic = 8;
}  // namespace font_style

// One entry of the family list: id (1, 2, ... per family name, kept across reloads), the family
// name as font records store it, and its style bits.
class FontFamily final : public BaseObject {
 public:
  FontFamily(uint32_t id, string const& name) : BaseObject(id, name) {}
  uint32_t styles = 0;
};

class FontManager : public RefCounted {
 public:
  // Over the session's font files: the cache of file type 12 through the session's operator.
  FontManager(Session* session, FileOperator* files);
  // Over these local files, loaded at once (the sampler and tests).
  explicit FontManager(vector<string> const& paths);

  // Called whenever the font files have been (re)loaded: at the next turn of the event loop when
  // they already are, so never from inside this call. Releasing the handle withdraws it.
  virtual ref_ptr<IBase> subscribe(function<void()> const& listener);
  // The face of a family and style; never null (in the end a plain toy face).
  virtual ref_ptr<FontFace> getFace(string const& family, bool bold, bool italic);
  // The face a font record names: its face name (a default family when empty), bold from weight
  // 700, italic from its italic byte.
  virtual ref_ptr<FontFace> getFontFace(vector<uint8_t> const& record);
  // A new face of one server font file, or null when the file is not among the loaded ones.
  virtual ref_ptr<FontFace> getFileFace(uint32_t fileId);
  // The face at a pixel size with full hinting; null for a null face.
  virtual ref_ptr<ScaledFont> getScaledFont(FontFace* face, double size);
  // getScaledFont of getFontFace at the record's absolute height; null for a height of 0 or
  // above maxHeight, which no screen text needs and which would make huge glyph images.
  virtual ref_ptr<ScaledFont> getFontForRecord(vector<uint8_t> const& record);
  // "Arial Black" (or the nearest match) at 20 pixels.
  virtual ref_ptr<ScaledFont> getDefaultFont();
  // The family list; entries come and go with reloads (a reset event each time).
  virtual IEnum* getFamilies();

  // Whether the font files are loaded (always for local files).
  bool loaded() const;
  // Brings the configuration to exactly these font files: files not in it yet are parsed and
  // added one by one, and only a file that went away builds it again from all of them. The
  // cache's files go through it whenever they change.
  void useFiles(vector<string> const& paths);
  // How many font files were handed to fontconfig so far (each parses the file).
  uint32_t filesParsed() const { return filesParsed_; }

  static constexpr int32_t maxHeight = 2048;
  // Font files larger than this are refused before FreeType parses them.
  static constexpr uint64_t maxFileBytes = FileOperator::fontFileBytes;

 protected:
  ~FontManager() override;

 private:
  struct FaceKey {
    string family;
    bool bold;
    bool italic;
    bool operator<(FaceKey const& o) const;
  };
  struct ScaledKey {
    ref_ptr<FontFace> face;
    double size;
    bool operator<(ScaledKey const& o) const;
  };
  class Listener;

  void createConfig();
  void addFontFile(string const& path);
  // Adds the families of the fonts the configuration gained since the last call.
  void loadFamilies();
  void reload();
  void fireLoaded();
  FcPattern* matchFont(string const& family, bool bold, bool italic);
  // The local paths of the font files in the order they are loaded (the last given to useFiles).
  vector<string> fontPaths() const;

  ref_ptr<FileCache> cache_;
  ref_ptr<IBase> cacheSubscription_;
  vector<string> localPaths_;
  ref_ptr<FontFamilyEnum> families_;
  map<string, uint32_t> familyIds_;
  FcConfig* config_ = nullptr;
  // The files in the configuration, and how many of its fonts the family list has seen.
  set<string> configPaths_;
  int fontsSeen_ = 0;
  uint32_t filesParsed_ = 0;
  ref_ptr<FontFace> fallback_;
  map<FaceKey, ref_ptr<FontFace>> faces_;
  map<ScaledKey, ref_ptr<ScaledFont>> scaled_;
  Callbacks<void()> listeners_;
};

// A new manager over the session's font files (the session's FileOperator given).
ref_ptr<FontManager> createFontManager(Session* session, FileOperator* files);
// The manager in the session's font-manager slot, or null.
FontManager* getFontManager(Session* session);
