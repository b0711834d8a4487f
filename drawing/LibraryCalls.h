// Shared libraries drawing opens on first use instead of linking (pictures need them only when
// one is shown): opening one and finding its calls by name.
#pragma once

#include <dlfcn.h>

#include "runtime/Ostream.h"

// The library, or null with a line saying why `what` cannot be done without it.
inline void* openLibraryOnce(char const* name, char const* what) {
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    char const* why = dlerror();
    cout << what << ": " << (why ? why : name) << '\n';
  }
  return library;
}

// Sets call to the library's function of that name; false when the library has none.
template <class F>
bool findLibraryCall(void* library, char const* name, F& call) {
  call = reinterpret_cast<F>(dlsym(library, name));
  return call != nullptr;
}
