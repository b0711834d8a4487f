// FileOperator (FileOperator.h): the download cache of stored files.
#include "common/files/FileOperator.h"

#include <algorithm>

#include "base/LogText.h"
#include "base/Text.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "common/files/TempFiles.h"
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

// A use of a copy (useFile's handle): withdraws the callback and, when the last use of the copy
// goes, lets it be given back.
class FileOperator::Use final : public RefCounted {
 public:
  Use(CacheEntry* entry, ref_ptr<IBase> const& subscription) : entry_(entry), subscription_(subscription) {
    ++entry_->uses;
    if (entry_->owner)
      entry_->owner->givableKnown_ = false;
  }

 private:
  ~Use() override {
    subscription_ = nullptr;
    --entry_->uses;
    if (entry_->owner)
      entry_->owner->endUse(entry_);
  }

  ref_ptr<CacheEntry> entry_;
  ref_ptr<IBase> subscription_;
};

bool FileOperator::givable(CacheEntry const* entry) {
  return entry->charged > 0 && !entry->transfer && !entry->queued && entry->uses == 0 && !entry->asked;
}

uint64_t FileOperator::unaskedFree() const {
  return limits_.unasked - std::min(unaskedHeld_, limits_.unasked);
}

uint64_t FileOperator::unaskedRoom() {
  if (!givableKnown_) {
    givableBytes_ = 0;
    for (auto const& e : entries_) {
      if (givable(e.value))
        givableBytes_ += e.value->charged;
    }
    givableKnown_ = true;
  }
  return unaskedFree() + givableBytes_;
}

bool FileOperator::makeRoom(uint64_t bytes) {
  if (unaskedFree() >= bytes)
    return true;
  if (unaskedRoom() < bytes)
    return false;
  struct Candidate {
    uint64_t lastUse;
    uint32_t id;
  };
  vector<Candidate> candidates;
  for (auto const& e : entries_) {
    if (givable(e.value))
      candidates.push_back(Candidate{e.value->lastUse, e.key});
  }
  std::sort(candidates.begin(), candidates.end(),
            [](Candidate const& a, Candidate const& b) { return a.lastUse < b.lastUse; });
  for (Candidate const& c : candidates) {
    if (unaskedFree() >= bytes)
      break;
    ref_ptr<CacheEntry> entry = entries_[c.id];
    entries_.erase(c.id);
    givableKnown_ = false;
    cout << logPrefix << "give back " << c.id << " (" << (unsigned long long)entry->charged
         << " bytes, unused): " << logSafe(entry->localPath) << '\n';
    uncharge(entry);
    if (!deleteFile(entry->localPath))
      cout << logPrefix << "could not delete " << logSafe(entry->localPath) << '\n';
  }
  return unaskedFree() >= bytes;
}

string FileOperator::refusalBeforeOpen(File const* file, Fetch fetch) {
  uint64_t limit = typeLimit(file);
  if (file->size > limit)
    return formatString("it is listed at %llu bytes, more than the %llu a file of its type may have",
                        (unsigned long long)file->size, (unsigned long long)limit);
  if (fetch != Fetch::unasked)
    return string();
  // What is left, with what unused copies would give back, is checked again against the size
  // the open announces; a size the list gives that cannot fit spares the store the request.
  uint64_t needed = std::max<uint64_t>(file->size, 1);
  if (unaskedRoom() < needed) {
    refusedForRoom_[file->getId()] = needed;
    return formatString("files fetched unasked hold %llu of the %llu bytes a session allows them",
                        (unsigned long long)unaskedHeld_, (unsigned long long)limits_.unasked);
  }
  return string();
}

string FileOperator::chargeUnasked(uint32_t fileId, uint64_t announced) {
  ref_ptr<CacheEntry>* found = entries_.get(fileId);
  if (!found)
    return string();
  CacheEntry* entry = *found;
  // A person asked for it while it waited for the open.
  if (entry->asked)
    return string();
  if (!makeRoom(announced)) {
    refusedForRoom_[fileId] = announced;
    entry->refusal = formatString(
        "it announces %llu bytes, and files fetched unasked hold %llu of the %llu bytes a session allows "
        "them",
        (unsigned long long)announced, (unsigned long long)unaskedHeld_, (unsigned long long)limits_.unasked);
    return entry->refusal;
  }
  entry->charged = announced;
  unaskedHeld_ += announced;
  givableKnown_ = false;
  return string();
}

void FileOperator::uncharge(CacheEntry* entry) {
  unaskedHeld_ -= std::min(entry->charged, unaskedHeld_);
  entry->charged = 0;
  givableKnown_ = false;
}

bool FileOperator::mayAskAgain(uint32_t fileId) {
  uint64_t const* needed = refusedForRoom_.get(fileId);
  return needed && unaskedRoom() >= *needed;
}

uint32_t FileOperator::downloadsQueued() const {
  uint32_t n = 0;
  for (auto const& e : entries_)
    n += e.value->queued ? 1 : 0;
  return n;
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
  // deleted) before the directory holding the copies goes. A use held elsewhere keeps its
  // entry, which must no longer reach us.
  for (auto const& e : entries_) {
    e.value->owner = nullptr;
    // Cancelled here, not when the entry goes: a use may keep the entry, and its transfer would
    // then report to an operator that is gone.
    e.value->transfer = nullptr;
  }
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
  if (found && fetch == Fetch::asked && !(*found)->asked) {
    // What a person asks for is not counted, nor given back, and it waits before what the
    // program fetches by itself.
    CacheEntry* entry = *found;
    entry->asked = true;
    if (entry->transfer)
      --runningUnasked_;
    uncharge(entry);
    if (entry->queued) {
      askedQueue_.push_back(fileId);
      pump();
      found = entries_.get(fileId);
    }
  }
  if (found && !(*found)->transfer && !(*found)->queued) {
    // Asked for again: among the copies nothing uses, the last to be given back.
    if ((*found)->uses == 0)
      (*found)->lastUse = ++useClock_;
    string path = (*found)->localPath;
    callback(path);
    return nullptr;
  }
  if (found)
    return (*found)->callbacks.connect(callback);
  return request(file, callback, fetch);
}

ref_ptr<IBase> FileOperator::useFile(uint32_t fileId, FileCallback const& callback) {
  File* file = mirror_ ? mirror_->findAs<File>(fileId) : nullptr;
  if (!file)
    return nullptr;
  ref_ptr<CacheEntry>* found = entries_.get(fileId);
  if (found && !(*found)->transfer && !(*found)->queued) {
    cout << logPrefix << "read " << fileId << " " << logSafe(file->fullName) << '\n';
    ref_ptr<CacheEntry> entry = *found;
    ref_ptr<IBase> use = new Use(entry, nullptr);
    string path = entry->localPath;
    callback(path);
    return use;
  }
  ref_ptr<IBase> subscription = getFile(fileId, callback, Fetch::unasked);
  if (!subscription)
    return nullptr;
  found = entries_.get(fileId);
  if (!found)
    return subscription;
  return new Use(*found, subscription);
}

ref_ptr<IBase> FileOperator::request(File* file, FileCallback const& callback, Fetch fetch) {
  uint32_t fileId = file->getId();
  // Refused before the store is asked: a listed size of four gigabytes for a map picture, or
  // fonts and pictures past what a session holds of them, each cost one line and no transfer.
  string refusal = refusalBeforeOpen(file, fetch);
  if (!refusal.empty()) {
    cout << logPrefix << "failed " << fileId << ": " << refusal << '\n';
    callback(string());
    return nullptr;
  }
  refusedForRoom_.erase(fileId);
  ref_ptr<CacheEntry> entry = new CacheEntry(this, fileId);
  entry->remotePath = session_->settingsPath();
  entry->remotePath += "files/";
  entry->remotePath += file->fullName;
  // The copy keeps the file's own name, made safe, at its end (and so its extension); the name
  // is made when the download starts.
  entry->localPath = safeFileName(file->name());
  entry->maxBytes = byteLimit(file);
  entry->asked = fetch == Fetch::asked;
  entry->queued = true;
  entries_[fileId] = entry;
  givableKnown_ = false;
  ref_ptr<IBase> handle = entry->callbacks.connect(callback);
  (entry->asked ? askedQueue_ : unaskedQueue_).push_back(fileId);
  pump();
  return handle;
}

void FileOperator::pump() {
  if (pumping_)
    return;
  pumping_ = true;
  uint32_t const all = std::max<uint32_t>(limits_.downloads, 1);
  // One slot stays for what a person asks for, when there are two or more.
  uint32_t const unasked = all > 1 ? all - 1 : 1;
  for (;;) {
    if (running_ >= all)
      break;
    bool askedTurn = !askedQueue_.empty();
    if (!askedTurn && (runningUnasked_ >= unasked || unaskedQueue_.empty()))
      break;
    list<uint32_t>& queue = askedTurn ? askedQueue_ : unaskedQueue_;
    uint32_t fileId = queue.front();
    queue.pop_front();
    ref_ptr<CacheEntry>* found = entries_.get(fileId);
    if (!found || !(*found)->queued || (*found)->asked != askedTurn)
      continue;
    ref_ptr<CacheEntry> entry = *found;
    if (entry->callbacks.empty() && entry->uses == 0) {
      // Nobody waits for it any more (the map that showed it closed): it is not fetched.
      entries_.erase(fileId);
      givableKnown_ = false;
      continue;
    }
    startDownload(entry);
  }
  pumping_ = false;
}

void FileOperator::startDownload(CacheEntry* entry) {
  uint32_t fileId = entry->fileId;
  entry->queued = false;
  givableKnown_ = false;
  if (!tempDir_)
    tempDir_ = new TempDirectory("fileop");
  if (tempDir_->path().empty()) {
    cout << logPrefix << "no temporary directory for " << fileId << '\n';
    ref_ptr<CacheEntry> held = entry;
    entries_.erase(fileId);
    held->callbacks.fireOnce(string());
    return;
  }
  entry->localPath = tempFileName(tempDir_->path(), entry->localPath);
  entry->transfer = new QenFileTrans(session_->messenger(), entry->localPath, entry->remotePath, true,
                                     [this, fileId](string const&, int value) { onTransfer(fileId, value); });
  ++running_;
  if (!entry->asked)
    ++runningUnasked_;
  entry->transfer->setMaxBytes(entry->maxBytes);
  entry->transfer->setLeastRate(limits_.leastRate, limits_.graceMs);
  entry->transfer->setOpenCheck(
      [this, fileId](uint64_t announced) { return chargeUnasked(fileId, announced); });
}

void FileOperator::endTransfer(CacheEntry* entry) {
  if (!entry->transfer)
    return;
  entry->transfer = nullptr;
  --running_;
  if (!entry->asked)
    --runningUnasked_;
  givableKnown_ = false;
}

void FileOperator::endUse(CacheEntry* entry) {
  givableKnown_ = false;
  if (entry->uses == 0)
    entry->lastUse = ++useClock_;
}

void FileOperator::onTransfer(uint32_t fileId, int value) {
  ref_ptr<CacheEntry>* found = entries_.get(fileId);
  if (!found || (value != QenFileTrans::done && value != QenFileTrans::failed))
    return;
  ref_ptr<FileOperator> hold(this);
  ref_ptr<CacheEntry> entry = *found;
  if (value == QenFileTrans::done) {
    endTransfer(entry);
    // Not used yet: a copy nobody took is the first to be given back.
    entry->lastUse = ++useClock_;
    string path = entry->localPath;
    entry->callbacks.fireOnce(path);
    pump();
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
  endTransfer(entry);
  entry->callbacks.fireOnce(string());
  pump();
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
  bool wasQueued = entry->queued;
  entry->queued = false;
  endTransfer(entry);
  if (!wasQueued && !entry->localPath.empty()) {
    cout << logPrefix << "delete from cache: " << logSafe(entry->localPath) << '\n';
    if (!deleteFile(entry->localPath))
      cout << logPrefix << "could not delete " << logSafe(entry->localPath) << '\n';
  }
  pump();
}
