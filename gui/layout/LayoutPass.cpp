// The remembered preferred sizes of the open layout pass.
#include "gui/layout/LayoutPass.h"

#include "runtime/Map.h"

namespace {

struct SizeQuery {
  IWindow* window;
  int widthHint;
  int heightHint;
  bool operator<(SizeQuery const& other) const {
    if (window != other.window)
      return window < other.window;
    if (widthHint != other.widthHint)
      return widthHint < other.widthHint;
    return heightHint < other.heightHint;
  }
};

int openPasses = 0;

map<SizeQuery, Point>& remembered() {
  // Never destroyed: a pass may still be open while the program ends.
  static auto* sizes = new map<SizeQuery, Point>;
  return *sizes;
}

}  // namespace

LayoutPass::LayoutPass() {
  ++openPasses;
}

LayoutPass::~LayoutPass() {
  if (--openPasses == 0)
    remembered().clear();
}

Point preferredSizeOf(IWindow* window, int widthHint, int heightHint) {
  if (!window)
    return Point{};
  if (openPasses == 0)
    return window->getPreferredSize(widthHint, heightHint);
  SizeQuery query{window, widthHint, heightHint};
  auto& sizes = remembered();
  auto it = sizes.find(query);
  if (it != sizes.end())
    return it->value;
  Point size = window->getPreferredSize(widthHint, heightHint);
  sizes.insert(query, size);
  return size;
}
