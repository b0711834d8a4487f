// Unpacking tar archives (Tar.h): the header loop, the name checks, files written under a
// temporary name and renamed once whole, and the gzip layer with its trailer check.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Debug.h"
#include "base/Text.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "common/tar/Tar.h"
#include "common/tar/TarHeader.h"
#include "runtime/FileBuf.h"
#include "runtime/Set.h"
#include "runtime/ZlibBuf.h"

namespace {

// Long names (GNU "L" members, pax "path" records) are taken up to this length.
constexpr uint64_t maxLongName = 4096;
constexpr uint64_t maxPaxRecords = 1 << 20;
constexpr unsigned copySize = 65536;

class Untar {
 public:
  Untar(streambuf* source, string const& logName, string const& destination,
        function<void()> const& afterRead)
      : source_(source),
        prefix_(formatString("Untar %s: ", logName.c_str())),
        destination_(withTrailingBackslash(destination)),
        afterRead_(afterRead) {}

  bool run();

 private:
  bool fail(string const& text) {
    cout << prefix_ << text << '\n';
    return false;
  }
  unsigned read(void* into, unsigned n) {
    unsigned got = source_->sgetn(static_cast<char*>(into), n);
    if (afterRead_)
      afterRead_();
    return got;
  }
  // The reason the source stopped early: its own error text, or a plain early end.
  string sourceError() const {
    return source_->error() ? string(source_->error()) : string("archive ends early");
  }
  bool skipData(uint64_t size);
  // GNU long names ('L') and link names ('K'), and pax records ('x').
  bool readLongName(uint64_t size, char type);
  // Makes the directories of a relative path below the destination, refusing to pass through
  // a link or a non-directory. last: whether the final component is made too.
  bool makeDirectories(string const& relative, bool last);
  bool unpackDirectory(string const& name);
  // The data comes from the archive, or from the open file `from` (not -1) for a hard link.
  bool unpackFile(string const& name, uint64_t size, int from);
  // A hard link becomes a copy of the file it names, which this archive must have unpacked.
  bool unpackHardLink(string const& name, string const& target);

  streambuf* source_;
  string prefix_;
  string destination_;
  function<void()> const& afterRead_;
  string longName_;
  bool haveLongName_ = false;
  string longLink_;
  bool haveLongLink_ = false;
  // The next member is a sparse file (pax records said so).
  bool sparse_ = false;
  // The files unpacked so far, by clean name: the only sources a hard link may copy.
  set<string> unpacked_;
};

bool Untar::run() {
  cout << prefix_ << "untar into " << destination_ << '\n';
  // Members are made below the destination by single steps; the destination itself is made
  // along its whole path first.
  if (!isDirectory(destination_) && !createDirectoryParents(destination_))
    return fail("create dir failed: " + destination_);
  unsigned char block[tar::blockSize];
  bool sawEnd = false;
  for (;;) {
    unsigned got = read(block, tar::blockSize);
    if (got == 0) {
      if (source_->error())
        return fail(sourceError());
      // A stream that stops between members is a cut archive, not a complete one.
      if (!sawEnd)
        return fail("archive ends without its end blocks");
      return true;
    }
    if (got < tar::blockSize)
      return fail(formatString("cannot read full tar_header: %u", got));
    if (tar::isZeroBlock(block)) {
      sawEnd = true;
      continue;
    }
    sawEnd = false;
    if (!tar::checksumMatches(block))
      return fail("bad header csum");
    uint64_t size = 0;
    if (!tar::parseNumber(block + 124, 12, size))
      return fail("bad size field");
    char type = static_cast<char>(block[156]);
    string name = haveLongName_ ? longName_ : tar::headerName(block);
    if (type == 'L' || type == 'x' || type == 'K') {
      if (!readLongName(size, type))
        return false;
      continue;
    }
    // Global pax records: nothing in them changes how members are unpacked.
    if (type == 'g') {
      if (!skipData(size))
        return false;
      continue;
    }
    string linkName = haveLongLink_ ? longLink_ : tar::headerLinkName(block);
    bool sparse = sparse_;
    haveLongName_ = false;
    longName_.clear();
    haveLongLink_ = false;
    longLink_.clear();
    sparse_ = false;
    // The data of a sparse file is its map and pieces, not its bytes: unpacked as a plain file
    // it came out wrong while the archive counted as unpacked.
    if (sparse)
      return fail("refused sparse member: " + name);
    if (type == '5' || type == '0' || type == 0 || type == '7') {
      if (!tar::isSafeName(name))
        return fail("refused unsafe name: " + name);
      string clean = tar::cleanName(name);
      bool ok = type == '5' ? unpackDirectory(clean) : unpackFile(clean, size, -1);
      if (!ok)
        return false;
      if (type != '5')
        unpacked_.insert(clean);
      continue;
    }
    if (type == '1') {
      if (!unpackHardLink(name, linkName) || !skipData(size))
        return false;
      continue;
    }
    // A member of a type not unpacked that carries data (a GNU sparse file, a dump directory,
    // a continued volume) would leave something missing or wrong while the archive counted as
    // unpacked: it is refused. One without data (a symbolic link, a device, a fifo) is passed
    // over with a line; a symbolic link is never made, so none can lead out of the destination.
    if (size > 0)
      return fail(formatString("refused member of type '%c' carrying data: ", type) + name);
    if (type == '2')
      cout << prefix_ << "skip link " << name << '\n';
    else
      cout << prefix_ << formatString("skip member of type '%c': ", type) << name << '\n';
  }
}

bool Untar::unpackHardLink(string const& name, string const& target) {
  if (!tar::isSafeName(name))
    return fail("refused unsafe name: " + name);
  if (!tar::isSafeName(target))
    return fail("refused unsafe link target: " + name + " -> " + target);
  string clean = tar::cleanName(name);
  string source = tar::cleanName(target);
  // Only a file this archive unpacked before may be copied: that keeps the copy inside the
  // destination, away from whatever else lies there.
  if (!unpacked_.contains(source))
    return fail("hard link to a file not unpacked before: " + name + " -> " + target);
  if (source == clean)
    return true;
  string from = joinPath(destination_, source);
  int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0)
      ::close(fd);
    return fail("cannot read link source " + from + ": " + getLastErrorText());
  }
  bool ok = unpackFile(clean, uint64_t(st.st_size), fd);
  ::close(fd);
  if (ok)
    unpacked_.insert(clean);
  return ok;
}

bool Untar::skipData(uint64_t size) {
  char buffer[copySize];
  uint64_t left = (size + tar::blockSize - 1) / tar::blockSize * tar::blockSize;
  while (left > 0) {
    unsigned n = left < copySize ? unsigned(left) : copySize;
    if (read(buffer, n) != n)
      return fail("read failed: " + sourceError());
    left -= n;
  }
  return true;
}

bool Untar::readLongName(uint64_t size, char type) {
  bool pax = type == 'x';
  // Sparse maps in pax records can be long; everything else is a name.
  if (size > (pax ? maxPaxRecords : maxLongName))
    return fail("long name too long");
  uint64_t padded = (size + tar::blockSize - 1) / tar::blockSize * tar::blockSize;
  vector<char> data(unsigned(padded), '\0');
  if (padded > 0 && read(data.data(), unsigned(padded)) != padded)
    return fail("read failed: " + sourceError());
  if (!pax) {
    unsigned n = 0;
    while (n < size && data[n])
      ++n;
    if (type == 'K') {
      longLink_ = string(data.data(), n);
      haveLongLink_ = true;
    } else {
      longName_ = string(data.data(), n);
      haveLongName_ = true;
    }
    return true;
  }
  // pax records: "<length> <key>=<value>\n"; only the path is used.
  unsigned at = 0;
  while (at < size) {
    unsigned length = 0;
    unsigned i = at;
    while (i < size && data[i] >= '0' && data[i] <= '9' && length < 100000)
      length = length * 10 + unsigned(data[i++] - '0');
    if (i >= size || data[i] != ' ' || length == 0 || at + length > size || data[at + length - 1] != '\n')
      return fail("bad pax header");
    string record(data.data() + i + 1, at + length - 1 - (i + 1));
    if (record.size() >= 5 && record.substr(0, 5) == "path=") {
      longName_ = record.substr(5);
      haveLongName_ = true;
    } else if (record.size() >= 9 && record.substr(0, 9) == "linkpath=") {
      longLink_ = record.substr(9);
      haveLongLink_ = true;
    } else if (record.size() >= 11 && record.substr(0, 11) == "GNU.sparse.") {
      sparse_ = true;
    }
    at += length;
  }
  return true;
}

bool Untar::makeDirectories(string const& relative, bool last) {
  string path = destination_;
  unsigned start = 0;
  while (start < relative.size()) {
    unsigned end = relative.find('/', start);
    if (end == string::npos) {
      if (!last)
        return true;
      end = relative.size();
    }
    path.append(relative.data() + start, end - start);
    start = end + 1;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        path += '/';
        continue;
      }
      if (S_ISLNK(st.st_mode) && end < relative.size())
        return fail("refused path through a link: " + path);
      // Something else stands where a directory belongs: it goes (a link only as itself).
      if (!deleteNode(path))
        return fail("delete old node failed");
    }
    if (::mkdir(path.c_str(), 0777) != 0)
      return fail("create dir failed: " + path + ": " + getLastErrorText());
    path += '/';
  }
  return true;
}

bool Untar::unpackDirectory(string const& name) {
  if (name.empty())
    return true;
  return makeDirectories(name, true);
}

bool Untar::unpackFile(string const& name, uint64_t size, int from) {
  if (name.empty())
    return fail("refused unsafe name: (empty)");
  if (!makeDirectories(name, false))
    return false;
  string target = joinPath(destination_, name);
  string dir = parentDirectory(target);
  // The data goes to a name of our own beside the target and takes the target's name only
  // once whole: a cut archive never leaves a half file under a name it claims.
  string partial;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    partial = joinPath(dir, formatString(".zorv-untar-%d-%u.part", int(::getpid()), attempt));
    fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      break;
  }
  if (fd < 0)
    return fail("ostream failed: " + target + ": " + getLastErrorText());
  filebuf out(fd);
  char buffer[copySize];
  uint64_t left = size;
  uint64_t padding = from >= 0 ? 0 : (tar::blockSize - size % tar::blockSize) % tar::blockSize;
  bool ok = true;
  string why;
  while (ok && left > 0) {
    unsigned n = left < copySize ? unsigned(left) : copySize;
    if (from >= 0 ? ::read(from, buffer, n) != ssize_t(n) : read(buffer, n) != n) {
      ok = false;
      why = from >= 0 ? "read failed: " + getLastErrorText() : "read failed: " + sourceError();
    } else if (out.sputn(buffer, n) != n) {
      ok = false;
      why = "ostream data failed";
    }
    left -= n;
  }
  if (ok && padding > 0 && read(buffer, unsigned(padding)) != padding) {
    ok = false;
    why = "read failed: " + sourceError();
  }
  if (ok && out.pubsync() != 0) {
    ok = false;
    why = "ostream data failed";
  }
  out.detach();
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = "ostream data failed";
  }
  if (ok && ::rename(partial.c_str(), target.c_str()) != 0) {
    ok = false;
    why = "ostream failed: " + target + ": " + getLastErrorText();
  }
  if (!ok) {
    ::unlink(partial.c_str());
    return fail(why);
  }
  return true;
}

}  // namespace

bool tarExtractStream(streambuf* source, string const& logName, string const& destination) {
  function<void()> none;
  return Untar(source, logName, destination, none).run();
}

bool tarExtract(string const& archive, string const& destination, bool compressed,
                TarProgress const& progress) {
  string prefix = formatString("Untar %s: ", archive.c_str());
  int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    cout << prefix << "cannot open: " << getLastErrorText() << '\n';
    if (fd >= 0)
      ::close(fd);
    return false;
  }
  uint64_t total = uint64_t(st.st_size);
  unsigned lastPercent = ~0u;
  function<void()> afterRead;
  if (progress) {
    afterRead = [&] {
      off_t at = ::lseek(fd, 0, SEEK_CUR);
      unsigned percent = total == 0 || at < 0 ? 100 : unsigned(uint64_t(at) * 100 / total);
      // The position moves in whole buffers: report each percentage once.
      if (percent != lastPercent) {
        lastPercent = percent;
        progress(formatString("%u%% complete", percent));
      }
    };
  }
  ifilebuf file(fd);
  bool ok;
  if (compressed) {
    unsigned char header[10];
    if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)) {
      cout << prefix << "cannot read gzip header\n";
      ok = false;
    } else {
      // zlib reads the gzip header (with its optional parts) and checks the CRC-32 and length
      // of the trailer; a cut or damaged stream is an error, never a quiet end.
      inflatebuf inflater(&file, inflatebuf::Format::gzip);
      ok = Untar(&inflater, archive, destination, afterRead).run();
      if (ok) {
        // The end blocks are in; what follows (record padding) is read to reach the trailer.
        char rest[4096];
        while (inflater.sgetn(rest, sizeof rest) > 0) {
        }
        if (!inflater.finished()) {
          cout << prefix << (inflater.error() ? inflater.error() : "compressed data ends early") << '\n';
          ok = false;
        }
      }
    }
  } else {
    ok = Untar(&file, archive, destination, afterRead).run();
  }
  file.detach();
  ::close(fd);
  return ok;
}
