// Cache-line slots for small objects made and dropped often (callback entries): each slot is 64
// bytes on a 64-byte boundary, so an object of up to 64 bytes never straddles two lines whatever
// the heap did before. Each thread keeps its own free slots; memory goes back to the pool, never
// to the heap. Sanitizer builds use the heap instead, so that a use after free is still caught.
#pragma once

#include <cstddef>

inline constexpr size_t slotSize = 64;

// A slot (never null: out of memory is the fatal stop), and its return.
void* slotAlloc();
void slotFree(void* slot);

// The operator new and delete of a class whose objects fit a slot.
#define ZORV_SLOT_ALLOCATED(Class)                                                \
  static void* operator new(size_t bytes) {                                       \
    static_assert(sizeof(Class) <= slotSize, #Class " does not fit a pool slot"); \
    (void)bytes;                                                                  \
    return slotAlloc();                                                           \
  }                                                                               \
  static void operator delete(void* p) {                                          \
    slotFree(p);                                                                  \
  }
