// The red-black tree whose nodes live inside the stored objects (timers, cache entries, objects by
// id): it never allocates and never destroys. The order is not stored; each operation that needs
// it is handed one. intrusive_set<T> is the typed form that hands back objects.
#pragma once

#include "runtime/Tree.h"

class intrusive_tree {
 public:
  // Holds pointers into itself: never moved by a byte copy (see bitwise_relocatable).
  using pinned_in_memory = void;
  intrusive_tree() { reset(); }
  // Nodes still linked are detached (left with zero words), so none points at a dead header.
  ~intrusive_tree() { clear(); }
  intrusive_tree(intrusive_tree const&) = delete;
  intrusive_tree& operator=(intrusive_tree const&) = delete;

  uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  tree_node_base* root() const { return header_.parent(); }
  tree_node_base* leftmost() const { return header_.left; }
  tree_node_base* rightmost() const { return header_.right; }
  tree_node_base* begin() const { return header_.left; }
  tree_node_base* end() const { return const_cast<tree_node_base*>(&header_); }
  tree_node_base const& header() const { return header_; }

  // True when the node is in some tree: a detached node has all three words 0.
  static bool linked(tree_node_base const* node) { return node->parent_word != 0; }

  // `less(a, b)` compares two nodes. A node that is still linked (here or in another tree) is
  // first unlinked, so inserting a node again moves it.
  template <class Less>
  tree_insert_result insert_unique(Less const& less, tree_node_base* node) {
    if (linked(node))
      unlink(node);
    tree_insert_pos pos = tree_ops::unique_pos(header_, by_node<Less>{less}, node);
    if (pos.existing)
      return {pos.existing, false};
    link(node, pos);
    return {node, true};
  }
  // Inserts behind every equal node.
  template <class Less>
  tree_node_base* insert_equal(Less const& less, tree_node_base* node) {
    if (linked(node))
      unlink(node);
    link(node, tree_ops::equal_pos(header_, by_node<Less>{less}, node));
    return node;
  }
  // Links z under y and rebalances; z goes left when y is the header, x is set, or z orders
  // before y.
  template <class Less>
  tree_node_base* insert_node(Less const& less, tree_node_base* x, tree_node_base* y, tree_node_base* z) {
    link(z, {nullptr, y, y == &header_ || x || less(z, y)});
    return z;
  }

  // Unlinks with rebalancing and leaves the node with zero words; the object is not destroyed.
  void erase_node(tree_node_base* node);
  // Removes a node from whichever tree holds it, found by climbing to that tree's header; nothing
  // for a node that is in no tree.
  static void unlink(tree_node_base* node);
  // Detaches every node (each left with zero words) and empties the tree.
  void clear();

  // Lookups: `less` is called as less(node, key) and less(key, node); the key may be a node or any
  // object the order knows how to compare with one.
  template <class K, class Less>
  tree_node_base* lower_bound(K const& key, Less const& less) const {
    return tree_ops::lower_bound(header_, by_node<Less>{less}, key);
  }
  template <class K, class Less>
  tree_node_base* upper_bound(K const& key, Less const& less) const {
    return tree_ops::upper_bound(header_, by_node<Less>{less}, key);
  }
  template <class K, class Less>
  tree_node_base* find(K const& key, Less const& less) const {
    return tree_ops::find(header_, by_node<Less>{less}, key);
  }
  template <class K, class Less>
  uint32_t count(K const& key, Less const& less) const {
    uint32_t n = 0;
    tree_node_base* last = upper_bound(key, less);
    for (tree_node_base* x = lower_bound(key, less); x != last; x = tree_ops::next(x))
      ++n;
    return n;
  }

 private:
  // Nodes compare as themselves.
  template <class Less>
  struct by_node {
    Less const& less;
    tree_node_base const* key(tree_node_base const* n) const { return n; }
    template <class A, class B>
    bool operator()(A const& a, B const& b) const {
      return less(a, b);
    }
  };

  void link(tree_node_base* node, tree_insert_pos const& pos) {
    node->parent_word = 0;
    tree_ops::insert_rebalance(pos.left, node, pos.parent, header_);
    ++count_;
  }
  void reset();
  static void detach_subtree(tree_node_base* node);

  // The header comes first: unlink finds the tree from its header's address.
  tree_node_base header_;
  uint32_t count_ = 0;
};

// A node embedded in a stored object. Copying an object does not copy its place in a tree; the
// copy starts detached. An object that dies while linked takes itself out of its tree, so the
// tree never holds a dead node. Tag tells apart several links of one object.
template <class Tag = void>
struct intrusive_tree_link : tree_node_base {
  intrusive_tree_link() : tree_node_base{0, nullptr, nullptr} {}
  intrusive_tree_link(intrusive_tree_link const&) : tree_node_base{0, nullptr, nullptr} {}
  intrusive_tree_link& operator=(intrusive_tree_link const&) { return *this; }
  ~intrusive_tree_link() {
    if (parent_word)
      intrusive_tree::unlink(this);
  }
};

// The typed form over objects of T, derived from Link. Order compares two objects
// (`Order{}(T const&, T const&)`); lookups may pass any key Order also compares with a T.
template <class T, class Order, class Link = intrusive_tree_link<>>
class intrusive_set {
 public:
  // Holds pointers into itself: never moved by a byte copy (see bitwise_relocatable).
  using pinned_in_memory = void;
  struct insert_result {
    T* object;
    bool inserted;
  };

  uint32_t size() const { return tree_.size(); }
  bool empty() const { return tree_.empty(); }

  // The object holding an equal key wins for unique inserts and is handed back.
  insert_result insert_unique(T* object) {
    tree_insert_result r = tree_.insert_unique(node_order{}, link_of(object));
    return {object_of(r.node), r.inserted};
  }
  T* insert_equal(T* object) { return object_of(tree_.insert_equal(node_order{}, link_of(object))); }
  void erase(T* object) { tree_.erase_node(link_of(object)); }
  static void unlink(T* object) { intrusive_tree::unlink(link_of(object)); }
  static bool linked(T const* object) { return intrusive_tree::linked(static_cast<Link const*>(object)); }
  void clear() { tree_.clear(); }

  T* first() const { return tree_.empty() ? nullptr : object_of(tree_.leftmost()); }
  T* last() const { return tree_.empty() ? nullptr : object_of(tree_.rightmost()); }
  T* next(T* object) const { return at(tree_ops::next(link_of(object))); }
  T* prev(T* object) const { return object == nullptr ? last() : at(tree_ops::prev(link_of(object))); }

  template <class K>
  T* find(K const& key) const {
    return at(tree_.find(key, key_order{}));
  }
  template <class K>
  T* lower_bound(K const& key) const {
    return at(tree_.lower_bound(key, key_order{}));
  }
  template <class K>
  T* upper_bound(K const& key) const {
    return at(tree_.upper_bound(key, key_order{}));
  }
  template <class K>
  uint32_t count(K const& key) const {
    return tree_.count(key, key_order{});
  }

  intrusive_tree& tree() { return tree_; }
  intrusive_tree const& tree() const { return tree_; }

  static tree_node_base* link_of(T* object) { return static_cast<Link*>(object); }
  static T* object_of(tree_node_base* node) { return static_cast<T*>(static_cast<Link*>(node)); }

 private:
  // Null for the header (end), the object otherwise.
  T* at(tree_node_base* node) const { return node == tree_.end() ? nullptr : object_of(node); }

  struct node_order {
    bool operator()(tree_node_base const* a, tree_node_base const* b) const {
      return Order{}(*object_of(const_cast<tree_node_base*>(a)), *object_of(const_cast<tree_node_base*>(b)));
    }
  };
  // Either side may be a node or a caller's key.
  struct key_order {
    static decltype(auto) view(tree_node_base const* n) { return *object_of(const_cast<tree_node_base*>(n)); }
    template <class K>
    static K const& view(K const& k) {
      return k;
    }
    template <class A, class B>
    bool operator()(A const& a, B const& b) const {
      return Order{}(view(a), view(b));
    }
  };

  intrusive_tree tree_;
};
