// Packing tar archives (Tar.h): headers, file data in 4096-byte reads, padding and the end
// blocks, through a gzip stream when asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Debug.h"
#include "base/Text.h"
#include "base/Time.h"
#include "common/files/DirectoryWalker.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "common/tar/Tar.h"
#include "common/tar/TarHeader.h"
#include "runtime/FileBuf.h"
#include "runtime/ZlibBuf.h"

namespace {

// Writes the given files and directory trees into a new tar archive, plain or gzip-compressed.
// tarCreate opens the archive, sums the input sizes for the progress figure and sets a Packer on
// the plain or the compressing stream. The Packer recurses through directories, writes a header
// before the data of a file, pads the data to whole blocks and closes with the end blocks. The
// first failure prints a message and travels back as false, after which tarCreate deletes the
// archive. The order at the end matters: end blocks, compressor, file buffer, descriptor.
constexpr unsigned readSize = 4096;

class Packer {
 public:
  Packer(ostream& out, string const& archive, uint64_t total, TarProgress const& progress)
      : out_(out),
        prefix_(formatString("Tar %s: ", archive.c_str())),
        total_(total),
        progress_(progress),
        now_(getTimeSec()) {}

  // Adds a file or tree, its names being the path less its first strip bytes.
  bool add(string const& path, unsigned strip);
  bool end();

 private:
  // Returns false so that a caller can report and give up in one return statement.
  bool fail(string const& text) {
    cout << prefix_ << text << '\n';
    return false;
  }
  bool write(void const* bytes, unsigned n) {
    if (out_.write(static_cast<char const*>(bytes), n).rdstate() != 0)
      return fail("write failed");
    return true;
  }
  bool header(string const& name, char type, uint64_t size);
  bool addFile(string const& path, string const& name, uint64_t size);

  ostream& out_;
  string prefix_;
  uint64_t total_;
  uint64_t done_ = 0;
  // Held by reference: the callback has to outlive the packer.
  TarProgress const& progress_;
  // Taken once, so the headers of one archive share this time instead of carrying each file's own.
  uint32_t now_;
};

bool Packer::header(string const& name, char type, uint64_t size) {
  // No long-name extension is written: a name that does not fit is refused rather than cut,
  // which would unpack under another name.
  if (name.size() >= tar::nameSize)
    return fail("name too long for the archive: " + name);
  unsigned char block[tar::blockSize];
  tar::formatHeader(block, name, type, size, now_);
  return write(block, tar::blockSize);
}

// The same strip goes down the recursion: a joined path still begins with the top path, so members
// keep their place below its name.
bool Packer::add(string const& path, unsigned strip) {
  struct stat st;
  // lstat describes a link itself, so links are skipped below instead of being followed out of the
  // tree or round in a circle.
  if (::lstat(path.c_str(), &st) != 0)
    return fail("cannot read " + path + ": " + getLastErrorText());
  string name = path.substr(strip);
  if (S_ISLNK(st.st_mode))
    return true;
  if (S_ISDIR(st.st_mode)) {
    if (!header(withTrailingBackslash(name), '5', 0))
      return false;
    string dir = withTrailingBackslash(path);
    ref_ptr<DirectoryWalker> walker = new DirectoryWalker(dir, false);
    // An empty name ends the walk. A failure at any depth ends the levels above it too.
    for (string entry = walker->next(); !entry.empty(); entry = walker->next()) {
      if (!add(joinPath(dir, entry), strip))
        return false;
    }
    return true;
  }
  if (!S_ISREG(st.st_mode))
    return true;
  return addFile(path, name, uint64_t(st.st_size));
}

bool Packer::addFile(string const& path, string const& name, uint64_t size) {
  // The size field holds 33 bits; a larger file would need an extension and is refused
  // instead of being written with a wrong size.
  if (size > tar::maxOctalSize)
    return fail("file too large for the archive: " + path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return fail("cannot open " + path + ": " + getLastErrorText());
  // The file is opened before its header goes out, so one that cannot be opened leaves no header
  // without data.
  if (!header(name, '0', size)) {
    ::close(fd);
    return false;
  }
  char buffer[readSize];
  uint64_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    // Never asks past the size in the header, so a file that grew meanwhile is cut there. 10000
    // bytes are asked for as 4096, 4096 and 1808.
    unsigned want = left < readSize ? unsigned(left) : readSize;
    ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // The header promised size bytes: a file that shrank while packed would shift every
      // member behind it.
      ok = fail("file changed while packing: " + path);
      break;
    }
    ok = write(buffer, unsigned(n));
    left -= uint64_t(n);
    done_ += uint64_t(n);
    if (ok && progress_)
      progress_(formatString("%u%% complete", total_ == 0 ? 100u : unsigned(done_ * 100 / total_)));
  }
  ::close(fd);
  if (!ok)
    return false;
  // With 512-byte blocks, size 1000 leaves 488 in the last block and needs 24 more. Size 1024
  // leaves 0, and the outer remainder turns the resulting 512 into 0.
  unsigned padding = unsigned((tar::blockSize - size % tar::blockSize) % tar::blockSize);
  static char const zeros[tar::blockSize] = {};
  return padding == 0 || write(zeros, padding);
}

bool Packer::end() {
  static char const zeros[2 * tar::blockSize] = {};
  return write(zeros, sizeof zeros);
}

}  // namespace

bool tarCreate(vector<string> const& paths, string const& archive, bool compress,
               TarProgress const& progress) {
  int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    cout << formatString("Tar %s: ", archive.c_str()) << "cannot create: " << getLastErrorText() << '\n';
    return false;
  }
  uint64_t total = 0;
  for (string const& path : paths)
    total += treeSize(path);
  bool ok;
  {
    filebuf file(fd);
    ostream plain(&file);
    if (compress) {
      deflate_ostream zipped(plain, true);
      Packer packer(zipped, archive, total, progress);
      ok = true;
      for (unsigned i = 0; ok && i < paths.size(); ++i)
        ok = packer.add(paths[i], parentDirectory(paths[i]).size());
      ok = ok && packer.end();
      // Comes after the end blocks, which must be in the compressed data, and before the flush
      // below, which has to cover what finish writes.
      if (ok && !zipped.finish()) {
        cout << formatString("Tar %s: ", archive.c_str()) << "write failed\n";
        ok = false;
      }
    } else {
      Packer packer(plain, archive, total, progress);
      ok = true;
      for (unsigned i = 0; ok && i < paths.size(); ++i)
        ok = packer.add(paths[i], parentDirectory(paths[i]).size());
      ok = ok && packer.end();
    }
    if (ok && file.pubsync() != 0) {
      cout << formatString("Tar %s: ", archive.c_str()) << "write failed\n";
      ok = false;
    }
    // The buffer gives up the descriptor so that the close below is the only one and its result
    // can be checked.
    file.detach();
  }
  // close stands first in the condition, so it also runs after a failure; its error is reported
  // only if nothing failed before.
  if (::close(fd) != 0 && ok) {
    cout << formatString("Tar %s: ", archive.c_str()) << "write failed: " << getLastErrorText() << '\n';
    ok = false;
  }
  if (!ok && !deleteFile(archive))
    cout << formatString("Tar %s: ", archive.c_str()) << "could not delete the abandoned archive\n";
  return ok;
}
