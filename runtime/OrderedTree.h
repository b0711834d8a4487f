// The typed layer shared by map, multimap, set and multiset: node creation and destruction, the
// node functions handed to tree_base, iterators, and lookups that compare keys inline (the untyped
// tree_base calls its order through a function pointer, which a hot lookup should not pay for).
#pragma once

#include <cstddef>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/Tree.h"

namespace tree_detail {

// Traits describe one kind of node:
//   key_type, order, node (derived from tree_node_base first, with a `key` member),
//   reference / const_reference and deref(tree_node_base*) giving what an iterator shows.
template <class Traits, bool Const>
class iterator {
 public:
  using node_type = typename Traits::node;
  using reference = std::conditional_t<Const, typename Traits::const_reference, typename Traits::reference>;
  using pointer = std::remove_reference_t<reference>*;
  using value_type = std::remove_cvref_t<reference>;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::bidirectional_iterator_tag;

  iterator() = default;
  explicit iterator(tree_node_base* node) : node_(node) {}
  // A mutable iterator becomes a const one, never the other way.
  template <bool C = Const, class = std::enable_if_t<C>>
  iterator(iterator<Traits, false> const& other) : node_(other.node()) {}

  reference operator*() const { return Traits::deref(node_); }
  pointer operator->() const { return &Traits::deref(node_); }
  iterator& operator++() {
    node_ = tree_ops::next(node_);
    return *this;
  }
  iterator operator++(int) {
    iterator old = *this;
    node_ = tree_ops::next(node_);
    return old;
  }
  iterator& operator--() {
    node_ = tree_ops::prev(node_);
    return *this;
  }
  iterator operator--(int) {
    iterator old = *this;
    node_ = tree_ops::prev(node_);
    return old;
  }
  bool operator==(iterator const& other) const { return node_ == other.node_; }

  tree_node_base* node() const { return node_; }

 private:
  tree_node_base* node_ = nullptr;
};

template <class Traits, bool Unique>
class ordered_tree {
 public:
  // Holds pointers into itself: never moved by a byte copy (see bitwise_relocatable).
  using pinned_in_memory = void;
  using key_type = typename Traits::key_type;
  using node = typename Traits::node;
  using iterator = tree_detail::iterator<Traits, false>;
  using const_iterator = tree_detail::iterator<Traits, true>;

  struct insert_result {
    iterator position;
    bool inserted;
  };

  ordered_tree() : tree_(&less_fn, key_offset(), 0) {}
  ordered_tree(ordered_tree const& other) : tree_(&less_fn, key_offset(), 0) {
    if (!other.empty())
      tree_.copy_from(other.tree_, &copier);
  }
  ordered_tree(ordered_tree&& other) noexcept : tree_(&less_fn, key_offset(), 0) { tree_.swap(other.tree_); }
  ~ordered_tree() { tree_.clear(&destroyer); }

  ordered_tree& operator=(ordered_tree const& other) {
    tree_.assign(other.tree_, &copier, &destroyer);
    return *this;
  }
  ordered_tree& operator=(ordered_tree&& other) noexcept {
    if (&other != this) {
      tree_.clear(&destroyer);
      tree_.swap(other.tree_);
    }
    return *this;
  }

  uint32_t size() const { return tree_.size(); }
  bool empty() const { return tree_.empty(); }
  iterator begin() { return iterator(tree_.leftmost()); }
  iterator end() { return iterator(tree_.header()); }
  const_iterator begin() const { return const_iterator(tree_.leftmost()); }
  const_iterator end() const { return const_iterator(const_cast<tree_node_base*>(tree_.header())); }

  iterator find(key_type const& key) { return iterator(find_node(key)); }
  const_iterator find(key_type const& key) const { return const_iterator(find_node(key)); }
  bool contains(key_type const& key) const { return find_node(key) != tree_.header(); }
  iterator lower_bound(key_type const& key) { return iterator(tree_.lower_bound_with(order{}, key)); }
  const_iterator lower_bound(key_type const& key) const {
    return const_iterator(tree_.lower_bound_with(order{}, key));
  }
  iterator upper_bound(key_type const& key) { return iterator(tree_.upper_bound_with(order{}, key)); }
  const_iterator upper_bound(key_type const& key) const {
    return const_iterator(tree_.upper_bound_with(order{}, key));
  }
  uint32_t count(key_type const& key) const {
    if constexpr (Unique)
      return contains(key) ? 1 : 0;
    uint32_t n = 0;
    tree_node_base* last = tree_.upper_bound_with(order{}, key);
    for (tree_node_base* x = tree_.lower_bound_with(order{}, key); x != last; x = tree_ops::next(x))
      ++n;
    return n;
  }

  // Erases the first element with the key (all forms, the multi ones included); false when none.
  bool erase(key_type const& key) {
    tree_node_base* x = find_node(key);
    if (x == tree_.header())
      return false;
    tree_.unlink_node(x);
    destroyer(x);
    return true;
  }
  // Erases one element; the result is the element after it.
  iterator erase(const_iterator position) {
    tree_node_base* x = position.node();
    tree_node_base* after = tree_ops::next(x);
    tree_.unlink_node(x);
    destroyer(x);
    return iterator(after);
  }
  iterator erase(const_iterator first, const_iterator last) {
    tree_.erase_range(tree_iterator_base{first.node()}, tree_iterator_base{last.node()}, &destroyer);
    return iterator(last.node());
  }
  void clear() { tree_.clear(&destroyer); }
  void swap(ordered_tree& other) { tree_.swap(other.tree_); }

  // The untyped tree, for code and tests that work on tree_base directly.
  tree_base& base() { return tree_; }
  tree_base const& base() const { return tree_; }

  // The node functions handed to tree_base.
  static bool less_fn(uintptr_t, void const* a, void const* b) {
    return order{}(*static_cast<key_type const*>(a), *static_cast<key_type const*>(b));
  }
  static tree_node_base* factory(void const* key, void const* value) {
    return Traits::make_from(*static_cast<key_type const*>(key), value);
  }
  static tree_node_base* copier(tree_node_base const* n) { return create(*static_cast<node const*>(n)); }
  static void destroyer(tree_node_base* n) {
    node* x = static_cast<node*>(n);
    x->~node();
    tree_free_node(x, sizeof(node));
  }

  template <class... A>
  static node* create(A&&... args) {
    static_assert(alignof(node) <= 16, "the allocation layer aligns blocks to 16 bytes");
    return new (tree_allocate_node(sizeof(node))) node(std::forward<A>(args)...);
  }

 protected:
  struct order {
    using key_ref = key_type const&;
    key_ref key(tree_node_base const* n) const { return static_cast<node const*>(n)->key; }
    bool operator()(key_ref a, key_ref b) const { return typename Traits::order{}(a, b); }
    int order3(key_ref a, key_ref b) const { return tree_order3(a, b); }
  };

  // The node holding the key (the first of equal ones), or the header. Unique trees whose order
  // compares in one step stop where the key is (tree_ops::find_unique).
  tree_node_base* find_node(key_type const& key) const {
    if constexpr (Unique && tree_has_order3<typename Traits::order, key_type>)
      return tree_ops::find_unique(*tree_.header(), order{}, key);
    else
      return tree_.find_with(order{}, key);
  }

  static size_t key_offset() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return offsetof(node, key);
#pragma GCC diagnostic pop
  }

  // Inserts a node made from `args` for `key`, at the place the descents find (with a hint when
  // one is given); for unique trees an equal key already present wins and nothing is made.
  template <class... A>
  insert_result emplace_at(tree_node_base const* hint, key_type const& key, A&&... args) {
    tree_node_base* h = const_cast<tree_node_base*>(hint);
    tree_insert_pos pos;
    if constexpr (Unique)
      pos = h ? tree_.unique_hint_pos_with(order{}, h, key) : tree_.unique_pos_with(order{}, key);
    else
      pos = h ? tree_.equal_hint_pos_with(order{}, h, key) : tree_.equal_pos_with(order{}, key);
    if (pos.existing)
      return {iterator(pos.existing), false};
    node* z = create(key, std::forward<A>(args)...);
    tree_.link_node(z, pos);
    return {iterator(z), true};
  }

  tree_base tree_;
};

}  // namespace tree_detail
