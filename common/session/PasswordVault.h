// PasswordVault: keeps remembered server passwords out of the clear. A stored password is
// encrypted with AES-256-GCM under a random per-user key that lives in its own file (mode 0600,
// beside the views file); the stored text is "zv1:" and the base64 of nonce, ciphertext and tag.
#pragma once

#include "runtime/String.h"

class PasswordVault {
 public:
  // The key file; it is made (32 random bytes, 0600, never over an existing file) on the first
  // protect.
  explicit PasswordVault(string keyPath);

  // The protected text of the password; false with the reason when the key cannot be had.
  [[nodiscard]] bool protect(string const& password, string& out, string& error);
  // The password of a protected text; false with the reason when the key is missing or the text
  // was changed (the tag does not match).
  [[nodiscard]] bool unprotect(string const& stored, string& password, string& error);
  // Whether a stored value is in the protected form (rather than a password kept in the clear
  // by an older version).
  static bool isProtected(string const& stored);

  string const& keyPath() const { return keyPath_; }

 private:
  [[nodiscard]] bool loadKey(bool create, string& error);

  string keyPath_;
  unsigned char key_[32] = {};
  bool haveKey_ = false;
};
