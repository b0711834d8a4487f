// MapLayout: the force model of the map's automatic layout, with the reduction to a graph
// without leaves, the expansion back and the centring and clamping of the result.
#include "drawing/map/MapLayout.h"

#include <algorithm>
#include <cmath>

#include "base/Rand.h"

namespace {

double randomCoordinate(int32_t value, double scale) {
  return value == -1 ? double(crt::rand()) * scale / crt::randMax : double(uint32_t(value));
}

// Saturates instead of overflowing: coordinates given as unsigned reach 2^32 - 1.
int32_t truncateToInt(double v) {
  if (!(v > -2147483648.0))
    return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0)
    return INT32_MAX;
  return int32_t(v);
}

// A node's cell with its position beside it, so that the scan of a cell reads one array.
struct CellEntry {
  int64_t cx, cy;
  double x, y;
  uint32_t slot;
};

// The run of entries of one cell.
struct CellSpan {
  int64_t cx, cy;
  uint32_t begin, end;
};

bool spanBefore(CellSpan const& a, CellSpan const& b) {
  return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy;
}

bool cellBefore(CellEntry const& a, CellEntry const& b) {
  return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy;
}

}  // namespace

MapLayout::~MapLayout() {
  for (auto& e : all_)
    e.value->edges.clear();
  for (ref_ptr<Edge>& edge : edges_) {
    edge->a = nullptr;
    edge->b = nullptr;
  }
  movable_.clear();
  all_.clear();
  edges_.clear();
}

void MapLayout::addNode(uint32_t id, int32_t x, int32_t y, bool fixed) {
  double const px = randomCoordinate(x, 100);
  double const py = randomCoordinate(y, 100);
  // A repeated id moves the node it already names (keeping its edges) rather than leaving edges
  // that point at a node no longer in the graph.
  ref_ptr<Node>* existing = all_.get(id);
  ref_ptr<Node> node = existing ? *existing : ref_ptr<Node>(new Node);
  node->id = id;
  node->x = px;
  node->y = py;
  node->randomX = x == -1;
  node->randomY = y == -1;
  node->nextX = 0;
  node->nextY = 0;
  if (!existing)
    all_.insert(id, node);
  if (fixed)
    (void)movable_.erase(id);
  else if (!movable_.contains(id))
    movable_.insert(id, node);
}

void MapLayout::addEdge(uint32_t id, uint32_t a, uint32_t b) {
  ref_ptr<Node>* na = all_.get(a);
  ref_ptr<Node>* nb = all_.get(b);
  if (!na || !nb)
    return;
  ref_ptr<Edge> edge = new Edge;
  edge->id = id;
  edge->a = *na;
  edge->b = *nb;
  (*na)->edges.push_back(edge.get());
  (*nb)->edges.push_back(edge.get());
  edges_.push_back(edge);
}

void MapLayout::setSteps(uint32_t gravity) {
  gravity_ = double(gravity);
}

void MapLayout::setRepulsion(uint32_t strength, uint32_t range) {
  repulsionStrength_ = float(strength);
  repulsionRange_ = float(range);
}

void MapLayout::setAttraction(uint32_t strength, uint32_t length) {
  attractionStrength_ = double(strength);
  attractionLength_ = double(length);
}

ref_ptr<MapLayout> MapLayout::reduce() {
  ref_ptr<MapLayout> reduced = new MapLayout;
  uint32_t copied = 0;
  for (auto& e : all_) {
    Node const& n = *e.value;
    if (n.edges.size() <= 1)
      continue;
    // Placed directly, not through addNode: a coordinate that truncates to -1 must not become a
    // random one, and one above 2^31 must not wrap.
    ref_ptr<Node> copy = new Node;
    copy->id = n.id;
    copy->x = std::trunc(n.x);
    copy->y = std::trunc(n.y);
    copy->randomX = n.randomX;
    copy->randomY = n.randomY;
    reduced->all_.insert(n.id, copy);
    if (movable_.contains(n.id))
      reduced->movable_.insert(n.id, copy);
    ++copied;
  }
  if (copied == all_.size())
    return nullptr;
  for (ref_ptr<Edge>& edge : edges_) {
    if (edge->a->edges.size() > 1 && edge->b->edges.size() > 1)
      reduced->addEdge(edge->id, edge->a->id, edge->b->id);
  }
  reduced->setRepulsion(uint32_t(repulsionStrength_), uint32_t(repulsionRange_));
  reduced->setAttraction(uint32_t(attractionStrength_), uint32_t(attractionLength_));
  return reduced;
}

void MapLayout::expandFrom(MapLayout* reduced) {
  if (!reduced)
    return;
  // Where every node stood before the reduced graph's positions come back. Adding the
  // neighbour's new position to the leaf's own suits only leaves that started at 0..100 (the
  // whole map); laying out a selection, whose leaves start at their places, put a leaf at
  // (3000, 3000) beside a hub at (3100, 3100) near (6100, 6100). Such a leaf keeps its offset.
  vector<double> beforeX, beforeY;
  beforeX.reserve(all_.size());
  beforeY.reserve(all_.size());
  uint32_t slot = 0;
  for (auto& e : all_) {
    e.value->slot = slot++;
    beforeX.push_back(e.value->x);
    beforeY.push_back(e.value->y);
  }
  for (auto& e : all_) {
    int32_t x = 0, y = 0;
    reduced->getPosition(e.key, &x, &y);
    if (x != 0 || y != 0) {
      e.value->x = x;
      e.value->y = y;
    }
  }
  // Fixed leaves keep their places: moved, they pulled the selection the wrong way.
  for (auto& e : movable_) {
    Node& n = *e.value;
    if (n.edges.size() != 1)
      continue;
    Edge const& edge = *n.edges[0];
    Node const& m = edge.a.get() == &n ? *edge.b : *edge.a;
    double const dx = n.randomX ? beforeX[n.slot] : beforeX[n.slot] - beforeX[m.slot];
    double const dy = n.randomY ? beforeY[n.slot] : beforeY[n.slot] - beforeY[m.slot];
    n.x = m.x + dx + double(crt::rand()) * 10 / crt::randMax - 5;
    n.y = m.y + dy + double(crt::rand()) * 10 / crt::randMax - 5;
  }
}

void MapLayout::normalize(uint32_t) {
  if (all_.size() == 0) {
    centroidX_ = 0;
    centroidY_ = 0;
    return;
  }
  double sx = 0, sy = 0;
  for (auto& e : all_) {
    sx += e.value->x;
    sy += e.value->y;
  }
  centroidX_ = sx / all_.size();
  centroidY_ = sy / all_.size();
  if (movable_.size() == all_.size()) {
    // The true smallest, not one capped at 1e8: coordinates read as unsigned reach 2^32 - 1, and
    // a cap would leave a graph lying wholly beyond it far from the corner, then clamped flat.
    double minX = HUGE_VAL, minY = HUGE_VAL;
    for (auto& e : all_) {
      minX = std::min(minX, e.value->x);
      minY = std::min(minY, e.value->y);
    }
    for (auto& e : all_) {
      e.value->x += 75 - minX;
      e.value->y += 50 - minY;
    }
  }
  for (auto& e : all_) {
    e.value->x = std::clamp(e.value->x, 0.0, 65535.0);
    e.value->y = std::clamp(e.value->y, 0.0, 65535.0);
  }
}

void MapLayout::getPosition(uint32_t id, int32_t* x, int32_t* y) {
  ref_ptr<Node>* n = all_.get(id);
  *x = n ? truncateToInt((*n)->x) : 0;
  *y = n ? truncateToInt((*n)->y) : 0;
}

bool MapLayout::isFixed(uint32_t id) {
  return !movable_.contains(id);
}

MapLayout::Node* MapLayout::findNode(uint32_t id) const {
  ref_ptr<Node> const* n = all_.get(id);
  return n ? n->get() : nullptr;
}

double MapLayout::relax() {
  return step(true);
}

double MapLayout::relaxAllPairs() {
  return step(false);
}

void MapLayout::repelAllPairs(Node const& n, double* fx, double* fy) const {
  double const range = repulsionRange_;
  double const strength = repulsionStrength_;
  for (auto const& e : all_) {
    Node const& m = *e.value;
    double d = std::fabs(n.x - m.x) + std::fabs(n.y - m.y);
    if (d > range)
      continue;
    d = std::max(d, 1.0);
    double const k = (range - d) * strength / range;
    *fx += k * (n.x - m.x) / d;
    *fy += k * (n.y - m.y) / d;
  }
}

void MapLayout::repelThroughGrid(vector<double>* fx, vector<double>* fy) const {
  double const range = repulsionRange_;
  double const strength = repulsionStrength_;
  // Cells a little wider than the range: two nodes within the range (Manhattan, so within it on
  // each axis) then always lie in the same or neighbouring cells, whatever the rounding.
  double const cell = range * (1 + 1e-6);
  vector<CellEntry> entries;
  entries.reserve(all_.size());
  for (auto const& e : all_) {
    Node const& n = *e.value;
    entries.push_back(
        CellEntry{int64_t(std::floor(n.x / cell)), int64_t(std::floor(n.y / cell)), n.x, n.y, n.slot});
  }
  std::sort(entries.begin(), entries.end(), cellBefore);
  vector<CellSpan> spans;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || cellBefore(entries[i - 1], entries[i]))
      spans.push_back(CellSpan{entries[i].cx, entries[i].cy, i, i});
    spans.back().end = i + 1;
  }
  double* const outX = fx->data();
  double* const outY = fy->data();
  // The push of a pair is equal and opposite, so each pair is worked out once.
  auto pair = [&](CellEntry const& n, CellEntry const& m) {
    double const dx = n.x - m.x;
    double const dy = n.y - m.y;
    double d = std::fabs(dx) + std::fabs(dy);
    if (d > range)
      return;
    d = std::max(d, 1.0);
    double const k = (range - d) * strength / range;
    outX[n.slot] += k * dx / d;
    outY[n.slot] += k * dy / d;
    outX[m.slot] -= k * dx / d;
    outY[m.slot] -= k * dy / d;
  };
  // The neighbours after a cell in the sort order: the one above, and the three of the next
  // column; the cells before see this one as theirs.
  int64_t const after[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};
  for (CellSpan const& a : spans) {
    for (uint32_t i = a.begin; i < a.end; ++i) {
      for (uint32_t j = i + 1; j < a.end; ++j)
        pair(entries[i], entries[j]);
    }
    for (auto const& offset : after) {
      CellSpan const key{a.cx + offset[0], a.cy + offset[1], 0, 0};
      CellSpan const* b = std::lower_bound(spans.begin(), spans.end(), key, spanBefore);
      if (b == spans.end() || b->cx != key.cx || b->cy != key.cy)
        continue;
      for (uint32_t i = a.begin; i < a.end; ++i) {
        for (uint32_t j = b->begin; j < b->end; ++j)
          pair(entries[i], entries[j]);
      }
    }
  }
}

double MapLayout::step(bool grid) {
  if (movable_.size() == 0)
    return 0;
  double const g = 2.0 / all_.size();
  // A zero range has no nodes within it to push: dividing by it would give infinities.
  bool const repels = repulsionRange_ > 0;
  uint32_t slot = 0;
  for (auto const& e : all_)
    e.value->slot = slot++;
  vector<double> gridX, gridY;
  if (repels && grid) {
    gridX.resize(all_.size());
    gridY.resize(all_.size());
    repelThroughGrid(&gridX, &gridY);
  }
  double largest = 0;
  for (auto const& e : movable_) {
    Node& n = *e.value;
    double fx = 0, fy = 0;
    if (repels && !grid)
      repelAllPairs(n, &fx, &fy);
    if (repels && grid) {
      fx = gridX[n.slot];
      fy = gridY[n.slot];
    }
    // A zero length would divide by zero for coincident ends: such an edge pulls nothing.
    if (attractionLength_ > 0) {
      for (Edge const* edge : n.edges) {
        Node const& m = edge->a.get() == &n ? *edge->b : *edge->a;
        double d = std::fabs(n.x - m.x) + std::fabs(n.y - m.y);
        double k = attractionStrength_;
        if (d <= attractionLength_) {
          d = std::max(d, 1.0);
          k = d * attractionStrength_ / attractionLength_;
        }
        fx += k * (m.x - n.x) / d;
        fy += k * (m.y - n.y) / d;
      }
    }
    double const d = std::max(std::fabs(n.x - centroidX_) + std::fabs(n.y - centroidY_), 1.0);
    double const mx = (gravity_ * (centroidX_ - n.x) / d + fx) * g;
    double const my = (gravity_ * (centroidY_ - n.y) / d + fy) * g;
    n.nextX = n.x + mx;
    n.nextY = n.y + my;
    largest = std::max(largest, std::fabs(mx) + std::fabs(my));
  }
  for (auto const& e : movable_) {
    e.value->x = e.value->nextX;
    e.value->y = e.value->nextY;
  }
  return largest;
}
