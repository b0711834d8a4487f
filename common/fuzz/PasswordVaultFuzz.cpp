// Fuzz target: stored password texts from the views file read back through the vault (base64,
// lengths, the GCM tag), and any password protected and read back unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/session/PasswordVault.h"
#include "runtime/tests/TempDir.h"

namespace {

// The vault's key file lives in a directory removed at the fuzzer's normal end.
PasswordVault& vault() {
  static TempDir folder("vault-fuzz");
  static PasswordVault* v = [] {
    if (folder.path().empty())
      std::abort();
    auto* made = new PasswordVault(string(folder.file("key").c_str()));
    string out, error;
    if (!made->protect(string("seed"), out, error))
      std::abort();
    return made;
  }();
  return *v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  string input(reinterpret_cast<char const*>(data), unsigned(size));
  string password("untouched"), error;
  // As stored (the first byte picks whether the mark is added, so both paths are reached).
  string stored = size && (data[0] & 1) ? "zv1:" + input : input;
  (void)vault().unprotect(stored, password, error);
  string sealed, back;
  if (!vault().protect(input, sealed, error) || !vault().unprotect(sealed, back, error) || !(back == input))
    std::abort();
  return 0;
}
