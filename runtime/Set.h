// Ordered sets over tree_base: set (unique keys) and multiset (equal keys kept in insertion
// order). A node is {link words, key}; iterators show the key, read-only.
#pragma once

#include "runtime/OrderedTree.h"

namespace tree_detail {

template <class K, class Order>
struct set_traits {
  using key_type = K;
  using order = Order;
  using reference = K const&;
  using const_reference = K const&;

  struct node : tree_node_base {
    node(K const& k) : tree_node_base{0, nullptr, nullptr}, key(k) {}
    node(node const&) = default;
    K const key;
  };

  static reference deref(tree_node_base* n) { return static_cast<node*>(n)->key; }
  static node* make_from(K const& key, void const*) { return ordered_tree<set_traits, true>::create(key); }
};

}  // namespace tree_detail

template <class K, class Order = tree_order<K>>
class set : public tree_detail::ordered_tree<tree_detail::set_traits<K, Order>, true> {
  using base_type = tree_detail::ordered_tree<tree_detail::set_traits<K, Order>, true>;

 public:
  using typename base_type::const_iterator;
  using typename base_type::insert_result;
  using typename base_type::iterator;

  // Inserts unless an equal key is present.
  insert_result insert(K const& key) { return this->emplace_at(nullptr, key); }
  iterator insert(const_iterator hint, K const& key) { return this->emplace_at(hint.node(), key).position; }
};

template <class K, class Order = tree_order<K>>
class multiset : public tree_detail::ordered_tree<tree_detail::set_traits<K, Order>, false> {
  using base_type = tree_detail::ordered_tree<tree_detail::set_traits<K, Order>, false>;

 public:
  using typename base_type::const_iterator;
  using typename base_type::iterator;

  // Inserts behind every equal key.
  iterator insert(K const& key) { return this->emplace_at(nullptr, key).position; }
  iterator insert(const_iterator hint, K const& key) { return this->emplace_at(hint.node(), key).position; }
};
