// FileOperator: the session's local copies of the server's stored files ("File" objects). A
// request downloads a file once into a private temporary directory and answers later requests
// from the copy until the file changes on the server, which deletes the copy. One per GUI
// session; event-loop thread only. Callbacks may request files again or drop their handles.
//
// A download may bring no more than the size the file list gives (when it gives one) and its
// type's limit; one whose store answers no request within the reply deadline, or that falls
// behind the least rate, fails with its remote file closed and its partial file deleted. A few
// downloads run at once; the others wait their turn with no file made and no descriptor taken,
// and what a person asks for goes before what the program fetches by itself. The files the
// program fetches by itself (map pictures, fonts, a notification's sound) hold at most
// Limits::unasked bytes together: when a new one does not fit, copies that nothing uses any
// more are given back, least recently used first; past that the fetch fails, the copies in use
// stay, and the refusal is remembered so that its asker can ask again once room came back.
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
#include "runtime/List.h"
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
  // Downloads at once, one of them kept for what a person asks for: 1,100 map pictures
  // downloading together took every descriptor of the program while their server dripped.
  static constexpr uint32_t downloadSlots = 4;
  // The whole-transfer bound, a least rate: after its first 30 seconds a download must have
  // brought 8 KiB a second on average (a 4 KiB request answered within half a second), so a
  // file of n bytes holds its slot for at most 30 s + n / 8 KiB seconds (a 1 MB picture about
  // two and a half minutes, the largest picture 2 h 17 min), however slowly its server drips.
  static constexpr uint32_t leastRateBytes = 8192;
  static constexpr uint32_t rateGraceMs = 30000;

  struct Limits {
    uint64_t picture = pictureFileBytes;
    uint64_t svg = svgFileBytes;
    uint64_t sound = soundFileBytes;
    uint64_t font = fontFileBytes;
    uint64_t other = otherFileBytes;
    uint64_t unasked = unaskedFileBytes;
    uint32_t downloads = downloadSlots;
    uint32_t leastRate = leastRateBytes;
    uint32_t graceMs = rateGraceMs;
  };

  // Whether a person asked for the file (a preview, the sound of a dialog's field) or the
  // program fetches it by itself; only the latter count against Limits::unasked.
  enum class Fetch : uint8_t { unasked, asked };

  // Runs the start-up clean-up of leftover temporary files and watches the session's "File"
  // list. The session must be connected (its messenger and settings path are used).
  explicit FileOperator(Session* session);

  // The local path of a stored file through the callback: at once (null returned) when the
  // copy is on disk, else when its download ends (an empty path when it failed); the returned
  // handle withdraws the callback when released (a download nobody waits for any more when its
  // turn comes is not started). An unknown id returns null and never calls. A file listed
  // larger than its type's limit, or fetched unasked when even the copies nothing uses could not
  // make room for its listed size, fails at once (the callback hears an empty path before null
  // is returned), with one log line. A person's fetch of a copy fetched unasked takes it out of
  // the unasked total and moves a waiting download ahead.
  ref_ptr<IBase> getFile(uint32_t fileId, FileCallback const& callback, Fetch fetch = Fetch::unasked);
  // An unasked fetch of a copy its asker keeps using (a map's picture, the fonts): as getFile,
  // but the handle also comes back when the copy was on disk, and while it is held the copy is
  // in use and never given back for room. Null for an unknown id or a fetch refused at once.
  ref_ptr<IBase> useFile(uint32_t fileId, FileCallback const& callback);
  // Whether the file's last unasked fetch was refused for want of room, and that room is there
  // now (free, or held by copies nothing uses): its asker may ask again. Cheap enough for a
  // paint.
  bool mayAskAgain(uint32_t fileId);
  bool refusedForRoom(uint32_t fileId) const { return refusedForRoom_.get(fileId) != nullptr; }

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
  // Downloads running (each with its file and descriptor) and waiting for their turn.
  uint32_t downloadsRunning() const { return running_; }
  uint32_t downloadsQueued() const;

  // The temporary directory of the copies; empty before the first download.
  string tempDirectoryPath() const { return tempDir_ ? tempDir_->path() : string(); }

 private:
  class CacheEntry final : public RefCounted {
   public:
    explicit CacheEntry(FileOperator* owner, uint32_t id) : owner(owner), fileId(id) {}

    // Null once the operator is gone (a use may outlive it).
    FileOperator* owner;
    uint32_t fileId;
    ref_ptr<QenFileTrans> transfer;
    string localPath;
    string remotePath;
    uint64_t maxBytes = 0;
    Callbacks<void(string const&)> callbacks;
    // The bytes this file counts against Limits::unasked (its announced size, once its open
    // passed), and why it was refused when that did not fit.
    uint64_t charged = 0;
    string refusal;
    // Waiting for a download slot: no transfer, no file and no descriptor yet.
    bool queued = false;
    // A person asked for the file: it waits before unasked ones and is neither counted nor given
    // back.
    bool asked = false;
    // The uses held (useFile's handles) and, once the last went, the operator's use clock then.
    uint32_t uses = 0;
    uint64_t lastUse = 0;

   private:
    ~CacheEntry() override = default;
  };
  class Use;

  ~FileOperator() override;
  // A new entry for the file, queued for its download.
  ref_ptr<IBase> request(File* file, FileCallback const& callback, Fetch fetch);
  // Starts the downloads whose turn it is.
  void pump();
  void startDownload(CacheEntry* entry);
  // Forgets an entry's transfer, freeing its slot.
  void endTransfer(CacheEntry* entry);
  void onTransfer(uint32_t fileId, int value);
  void onFileChanged(unsigned kind, BaseObject* object);
  void endUse(CacheEntry* entry);
  // Why a file may not be fetched before anything is asked of the store; empty when it may.
  string refusalBeforeOpen(File const* file, Fetch fetch);
  // Counts an unasked download's announced size, or says why it does not fit.
  string chargeUnasked(uint32_t fileId, uint64_t announced);
  // Gives back what an entry counted against Limits::unasked.
  void uncharge(CacheEntry* entry);
  // What Limits::unasked leaves free, and that plus what the copies nothing uses hold.
  uint64_t unaskedFree() const;
  uint64_t unaskedRoom();
  // Gives back unused copies, least recently used first, until `bytes` are free; false (and
  // nothing given back) when even all of them would not make that room.
  bool makeRoom(uint64_t bytes);
  static bool givable(CacheEntry const* entry);

  ref_ptr<Session> session_;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<AMirror> mirror_;
  ref_ptr<TempDirectory> tempDir_;
  map<uint32_t, ref_ptr<CacheEntry>> entries_;
  Limits limits_;
  uint64_t unaskedHeld_ = 0;
  // File ids waiting for a slot, in the order asked; an id whose entry is no longer queued (or
  // moved to the asked queue) is skipped when it comes up.
  list<uint32_t> askedQueue_;
  list<uint32_t> unaskedQueue_;
  uint32_t running_ = 0;
  uint32_t runningUnasked_ = 0;
  bool pumping_ = false;
  uint64_t useClock_ = 0;
  // What the copies nothing uses hold, while known (any change of an entry forgets it).
  uint64_t givableBytes_ = 0;
  bool givableKnown_ = false;
  // Files whose unasked fetch was refused for want of room: the bytes it needed.
  map<uint32_t, uint64_t> refusedForRoom_;
};
