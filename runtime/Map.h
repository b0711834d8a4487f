// Ordered maps over tree_base: map (unique keys) and multimap (equal keys kept in insertion
// order). A node is {link words, key, value}; iterators show the entry {key, value}.
#pragma once

#include "runtime/OrderedTree.h"

template <class K, class V>
struct map_entry {
  K const key;
  V value;
};

namespace tree_detail {

template <class K, class V, class Order>
struct map_traits {
  using key_type = K;
  using order = Order;
  using reference = map_entry<K, V>&;
  using const_reference = map_entry<K, V> const&;

  struct node : tree_node_base, map_entry<K, V> {
    node(K const& k) : tree_node_base{0, nullptr, nullptr}, map_entry<K, V>{k, V()} {}
    template <class A>
    node(K const& k, A&& v)
        : tree_node_base{0, nullptr, nullptr}, map_entry<K, V>{k, V(std::forward<A>(v))} {}
    // The copier's form: the link words (and the colour) come along.
    node(node const&) = default;
  };

  static reference deref(tree_node_base* n) { return *static_cast<node*>(n); }
  static node* make_from(K const& key, void const* value);
};

}  // namespace tree_detail

template <class K, class V, class Order = tree_order<K>>
class map : public tree_detail::ordered_tree<tree_detail::map_traits<K, V, Order>, true> {
  using base_type = tree_detail::ordered_tree<tree_detail::map_traits<K, V, Order>, true>;

 public:
  using typename base_type::const_iterator;
  using typename base_type::insert_result;
  using typename base_type::iterator;
  using mapped_type = V;

  // The value under the key, made with a default value when the key is absent.
  V& operator[](K const& key) {
    tree_node_base* pos = this->tree_.lower_bound_with(typename base_type::order{}, key);
    if (pos == this->tree_.header() || Order{}(key, static_cast<typename base_type::node*>(pos)->key))
      pos = this->emplace_at(pos, key).position.node();
    return static_cast<typename base_type::node*>(pos)->value;
  }

  // Inserts unless the key is present; the present entry keeps its value.
  template <class A>
  insert_result insert(K const& key, A&& value) {
    return this->emplace_at(nullptr, key, std::forward<A>(value));
  }
  template <class A>
  iterator insert(const_iterator hint, K const& key, A&& value) {
    return this->emplace_at(hint.node(), key, std::forward<A>(value)).position;
  }

  // The value under the key, or null.
  V* get(K const& key) {
    tree_node_base* x = this->find_node(key);
    return x == this->tree_.header() ? nullptr : &static_cast<typename base_type::node*>(x)->value;
  }
  V const* get(K const& key) const { return const_cast<map*>(this)->get(key); }
};

template <class K, class V, class Order = tree_order<K>>
class multimap : public tree_detail::ordered_tree<tree_detail::map_traits<K, V, Order>, false> {
  using base_type = tree_detail::ordered_tree<tree_detail::map_traits<K, V, Order>, false>;

 public:
  using typename base_type::const_iterator;
  using typename base_type::iterator;
  using mapped_type = V;

  // Inserts behind every entry with an equal key.
  template <class A>
  iterator insert(K const& key, A&& value) {
    return this->emplace_at(nullptr, key, std::forward<A>(value)).position;
  }
  template <class A>
  iterator insert(const_iterator hint, K const& key, A&& value) {
    return this->emplace_at(hint.node(), key, std::forward<A>(value)).position;
  }
};

template <class K, class V, class Order>
typename tree_detail::map_traits<K, V, Order>::node* tree_detail::map_traits<K, V, Order>::make_from(
    K const& key, void const* value) {
  using tree = ordered_tree<map_traits, true>;
  return value ? tree::create(key, *static_cast<V const*>(value)) : tree::create(key);
}
