// FileOperator (FileOperator.h): the download cache of stored files.
#include "common/files/FileOperator.h"

#include "base/LogText.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "common/session/Session.h"

namespace {

constexpr char logPrefix[] = "FileOperator: ";

}  // namespace

uint64_t FileOperator::byteLimit(File const* file) {
  uint64_t limit = file->type == fontFileType ? fontFileBytes : ~uint64_t(0);
  if (file->size != 0 && file->size < limit)
    limit = file->size;
  return limit;
}

FileOperator::FileOperator(Session* session) : session_(session) {
  cleanTempFiles();
  mirror_ = session->getMirror<File>();
  if (!mirror_) {
    cout << logPrefix << "the server has no file list\n";
    return;
  }
  refresher_ = new MirrorRefresher;
  refresher_->add(mirror_, [this](unsigned kind, BaseObject* object) { onFileChanged(kind, object); });
  refresher_->start(function<void()>());
}

FileOperator::~FileOperator() {
  // Entries first: their running downloads are cancelled (remote file closed, partial file
  // deleted) before the directory holding the copies goes.
  entries_.clear();
  tempDir_ = nullptr;
  refresher_ = nullptr;
  mirror_ = nullptr;
  session_ = nullptr;
}

ref_ptr<IBase> FileOperator::getFile(uint32_t fileId, FileCallback const& callback) {
  File* file = mirror_ ? mirror_->findAs<File>(fileId) : nullptr;
  if (!file)
    return nullptr;
  cout << logPrefix << "read " << fileId << " " << logSafe(file->fullName) << '\n';
  ref_ptr<CacheEntry>* found = entries_.get(fileId);
  if (found && !(*found)->transfer) {
    string path = (*found)->localPath;
    callback(path);
    return nullptr;
  }
  if (found)
    return (*found)->callbacks.connect(callback);
  if (!tempDir_)
    tempDir_ = new TempDirectory("fileop");
  if (tempDir_->path().empty()) {
    cout << logPrefix << "no temporary directory for " << fileId << '\n';
    return nullptr;
  }
  ref_ptr<CacheEntry> entry = new CacheEntry;
  // The copy keeps the file's own name, made safe, at its end (and so its extension).
  entry->localPath = tempFileName(tempDir_->path(), safeFileName(file->name()));
  string remote = session_->settingsPath();
  remote += "files/";
  remote += file->fullName;
  entries_[fileId] = entry;
  ref_ptr<IBase> handle = entry->callbacks.connect(callback);
  entry->transfer = new QenFileTrans(session_->messenger(), entry->localPath, remote, true,
                                     [this, fileId](string const&, int value) { onTransfer(fileId, value); });
  entry->transfer->setMaxBytes(byteLimit(file));
  return handle;
}

void FileOperator::onTransfer(uint32_t fileId, int value) {
  ref_ptr<CacheEntry>* found = entries_.get(fileId);
  if (!found || (value != QenFileTrans::done && value != QenFileTrans::failed))
    return;
  ref_ptr<CacheEntry> entry = *found;
  if (value == QenFileTrans::done) {
    entry->transfer = nullptr;
    string path = entry->localPath;
    entry->callbacks.fireOnce(path);
    return;
  }
  cout << logPrefix << "failed " << fileId << '\n';
  // Forgotten before the callbacks run, so that one asking again starts a new download.
  entries_.erase(fileId);
  entry->transfer = nullptr;
  entry->callbacks.fireOnce(string());
}

void FileOperator::onFileChanged(unsigned kind, BaseObject* object) {
  if (!object)
    return;
  ref_ptr<CacheEntry>* found = entries_.get(object->getId());
  if (!found)
    return;
  ref_ptr<CacheEntry> entry = *found;
  entries_.erase(object->getId());
  entry->transfer = nullptr;
  if (!entry->localPath.empty()) {
    cout << logPrefix << "delete from cache: " << logSafe(entry->localPath) << '\n';
    if (!deleteFile(entry->localPath))
      cout << logPrefix << "could not delete " << logSafe(entry->localPath) << '\n';
  }
}
