// FileOperator: the session's local copies of the server's stored files ("File" objects). A
// request downloads a file once into a private temporary directory and answers later requests
// from the copy until the file changes on the server, which deletes the copy. One per GUI
// session; event-loop thread only. Callbacks may request files again or drop their handles.
//
// A download may bring no more than the size the file list gives (when it gives one) and its
// type's limit; one whose store answers no request within the reply deadline fails.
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

  // The font files' type, and the most bytes a font file may have.
  static constexpr uint32_t fontFileType = 12;
  static constexpr uint64_t fontFileBytes = 64u << 20;

  // Runs the start-up clean-up of leftover temporary files and watches the session's "File"
  // list. The session must be connected (its messenger and settings path are used).
  explicit FileOperator(Session* session);

  // The local path of a stored file through the callback: at once (null returned) when the
  // copy is on disk, else when its download ends (an empty path when it failed); the returned
  // handle withdraws the callback when released. An unknown id returns null and never calls.
  ref_ptr<IBase> getFile(uint32_t fileId, FileCallback const& callback);

  AMirror* fileMirror() const { return mirror_; }
  // The most bytes a stored file may have: the size the list gives (0 is taken as "not given",
  // as a server may leave the field out), and no more than its type's limit.
  static uint64_t byteLimit(File const* file);

  // The temporary directory of the copies; empty before the first download.
  string tempDirectoryPath() const { return tempDir_ ? tempDir_->path() : string(); }

 private:
  class CacheEntry final : public RefCounted {
   public:
    ref_ptr<QenFileTrans> transfer;
    string localPath;
    Callbacks<void(string const&)> callbacks;

   private:
    ~CacheEntry() override = default;
  };

  ~FileOperator() override;
  void onTransfer(uint32_t fileId, int value);
  void onFileChanged(unsigned kind, BaseObject* object);

  ref_ptr<Session> session_;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<AMirror> mirror_;
  ref_ptr<TempDirectory> tempDir_;
  map<uint32_t, ref_ptr<CacheEntry>> entries_;
};
