// FileOperator (FileOperator.h): the download cache of stored files.
#include "common/files/FileOperator.h"

#include <algorithm>

#include "base/LogText.h"
#include "base/Text.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "common/session/Session.h"

namespace {

constexpr char logPrefix[] = "FileOperator: ";

// Named .svg or .svgz, in any case.
bool hasSvgName(string const& name) {
  auto endsWith = [&name](char const* suffix, unsigned n) {
    if (name.size() < n)
      return false;
    for (unsigned i = 0; i < n; ++i) {
      char c = name[name.size() - n + i];
      if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i])
        return false;
    }
    return true;
  };
  return endsWith(".svg", 4) || endsWith(".svgz", 5);
}

}  // namespace

uint64_t FileOperator::typeLimit(File const* file) const {
  switch (file->type) {
    case imageFileType:
      return hasSvgName(file->name()) || hasSvgName(file->fullName) ? limits_.svg : limits_.picture;
    case soundFileType:
      return limits_.sound;
    case fontFileType:
      return limits_.font;
    default:
      return limits_.other;
  }
}

uint64_t FileOperator::byteLimit(File const* file) const {
  uint64_t limit = typeLimit(file);
  if (file->size != 0 && file->size < limit)
    limit = file->size;
  return limit;
}

string FileOperator::refusalBeforeOpen(File const* file, Fetch fetch) const {
  uint64_t limit = typeLimit(file);
  if (file->size > limit)
    return formatString("it is listed at %llu bytes, more than the %llu a file of its type may have",
                        (unsigned long long)file->size, (unsigned long long)limit);
  if (fetch != Fetch::unasked)
    return string();
  // What is left is checked again against the size the open announces; a size the list gives
  // that cannot fit spares the store the request.
  uint64_t left = limits_.unasked - std::min(unaskedHeld_, limits_.unasked);
  if (left == 0 || file->size > left)
    return formatString("files fetched unasked hold %llu of the %llu bytes a session allows them",
                        (unsigned long long)unaskedHeld_, (unsigned long long)limits_.unasked);
  return string();
}

string FileOperator::chargeUnasked(uint32_t fileId, uint64_t announced) {
  ref_ptr<CacheEntry>* found = entries_.get(fileId);
  if (!found)
    return string();
  CacheEntry* entry = *found;
  uint64_t left = limits_.unasked - std::min(unaskedHeld_, limits_.unasked);
  if (announced > left) {
    entry->refusal = formatString(
        "it announces %llu bytes, and files fetched unasked hold %llu of the %llu bytes a session allows "
        "them",
        (unsigned long long)announced, (unsigned long long)unaskedHeld_, (unsigned long long)limits_.unasked);
    return entry->refusal;
  }
  entry->charged = announced;
  unaskedHeld_ += announced;
  return string();
}

void FileOperator::uncharge(CacheEntry* entry) {
  unaskedHeld_ -= std::min(entry->charged, unaskedHeld_);
  entry->charged = 0;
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

ref_ptr<IBase> FileOperator::getFile(uint32_t fileId, FileCallback const& callback, Fetch fetch) {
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
  // Refused before the store is asked: a listed size of four gigabytes for a map picture, or
  // fonts and pictures past what a session holds of them, each cost one line and no transfer.
  string refusal = refusalBeforeOpen(file, fetch);
  if (!refusal.empty()) {
    cout << logPrefix << "failed " << fileId << ": " << refusal << '\n';
    callback(string());
    return nullptr;
  }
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
  if (fetch == Fetch::unasked)
    entry->transfer->setOpenCheck(
        [this, fileId](uint64_t announced) { return chargeUnasked(fileId, announced); });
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
  // A download refused for the session's total says why here, in its only line.
  if (entry->refusal.empty())
    cout << logPrefix << "failed " << fileId << '\n';
  else
    cout << logPrefix << "failed " << fileId << ": " << entry->refusal << '\n';
  // Forgotten before the callbacks run, so that one asking again starts a new download.
  entries_.erase(fileId);
  uncharge(entry);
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
  uncharge(entry);
  entry->transfer = nullptr;
  if (!entry->localPath.empty()) {
    cout << logPrefix << "delete from cache: " << logSafe(entry->localPath) << '\n';
    if (!deleteFile(entry->localPath))
      cout << logPrefix << "could not delete " << logSafe(entry->localPath) << '\n';
  }
}
