// Fuzz target: tar archives, plain or gzip-compressed (by the first byte), unpacked into a
// scratch directory. Besides crashes it checks what unpacking promises: nothing appears beside
// the destination, and the destination is emptied for the next input.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Debug.h"
#include "common/files/FileTool.h"
#include "common/tar/Tar.h"
#include "runtime/StringBuf.h"
#include "runtime/ZlibBuf.h"
#include "runtime/tests/TempDir.h"

// The file helpers log the system's error text; the diagnostics library it lives in brings the
// whole base context along, which this target does not need.
string getLastErrorText(uint32_t) {
  return string("error");
}

namespace {

// Removed with what the last input unpacked at the fuzzer's normal end.
string const& scratch() {
  static TempDir folder("tar-fuzz");
  static string* dir = [] {
    if (folder.path().empty())
      std::abort();
    return new string(string(folder.path().c_str()) + "/");
  }();
  return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size == 0)
    return 0;
  static bool quiet = [] {
    cout.rdbuf(nullptr);
    return true;
  }();
  (void)quiet;
  string dest = scratch() + "dest/";
  stringbuf input(string(reinterpret_cast<char const*>(data + 1), unsigned(size - 1)), ios::in);
  bool ok;
  if (data[0] & 1) {
    inflatebuf inflater(&input, inflatebuf::Format::gzip);
    ok = tarExtractStream(&inflater, "fuzz", dest);
  } else {
    ok = tarExtractStream(&input, "fuzz", dest);
  }
  (void)ok;
  // Only the destination may exist in the scratch directory.
  if (!isDirectoryEmpty(scratch())) {
    DIR* d = opendir(scratch().c_str());
    while (dirent* e = readdir(d)) {
      string name(e->d_name);
      if (name != "." && name != ".." && name != "dest")
        std::abort();
    }
    closedir(d);
  }
  if (!deleteNode(dest))
    std::abort();
  return 0;
}
