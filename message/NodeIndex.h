// A temporary index from storage key to node over a body's two lists, for walks over a whole
// message (parse, comparisons, merge) that would otherwise search a list once per field. The
// lists stay the body's storage; the index only points into them and must not outlive a change
// it was not told about.
#pragma once

#include <cstdint>

#include "message/MessageBody.h"

namespace ob {

class NodeIndex {
 public:
  explicit NodeIndex(MessageBody const& body);
  NodeIndex(NodeIndex const&) = delete;
  NodeIndex& operator=(NodeIndex const&) = delete;
  ~NodeIndex();

  Node* find(uint32_t key) const;
  // Records a node just linked into one of the body's lists.
  void add(Node* node);

 private:
  // Short lists are searched directly: an index costs an allocation that a small message, the
  // common case, does not repay.
  static constexpr uint32_t LIST_LIMIT = 8;

  void build();
  void insert(Node* node);
  uint32_t slotOf(uint32_t key) const;

  MessageBody const& body_;
  uint64_t multiplier_;
  Node** slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t shift_ = 64;
  uint32_t count_ = 0;
};

}  // namespace ob
