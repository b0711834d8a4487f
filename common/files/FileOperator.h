// FileOperator: the session's local copies of the server's stored files ("File" objects). A
// request downloads a file once into a private temporary directory and answers later requests
// from the copy until the file changes on the server, which deletes the copy. One per GUI
// session; event-loop thread only. Callbacks may request files again or drop their handles.
//
// A download may bring no more than the size the file list gives (when it gives one) and its
// type's limit; one whose store answers no request within the reply deadline fails. The files
// the program fetches by itself (map pictures, fonts, a notification's sound) hold at most
// Limits::unasked bytes together; past that such fetches fail and the copies held stay.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/files/TempFiles.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/transfer/QenFileTrans.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class File;
class Session;

class FileOperator : public RefCounted {
 public:
  using FileCallback = function<void(string const&)>;

  // The file types whose use the program knows (values of the "type" field).
  static constexpr uint32_t imageFileType = 1;
  static constexpr uint32_t soundFileType = 2;
  static constexpr uint32_t fontFileType = 12;
  // The most bytes a file may have, by its type: a picture what the picture helper reads, an SVG
  // picture (named .svg or .svgz) what the renderer is handed, a sound a minute and a half of
  // CD-quality wave, a font what the largest families take (a CJK collection is tens of MB). A
  // file of any other type is fetched only when a map names it as a picture or an action as a
  // sound; it gets the smallest limit. A size of 0 in the list is this limit, never none.
  static constexpr uint64_t pictureFileBytes = 64u << 20;
  static constexpr uint64_t svgFileBytes = 16u << 20;
  static constexpr uint64_t soundFileBytes = 16u << 20;
  static constexpr uint64_t fontFileBytes = 64u << 20;
  static constexpr uint64_t otherFileBytes = 16u << 20;
  // What the files fetched unasked may hold in all: four times the largest file, many times what
  // a network's fonts, map pictures and sounds take. Twelve fonts announcing 64 MB each held 768
  // MB of a temporary folder that is often memory.
  static constexpr uint64_t unaskedFileBytes = uint64_t(256) << 20;

  struct Limits {
    uint64_t picture = pictureFileBytes;
    uint64_t svg = svgFileBytes;
    uint64_t sound = soundFileBytes;
    uint64_t font = fontFileBytes;
    uint64_t other = otherFileBytes;
    uint64_t unasked = unaskedFileBytes;
  };

  // Whether a person asked for the file (a preview, the sound of a dialog's field) or the
  // program fetches it by itself; only the latter count against Limits::unasked.
  enum class Fetch : uint8_t { unasked, asked };

  // Runs the start-up clean-up of leftover temporary files and watches the session's "File"
  // list. The session must be connected (its messenger and settings path are used).
  explicit FileOperator(Session* session);

  // The local path of a stored file through the callback: at once (null returned) when the
  // copy is on disk, else when its download ends (an empty path when it failed); the returned
  // handle withdraws the callback when released. An unknown id returns null and never calls. A
  // file listed larger than its type's limit, or fetched unasked past Limits::unasked, fails at
  // once (the callback hears an empty path before null is returned), with one log line.
  ref_ptr<IBase> getFile(uint32_t fileId, FileCallback const& callback, Fetch fetch = Fetch::unasked);

  AMirror* fileMirror() const { return mirror_; }
  // The most bytes a file of its type (and name, for SVG) may have.
  uint64_t typeLimit(File const* file) const;
  // The most bytes a stored file may have: the size the list gives (0 is taken as "not given",
  // as a server may leave the field out), and no more than its type's limit.
  uint64_t byteLimit(File const* file) const;
  // The limits, smaller for tests; set before the first request.
  void setLimits(Limits const& limits) { limits_ = limits; }
  // The bytes that files fetched unasked hold: their copies and the sizes announced by those
  // still downloading.
  uint64_t unaskedBytes() const { return unaskedHeld_; }

  // The temporary directory of the copies; empty before the first download.
  string tempDirectoryPath() const { return tempDir_ ? tempDir_->path() : string(); }

 private:
  class CacheEntry final : public RefCounted {
   public:
    ref_ptr<QenFileTrans> transfer;
    string localPath;
    Callbacks<void(string const&)> callbacks;
    // The bytes this file counts against Limits::unasked (its announced size, once its open
    // passed), and why it was refused when that did not fit.
    uint64_t charged = 0;
    string refusal;

   private:
    ~CacheEntry() override = default;
  };

  ~FileOperator() override;
  void onTransfer(uint32_t fileId, int value);
  void onFileChanged(unsigned kind, BaseObject* object);
  // Why a file may not be fetched before anything is asked of the store; empty when it may.
  string refusalBeforeOpen(File const* file, Fetch fetch) const;
  // Counts an unasked download's announced size, or says why it does not fit.
  string chargeUnasked(uint32_t fileId, uint64_t announced);
  // Gives back what an entry counted against Limits::unasked.
  void uncharge(CacheEntry* entry);

  ref_ptr<Session> session_;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<AMirror> mirror_;
  ref_ptr<TempDirectory> tempDir_;
  map<uint32_t, ref_ptr<CacheEntry>> entries_;
  Limits limits_;
  uint64_t unaskedHeld_ = 0;
};
