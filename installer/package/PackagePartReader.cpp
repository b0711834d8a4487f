// Part-by-part reading with the digest and the copy target.
#include "installer/package/PackagePartReader.h"

#include "installer/package/PackageFormat.h"
#include "runtime/Ios.h"

namespace {

// Skipping reads through one fixed block and never allocates.
constexpr unsigned kSkipBlock = 16384;

}  // namespace

PackagePartReader::PackagePartReader(streambuf* source, bool digestOn, streambuf* copy)
    : source_(source), copy_(copy), digestOn_(digestOn) {}

// Each byte taken from a part passes here once it is read. With putBack_ 3 and n 10, the first 3
// bytes are skipped and the other 7 go on. The copy gets them even when digest is false, so it
// stays complete.
void PackagePartReader::account(const uint8_t* bytes, unsigned n, bool digest) {
  // Bytes put back were digested and copied when first read.
  unsigned again = putBack_ < n ? putBack_ : n;
  putBack_ -= again;
  bytes += again;
  n -= again;
  if (n == 0)
    return;
  if (copy_)
    (void)copy_->sputn(reinterpret_cast<const char*>(bytes), n);
  if (digest && digestOn_)
    digest_.write(bytes, n);
}

// These bytes reach the copy but not the digest, and left_ is not charged for them, so the call
// belongs before the first part is opened.
bool PackagePartReader::readFileHeader(uint8_t out[8]) {
  if (!source_)
    return false;
  unsigned got = source_->sgetn(reinterpret_cast<char*>(out), 8);
  if (copy_ && got)
    (void)copy_->sputn(reinterpret_cast<const char*>(out), got);
  return got == 8;
}

void PackagePartReader::finishDigest() {
  digest_.finish(result_);
  digestReady_ = true;
}

// A result can be taken once; further calls answer false until another digest is finished. One
// that is not taken in time is overwritten by the next.
bool PackagePartReader::takeDigest(uint8_t out[20]) {
  if (!digestReady_)
    return false;
  for (int i = 0; i < 20; ++i)
    out[i] = result_[i];
  digestReady_ = false;
  return true;
}

bool PackagePartReader::discard(uint64_t n) {
  uint8_t block[kSkipBlock];
  while (n > 0) {
    // Skipping 40000 bytes takes reads of 16384, 16384 and 7232. A short read ends the skip with
    // false, after the bytes that did arrive were counted.
    unsigned want = n < kSkipBlock ? unsigned(n) : kSkipBlock;
    unsigned got = source_->sgetn(reinterpret_cast<char*>(block), want);
    left_ -= got;
    account(block, got, true);
    if (got < want)
      return false;
    n -= got;
  }
  return true;
}

int PackagePartReader::readPartHeader() {
  if (!source_)
    return -1;
  if (left_ > 0) {
    bool skipped = false;
    // Seeking over the rest is allowed only when neither digest nor copy needs the bytes. If the
    // source can't seek, they are read through instead.
    if (!digestOn_ && !copy_) {
      const long long target = (long long)(dataOffset_ + length_);
      skipped = source_->seekpos(target, ios::seekIn) == target;
      if (skipped)
        left_ = 0;
    }
    if (!skipped && !discard(left_))
      return -1;
  }
  // A count left from the old part would keep the first bytes of the new one out of the digest and
  // the copy.
  putBack_ = 0;
  // dataOffset_ moves from the old data to the next header, then past that header below: data at
  // 100 with length 50 puts the header at 150.
  dataOffset_ += length_;
  length_ = 0;
  uint8_t h[kPartHeaderSize];
  unsigned got = source_->sgetn(reinterpret_cast<char*>(h), kPartHeaderSize);
  // The end of the source and a cut-off header look alike here: both finish the digest and answer
  // -1, with length_ and left_ at 0.
  if (got < kPartHeaderSize) {
    if (digestOn_)
      finishDigest();
    return -1;
  }
  const int type = loadLe16(h);
  if (copy_)
    (void)copy_->sputn(reinterpret_cast<const char*>(h), kPartHeaderSize);
  if (digestOn_) {
    // A package header starts a new digest, so the running one is finished before these header
    // bytes are written; the result ends with the byte before them.
    if (type == PART_PACKAGE_HEADER)
      finishDigest();
    digest_.write(h, kPartHeaderSize);
  }
  dataOffset_ += kPartHeaderSize;
  length_ = left_ = loadLe32(h + 2);
  return type;
}

bool PackagePartReader::readUndigested(uint8_t* out, unsigned n) {
  // A request beyond the part is refused before anything is read, unlike xsgetn, which shortens
  // it.
  if (n > left_)
    return false;
  unsigned got = source_->sgetn(reinterpret_cast<char*>(out), n);
  left_ -= got;
  account(out, got, false);
  return got == n;
}

unsigned PackagePartReader::xsgetn(char* buffer, unsigned n) {
  // Clamping makes a stream on top of this reader see its end at the end of the part, never the
  // next header.
  if (n > left_)
    n = left_;
  if (n == 0)
    return 0;
  unsigned got = source_->sgetn(buffer, n);
  left_ -= got;
  account(reinterpret_cast<const uint8_t*>(buffer), got, true);
  return got;
}

int PackagePartReader::underflow() {
  if (left_ == 0)
    return eof;
  // Peeking leaves left_, digest and copy alone; the byte is accounted for when uflow or xsgetn
  // takes it.
  return source_->sgetc();
}

int PackagePartReader::uflow() {
  if (left_ == 0)
    return eof;
  int c = source_->sbumpc();
  if (c == eof)
    return eof;
  --left_;
  uint8_t b = uint8_t(c);
  account(&b, 1, true);
  return c;
}

int PackagePartReader::pbackfail(int c) {
  // Only bytes of the current part can go back, and only as far as the source allows.
  if (left_ >= length_)
    return eof;
  int r = c == eof ? source_->sungetc() : source_->sputbackc(char(c));
  if (r == eof)
    return eof;
  ++left_;
  // The count tells account to pass over this byte when it is read again; otherwise it would be
  // digested and copied twice.
  ++putBack_;
  return r;
}

int PackagePartReader::showmanyc() {
  int ready = source_->in_avail();
  if (ready < 0)
    return ready;
  // With 500 bytes ready and 120 left in the part the answer is 120. Larger rests are capped so
  // that they fit an int.
  return unsigned(ready) < left_ ? ready : int(left_ > 0x7FFFFFFF ? 0x7FFFFFFF : left_);
}

// Positions count from the start of the part's data: with length 100 and 60 left, 10 from the
// current place is position 50.
long long PackagePartReader::seekoff(long long offset, int origin, unsigned mode) {
  long long position;
  if (origin == ios::beg)
    position = offset;
  else if (origin == ios::cur)
    position = offset + (long long)(length_ - left_);
  else
    position = (long long)length_ - offset;
  return seekpos(position, mode);
}

long long PackagePartReader::seekpos(long long position, unsigned) {
  // The position just behind the last byte is valid and leaves nothing to read.
  if (position < 0 || position > (long long)length_)
    return -1;
  const long long current = (long long)(length_ - left_);
  if (!digestOn_ && !copy_) {
    const long long target = (long long)dataOffset_ + position;
    if (source_->seekpos(target, ios::seekIn) == target) {
      // For data at 200 with length 100, position 30 seeks the source to 230 and leaves 70.
      left_ = uint32_t(length_ - position);
      putBack_ = 0;
      return position;
    }
  }
  // With the digest or the copy every byte must pass through: only forward, by reading.
  if (position < current)
    return -1;
  if (!discard(uint64_t(position - current)))
    return -1;
  return position;
}
