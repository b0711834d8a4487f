// PasswordVault: AES-256-GCM under a per-user key file, base64 text for the settings.
#include "common/session/PasswordVault.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "base/Text.h"

namespace {

// Both directions cut the sealed bytes at offsets made from these sizes, so changing the mark, the
// key size, the nonce size or the tag size makes values already stored unreadable.
constexpr char prefix[] = "zv1:";
constexpr unsigned prefixLength = sizeof prefix - 1;
constexpr unsigned keyBytes = 32;
constexpr unsigned nonceBytes = 12;
constexpr unsigned tagBytes = 16;

// Takes errno at the moment of the call, so it describes the latest failure the C library
// recorded.
string systemError(char const* what, string const& path) {
  return formatString("%s %s: %s", what, path.c_str(), strerror(errno));
}

// Reads exactly n bytes; false on a short read or an error.
bool readAll(int fd, unsigned char* out, unsigned n) {
  unsigned have = 0;
  while (have < n) {
    ssize_t r = ::read(fd, out + have, n - have);
    // A signal that interrupts the read is no failure: the loop asks again for the bytes still
    // lacking. A result of 0 is the end of the file and does fail.
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    have += unsigned(r);
  }
  return true;
}

// Loops because write may take only part of the data; true means that all n bytes were accepted.
bool writeAll(int fd, unsigned char const* data, unsigned n) {
  unsigned done = 0;
  while (done < n) {
    ssize_t r = ::write(fd, data + done, n - done);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    done += unsigned(r);
  }
  return true;
}

}  // namespace

PasswordVault::PasswordVault(string keyPath) : keyPath_(std::move(keyPath)) {}

// The comparison is strict, so the bare mark with nothing after it does not count as protected.
// unprotect relies on this for a text length of at least 1.
bool PasswordVault::isProtected(string const& stored) {
  return stored.size() > prefixLength && memcmp(stored.c_str(), prefix, prefixLength) == 0;
}

// Fills key_ from the file once; later calls use the copy in memory and do not look at the file
// again. Only protect passes create, so only it can make a key.
bool PasswordVault::loadKey(bool create, string& error) {
  if (haveKey_)
    return true;
  // Never through a link, and only a private regular file of our own with exactly one key: a
  // key that others could read or replace protects nothing.
  int fd = ::open(keyPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Only a file that does not exist leads to a new key. Other failures, such as a link refused by
  // O_NOFOLLOW, go on to the error below.
  if (fd < 0 && errno == ENOENT && create) {
    unsigned char fresh[keyBytes];
    if (RAND_bytes(fresh, sizeof fresh) != 1) {
      error = "no random bytes for a new key";
      return false;
    }
    int out = ::open(keyPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out >= 0) {
      bool ok = writeAll(out, fresh, sizeof fresh) && ::fsync(out) == 0;
      ::close(out);
      // A partly written file must not stay: it would fail the size check on later loads and,
      // since it exists, would not be made anew.
      if (!ok) {
        error = systemError("cannot write key file", keyPath_);
        ::unlink(keyPath_.c_str());
        return false;
      }
    } else if (errno != EEXIST) {
      error = systemError("cannot create key file", keyPath_);
      return false;
    }
    // Made now, or by another instance in the meantime: read it back either way.
    fd = ::open(keyPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    error = systemError("cannot open key file", keyPath_);
    return false;
  }
  struct stat st;
  // Checked on the open descriptor, so the file examined is the one read. The mask refuses any
  // group or other permission: 0640 & 077 is 040, while 0600 gives 0.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0 &&
            st.st_uid == ::getuid() && st.st_size == off_t(keyBytes);
  if (!ok) {
    ::close(fd);
    error = "key file " + keyPath_ + " is not a private 32-byte file of this user";
    return false;
  }
  ok = readAll(fd, key_, keyBytes);
  ::close(fd);
  if (!ok) {
    error = systemError("cannot read key file", keyPath_);
    return false;
  }
  // Set only after a full read, so a failed load is tried again by the next call.
  haveKey_ = true;
  return true;
}

bool PasswordVault::protect(string const& password, string& out, string& error) {
  if (!loadKey(true, error))
    return false;
  unsigned n = password.size();
  vector<unsigned char> sealed(nonceBytes + n + tagBytes, 0);
  // GCM needs a different nonce for each encryption under one key. Drawing it anew also makes the
  // same password give a different text each time.
  if (RAND_bytes(sealed.data(), nonceBytes) != 1) {
    error = "no random bytes for a nonce";
    return false;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // GCM ciphertext is as long as its input, so the tag belongs right after the n bytes, at
  // nonceBytes + n.
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key_, sealed.data()) == 1 &&
            EVP_EncryptUpdate(ctx, sealed.data() + nonceBytes, &len,
                              reinterpret_cast<unsigned char const*>(password.c_str()), int(n)) == 1 &&
            EVP_EncryptFinal_ex(ctx, sealed.data() + nonceBytes + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, tagBytes, sealed.data() + nonceBytes + n) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    error = "encryption failed";
    return false;
  }
  // Four characters for each started group of three bytes, plus the closing zero EVP_EncodeBlock
  // writes. An 8-byte password seals to 36 bytes, giving 48 characters and a buffer of 49.
  vector<unsigned char> text(4 * ((sealed.size() + 2) / 3) + 1, 0);
  int written = EVP_EncodeBlock(text.data(), sealed.data(), int(sealed.size()));
  out = string(prefix);
  out.append(reinterpret_cast<char const*>(text.data()), unsigned(written));
  return true;
}

bool PasswordVault::unprotect(string const& stored, string& password, string& error) {
  if (!isProtected(stored)) {
    error = "not a protected value";
    return false;
  }
  unsigned textLength = stored.size() - prefixLength;
  if (textLength % 4 != 0) {
    error = "damaged protected value";
    return false;
  }
  vector<unsigned char> sealed(textLength / 4 * 3 + 1, 0);
  int decoded = EVP_DecodeBlock(
      sealed.data(), reinterpret_cast<unsigned char const*>(stored.c_str()) + prefixLength, int(textLength));
  if (decoded < 0) {
    error = "damaged protected value";
    return false;
  }
  // EVP_DecodeBlock counts the padding's zero bytes as data.
  unsigned n = unsigned(decoded);
  // An empty password seals to 28 bytes, or 40 characters ending in "==". Decoding counts 30, and
  // the two steps here bring it back to 28, the least accepted below.
  if (textLength >= 1 && stored[stored.size() - 1] == '=')
    --n;
  if (textLength >= 2 && stored[stored.size() - 2] == '=')
    --n;
  if (n < nonceBytes + tagBytes) {
    error = "damaged protected value";
    return false;
  }
  // No key is made here: a new one could not open a text sealed under the old one.
  if (!loadKey(false, error))
    return false;
  unsigned cipherLength = n - nonceBytes - tagBytes;
  // The extra byte keeps the buffer from being empty when the password is.
  vector<unsigned char> plain(cipherLength + 1, 0);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, tail = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key_, sealed.data()) == 1 &&
            EVP_DecryptUpdate(ctx, plain.data(), &len, sealed.data() + nonceBytes, int(cipherLength)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, tagBytes,
                                sealed.data() + nonceBytes + cipherLength) == 1 &&
            EVP_DecryptFinal_ex(ctx, plain.data() + len, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // The tag is verified by the final step, so the decrypted bytes count for nothing before it
  // succeeds; on failure password is left as it was.
  if (!ok) {
    error = "protected value does not match the key";
    return false;
  }
  password = string(reinterpret_cast<char const*>(plain.data()), unsigned(len + tail));
  return true;
}
