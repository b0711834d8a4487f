// MapLayout: the graph the map's automatic layout works on (one node per map item, one edge per
// link) with its force model, the reduction to a graph without leaves and the way back.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/Map.h"
#include "runtime/Vector.h"

class MapLayout : public RefCounted {
 public:
  struct Edge;

  struct Node : RefCounted {
    uint32_t id = 0;
    double x = 0, y = 0;
    double nextX = 0, nextY = 0;
    // The node's place in a step's scratch arrays (its rank among all nodes).
    uint32_t slot = 0;
    // Each coordinate was drawn at random (given as -1): as a leaf, the node then goes that far
    // from its neighbour; a leaf placed by its caller keeps its offset from the neighbour instead.
    bool randomX = false, randomY = false;
    // Owned by the graph's edge list; emptied when the graph goes.
    vector<Edge*> edges;
  };

  struct Edge : RefCounted {
    uint32_t id = 0;
    ref_ptr<Node> a, b;
  };

  MapLayout() = default;

  // A coordinate of -1 means a random place between 0 and 100; any other is read as unsigned.
  virtual void addNode(uint32_t id, int32_t x, int32_t y, bool fixed);
  // An edge whose end was never added is dropped.
  virtual void addEdge(uint32_t id, uint32_t a, uint32_t b);
  virtual void setSteps(uint32_t gravity);
  virtual void setRepulsion(uint32_t strength, uint32_t range);
  virtual void setAttraction(uint32_t strength, uint32_t length);
  // A copy without the leaves (nodes with at most one edge) and without gravity, or null when
  // nothing is a leaf.
  virtual ref_ptr<MapLayout> reduce();
  // Takes the positions back from a reduced copy and puts each movable leaf next to its
  // neighbour (within 5 either way): a random start (0..100) is its offset from the neighbour, a
  // given start keeps the offset it had from the neighbour. Fixed leaves keep their places.
  virtual void expandFrom(MapLayout* reduced);
  // Centroid, centring (when nothing is fixed) and clamping to 0..65535; the count is not used.
  virtual void normalize(uint32_t steps);
  // Truncated toward zero; (0, 0) for an absent id.
  virtual void getPosition(uint32_t id, int32_t* x, int32_t* y);
  virtual bool isFixed(uint32_t id);

  // One force step, every movable node moving together; answers the largest move (Manhattan).
  // Repulsion goes through a grid of range-sized cells.
  double relax();
  // The same step with repulsion summed over every pair: the reference for the grid.
  double relaxAllPairs();

  Node* findNode(uint32_t id) const;
  uint32_t nodeCount() const { return all_.size(); }
  uint32_t edgeCount() const { return edges_.size(); }
  double gravity() const { return gravity_; }
  double centroidX() const { return centroidX_; }
  double centroidY() const { return centroidY_; }

 protected:
  ~MapLayout() override;

 private:
  double step(bool grid);
  void repelAllPairs(Node const& n, double* fx, double* fy) const;
  // Repulsion on every node (by slot), each pair within the range counted once.
  void repelThroughGrid(vector<double>* fx, vector<double>* fy) const;

  float repulsionStrength_ = 0, repulsionRange_ = 0;
  double attractionStrength_ = 0, attractionLength_ = 0;
  double gravity_ = 0;
  map<uint32_t, ref_ptr<Node>> movable_;
  map<uint32_t, ref_ptr<Node>> all_;
  vector<ref_ptr<Edge>> edges_;
  double centroidX_ = 0, centroidY_ = 0;
};
