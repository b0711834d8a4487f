// The pixel memory of top-level windows' surfaces. A large surface lies in whole huge pages, when
// the system gives them on request: a fresh surface's 4 KB pages were each a page fault of their
// own at its first fill, hundreds for a main window, and a good part of the way to its first
// paint (far more on a virtual machine). A small one stays in cairo's own memory, where most of
// a huge page would go unused.
#include <sys/mman.h>

#include <cstdint>

#include "platform/gdi/GdiInternal.h"

namespace platform {
namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;
// From half a huge page up, at most half of the memory taken goes unused.
constexpr std::size_t hugeFrom = hugePage / 2;

struct SurfaceMapping {
  void* start;
  std::size_t size;
};

cairo_user_data_key_t mappingKey;

void unmapSurfaceMemory(void* data) {
  auto* m = static_cast<SurfaceMapping*>(data);
  munmap(m->start, m->size);
  delete m;
}

// Whole huge pages from a huge-page boundary, advised as huge; null when none can be mapped.
void* mapHugePages(std::size_t size) {
  // One huge page more, trimmed again from both ends, for a start on a boundary.
  void* mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return nullptr;
  auto from = reinterpret_cast<std::uintptr_t>(mapped);
  std::uintptr_t start = (from + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
  if (start > from)
    munmap(mapped, start - from);
  if (from + hugePage > start)
    munmap(reinterpret_cast<void*>(start + size), from + hugePage - start);
  // Advice only: without huge pages the memory works as any other.
  madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

}  // namespace

cairo_surface_t* createWindowSurface(int width, int height) {
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (stride <= 0 || height <= 0 || std::size_t(stride) * std::size_t(height) < hugeFrom)
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  std::size_t bytes = std::size_t(stride) * std::size_t(height);
  std::size_t size = (bytes + hugePage - 1) / hugePage * hugePage;
  void* start = mapHugePages(size);
  if (!start)
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(start),
                                                                 CAIRO_FORMAT_RGB24, width, height, stride);
  auto* mapping = new SurfaceMapping{start, size};
  // The memory goes with the surface's last reference (contexts hold references of their own).
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &mappingKey, mapping, unmapSurfaceMemory) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    unmapSurfaceMemory(mapping);
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  }
  return surface;
}

}  // namespace platform
