// The red-black invariants, checked over a tree's header: the header red, the root black, no red
// node with a red child, equal black heights, parent links, leftmost and rightmost, the count,
// in-order keys never decreasing, and stepping backwards from end() meeting every node again.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/Tree.h"

namespace tree_check {

// Black height of the subtree, or -1 after recording a fault in `why`.
inline int blackHeight(tree_node_base const* n, tree_node_base const* parent, uint32_t& nodes,
                       std::string& why) {
  if (!n)
    return 1;
  ++nodes;
  if (n->parent() != parent) {
    why = "a child does not point back at its parent";
    return -1;
  }
  if (n->is_red() && ((n->left && n->left->is_red()) || (n->right && n->right->is_red()))) {
    why = "a red node has a red child";
    return -1;
  }
  int l = blackHeight(n->left, n, nodes, why);
  if (l < 0)
    return -1;
  int r = blackHeight(n->right, n, nodes, why);
  if (r < 0)
    return -1;
  if (l != r) {
    why = "black heights differ";
    return -1;
  }
  return l + (n->is_red() ? 0 : 1);
}

// `less(a, b)` compares two nodes by key.
template <class Less>
::testing::AssertionResult valid(tree_node_base const* header, uint32_t count, Less less) {
  auto fail = [](std::string const& why) { return ::testing::AssertionFailure() << why; };
  if (!header->is_red())
    return fail("header is not red");
  tree_node_base const* root = header->parent();
  if (!root) {
    if (header->left != header || header->right != header)
      return fail("empty tree's leftmost/rightmost are not the header");
    if (count != 0)
      return fail("empty tree with count ") << count;
    return ::testing::AssertionSuccess();
  }
  if (root->is_red())
    return fail("root is red");
  if (root->parent() != header)
    return fail("root's parent is not the header");
  uint32_t nodes = 0;
  std::string why;
  if (blackHeight(root, header, nodes, why) < 0)
    return fail(why);
  if (nodes != count)
    return fail("count ") << count << " but " << nodes << " nodes";
  tree_node_base* r = const_cast<tree_node_base*>(root);
  if (header->left != tree_ops::minimum(r))
    return fail("leftmost is wrong");
  if (header->right != tree_ops::maximum(r))
    return fail("rightmost is wrong");
  if (!header->is_header() || root->is_header())
    return fail("header test fails");
  std::vector<tree_node_base const*> forward;
  for (tree_node_base* x = header->left; x != header; x = tree_ops::next(x)) {
    if (!forward.empty() && less(x, forward.back()))
      return fail("keys out of order");
    forward.push_back(x);
    if (forward.size() > count)
      return fail("forward walk does not end");
  }
  if (forward.size() != count)
    return fail("forward walk visits ") << forward.size() << " of " << count;
  tree_node_base* x = const_cast<tree_node_base*>(header);
  for (size_t i = count; i-- > 0;) {
    x = tree_ops::prev(x);
    if (x != forward[i])
      return fail("backward walk differs at ") << i;
  }
  return ::testing::AssertionSuccess();
}

// The same shape and colours, node for node.
inline bool sameShape(tree_node_base const* a, tree_node_base const* b) {
  if (!a || !b)
    return a == b;
  return a->is_red() == b->is_red() && sameShape(a->left, b->left) && sameShape(a->right, b->right);
}

inline int height(tree_node_base const* n) {
  return n ? 1 + std::max(height(n->left), height(n->right)) : 0;
}

}  // namespace tree_check
