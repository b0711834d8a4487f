// FileCache (FileCache.h): the loads, the hot state and the change handling.
#include "common/files/FileCache.h"

#include "base/LogText.h"
#include "base/Text.h"
#include "common/session/Session.h"

FileCache::FileCache(Session* session, FileOperator* files, uint32_t fileType)
    : type_(fileType), files_(files) {
  cout << logPrefix() << "new\n";
  mirror_ = files->fileMirror();
  if (!mirror_)
    return;
  refresher_ = new MirrorRefresher;
  refresher_->add(mirror_, [this](unsigned kind, BaseObject* object) { onChanged(kind, object); });
  refresher_->start([this] { onFresh(); });
}

FileCache::~FileCache() {
  refresher_ = nullptr;
  handles_.clear();
}

ref_ptr<FileCache> FileCache::holdSelf() {
  // The refresher may report a fresh list from inside the constructor, before anyone counts
  // the cache: a reference taken and dropped then would delete it.
  return refCount() > 0 ? this : nullptr;
}

string FileCache::logPrefix() const {
  return formatString("FileCache(%u): ", type_);
}

ref_ptr<IBase> FileCache::subscribeHot(function<void()> const& callback) {
  return hotCallbacks_.connect(callback);
}

string FileCache::localPath(uint32_t fileId) const {
  string const* path = paths_.get(fileId);
  return path ? *path : string();
}

vector<string> FileCache::localPaths() const {
  vector<string> paths;
  for (auto const& entry : paths_)
    paths.push_back(entry.value);
  return paths;
}

void FileCache::onFresh() {
  cout << logPrefix() << "onFresh\n";
  ref_ptr<FileCache> hold = holdSelf();
  // A copy already on disk completes its load at once; checking for hot after each would call
  // the cache complete before the files behind it were even asked for.
  loadingAll_ = true;
  for (BaseObject* object = mirror_->next(nullptr); object; object = mirror_->next(object)) {
    File* file = dynamic_cast<File*>(object);
    if (file && file->type == type_)
      load(file->getId());
  }
  loadingAll_ = false;
  hotCheck();
}

void FileCache::load(uint32_t fileId) {
  File* file = mirror_->findAs<File>(fileId);
  if (!file || file->type != type_)
    return;
  // A load again (the file changed) replaces the earlier request, whose answer would never come.
  waiting_.erase(fileId);
  outstanding_ = waiting_.size();
  inRequest_ = true;
  answeredInRequest_ = false;
  ref_ptr<IBase> handle = files_->useFile(fileId, [this, fileId](string const& path) {
    if (inRequest_)
      answeredInRequest_ = true;
    loadDone(fileId, path);
  });
  inRequest_ = false;
  // The handle is the copy's use as well: it comes back also when the copy was on disk.
  if (handle)
    handles_[fileId] = handle;
  else
    handles_.erase(fileId);
  if (handle && !answeredInRequest_)
    waiting_.insert(fileId);
  outstanding_ = waiting_.size();
}

void FileCache::loadDone(uint32_t fileId, string const& path) {
  ref_ptr<FileCache> hold = holdSelf();
  if (!path.empty()) {
    paths_[fileId] = path;
    if (hot_)
      hotCallbacks_.fire();
  }
  waiting_.erase(fileId);
  outstanding_ = waiting_.size();
  hotCheck();
}

void FileCache::hotCheck() {
  if (outstanding_ != 0 || hot_ || loadingAll_)
    return;
  cout << logPrefix() << "hot\n";
  hot_ = true;
  hotCallbacks_.fire();
}

void FileCache::onChanged(unsigned kind, BaseObject* object) {
  ref_ptr<FileCache> hold = holdSelf();
  cout << logPrefix() << "onChanged " << kind << logSafe(object ? object->toString() : string()) << '\n';
  if (kind == enum_change::reset) {
    onFresh();
    return;
  }
  if (!object)
    return;
  uint32_t id = object->getId();
  if (kind == enum_change::added) {
    load(id);
  } else if (kind == enum_change::changed) {
    if (paths_.erase(id))
      hotCallbacks_.fire();
    load(id);
  } else if (kind == enum_change::removed) {
    // The file operator deletes the copy: listeners that kept its path (the font manager's
    // fonts) must let it go as they do for a changed file.
    handles_.erase(id);
    if (waiting_.erase(id))
      outstanding_ = waiting_.size();
    if (paths_.erase(id))
      hotCallbacks_.fire();
    hotCheck();
  }
}
