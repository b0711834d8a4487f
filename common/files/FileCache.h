// FileCache: every stored file of one type (the "type" field of "File" objects) kept on the
// local disk through the session's FileOperator. It loads them all once the file list is read,
// becomes "hot" when none is outstanding, and tells its listeners then and whenever a file
// changes or a held one goes afterwards. It holds a use of every copy it loaded (its listeners
// keep the paths), so none is given back for room while the cache lives. Event-loop thread
// only.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/files/FileOperator.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Session;

class FileCache : public RefCounted {
 public:
  // The session's file operator is given by the caller (the session keeps it).
  FileCache(Session* session, FileOperator* files, uint32_t fileType);

  // Called when the cache becomes complete and on every change after that (a held file changed,
  // loaded or removed); the handle unsubscribes when released.
  ref_ptr<IBase> subscribeHot(function<void()> const& callback);
  bool hot() const { return hot_; }
  // The local copy of a file; empty when there is none.
  string localPath(uint32_t fileId) const;
  // The local copies of every loaded file, in id order.
  vector<string> localPaths() const;
  uint32_t outstanding() const { return outstanding_; }

 private:
  ~FileCache() override;
  void onFresh();
  void load(uint32_t fileId);
  void loadDone(uint32_t fileId, string const& path);
  void hotCheck();
  void onChanged(unsigned kind, BaseObject* object);
  string logPrefix() const;
  // A reference that keeps the cache alive while a handler runs; null while it is built.
  ref_ptr<FileCache> holdSelf();

  uint32_t type_;
  Callbacks<void()> hotCallbacks_;
  ref_ptr<AMirror> mirror_;
  ref_ptr<FileOperator> files_;
  // The use (or the pending request) of each file asked for, by file id.
  map<uint32_t, ref_ptr<IBase>> handles_;
  ref_ptr<MirrorRefresher> refresher_;
  bool hot_ = false;
  uint32_t outstanding_ = 0;
  // The files whose loads are outstanding.
  set<uint32_t> waiting_;
  map<uint32_t, string> paths_;
  // Inside load's request: a copy already on disk (or a refusal) answers before the request
  // returns, and such a load was never counted as outstanding.
  bool inRequest_ = false;
  bool answeredInRequest_ = false;
  // Inside the walk over the whole list: the hot check waits until every load was asked for.
  bool loadingAll_ = false;
};
