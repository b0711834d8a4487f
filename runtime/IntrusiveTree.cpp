// The non-template parts of intrusive_tree: erasing, unlinking from an unknown tree, clearing.
#include "runtime/IntrusiveTree.h"

#include <type_traits>

void intrusive_tree::reset() {
  header_.parent_word = 0;
  header_.set_red();
  header_.left = &header_;
  header_.right = &header_;
  count_ = 0;
}

void intrusive_tree::erase_node(tree_node_base* node) {
  tree_ops::erase_rebalance(node, header_);
  --count_;
  *node = tree_node_base{0, nullptr, nullptr};
}

void intrusive_tree::unlink(tree_node_base* node) {
  if (!linked(node))
    return;
  // The header is the one node whose parent (the root) has it as parent again.
  tree_node_base* x = node;
  while (x->parent()->parent() != x)
    x = x->parent();
  static_assert(std::is_standard_layout_v<intrusive_tree>);
  reinterpret_cast<intrusive_tree*>(x->parent())->erase_node(node);
}

void intrusive_tree::detach_subtree(tree_node_base* node) {
  while (node) {
    detach_subtree(node->right);
    tree_node_base* left = node->left;
    *node = tree_node_base{0, nullptr, nullptr};
    node = left;
  }
}

void intrusive_tree::clear() {
  detach_subtree(root());
  reset();
}
