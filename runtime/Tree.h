// The one red-black tree under every ordered container of the program. tree_base knows nothing of
// the element type: the key order, the key's place inside a node and the node functions (factory,
// copier, destroyer) are handed in. map, multimap (Map.h), set, multiset (Set.h) and intrusive_tree
// (IntrusiveTree.h) are thin layers over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

class string;

// The three words at the head of every node: {parent, left, right}. The parent word carries the
// colour in bit 0 (1 = red); bit 1 belongs to whoever embeds the node and survives every operation
// of the tree. Nodes are therefore at least 4-byte aligned.
struct tree_node_base {
  // Linked nodes are pointed at by their neighbours: never moved by a byte copy.
  using pinned_in_memory = void;

  uintptr_t parent_word;
  tree_node_base* left;
  tree_node_base* right;

  tree_node_base* parent() const { return reinterpret_cast<tree_node_base*>(parent_word & ~uintptr_t(3)); }
  void set_parent(tree_node_base* p) { parent_word = reinterpret_cast<uintptr_t>(p) | (parent_word & 3); }
  bool is_red() const { return parent_word & 1; }
  void set_red() { parent_word |= 1; }
  void set_black() { parent_word &= ~uintptr_t(1); }
  void set_colour_of(tree_node_base const* other) {
    parent_word = (parent_word & ~uintptr_t(1)) | (other->parent_word & 1);
  }
  // The header is red and is the parent of its own parent (the root); the root is always black.
  bool is_header() const {
    tree_node_base const* p = parent();
    return is_red() && (p ? p->parent() == this : true);
  }
};

static_assert(sizeof(tree_node_base) == 3 * sizeof(void*));

struct tree_insert_result {
  tree_node_base* node;
  bool inserted;
};

// Where a new node goes: under `parent` on the given side, or nowhere because `existing` already
// holds the key.
struct tree_insert_pos {
  tree_node_base* existing;
  tree_node_base* parent;
  bool left;
};

// The balancing algorithms shared by tree_base and intrusive_tree. `header` is laid out like a
// node: {root with the header's colour, leftmost, rightmost}.
namespace tree_ops {

inline tree_node_base* minimum(tree_node_base* x) {
  while (x->left)
    x = x->left;
  return x;
}

inline tree_node_base* maximum(tree_node_base* x) {
  while (x->right)
    x = x->right;
  return x;
}

// In-order successor; the successor of the rightmost is the header.
inline tree_node_base* next(tree_node_base* x) {
  if (x->right)
    return minimum(x->right);
  tree_node_base* y = x->parent();
  while (x == y->right) {
    x = y;
    y = y->parent();
  }
  // When the root is the rightmost the climb overshoots onto the header's parent; x is then the
  // header already.
  return x->right != y ? y : x;
}

// In-order predecessor; the predecessor of the header is the rightmost.
inline tree_node_base* prev(tree_node_base* x) {
  if (x->is_red() && x->parent() && x->parent()->parent() == x)
    return x->right;
  if (x->left)
    return maximum(x->left);
  tree_node_base* y = x->parent();
  while (x == y->left) {
    x = y;
    y = y->parent();
  }
  return y;
}

// Links z (a fresh node) as the left or right child of y and repairs the colours. y is the
// header only for an empty tree. Leftmost and rightmost follow.
void insert_rebalance(bool left, tree_node_base* z, tree_node_base* y, tree_node_base& header);

// Unlinks z with the classic repair: a node with two children trades places (links and colours,
// never the key) with its successor first. Leftmost and rightmost follow.
void erase_rebalance(tree_node_base* z, tree_node_base& header);

// The descents, with the order given as a comparer c: `c.key(node)` is what the order compares
// for a node, `c(a, b)` is true when a orders before b. Either side may be a node's key or the
// caller's key k.
template <class C, class K>
tree_node_base* lower_bound(tree_node_base const& header, C const& c, K const& k) {
  tree_node_base* y = const_cast<tree_node_base*>(&header);
  tree_node_base* x = header.parent();
  while (x) {
    if (!c(c.key(x), k)) {
      y = x;
      x = x->left;
    } else {
      x = x->right;
    }
  }
  return y;
}

template <class C, class K>
tree_node_base* upper_bound(tree_node_base const& header, C const& c, K const& k) {
  tree_node_base* y = const_cast<tree_node_base*>(&header);
  tree_node_base* x = header.parent();
  while (x) {
    if (c(k, c.key(x))) {
      y = x;
      x = x->left;
    } else {
      x = x->right;
    }
  }
  return y;
}

template <class C, class K>
tree_node_base* find(tree_node_base const& header, C const& c, K const& k) {
  tree_node_base* j = lower_bound(header, c, k);
  return j == &header || c(k, c.key(j)) ? const_cast<tree_node_base*>(&header) : j;
}

// The node holding k in a tree of unique keys, or the header. `c.order3(a, b)` orders a and b
// in one comparison (negative, zero, positive). The descent stops at the node that holds k: with
// unique keys no equal one lies below it, so it does not walk on down the predecessor's spine to
// the bottom the way lower_bound must (about one deep, rarely cached node per lookup).
template <class C, class K>
tree_node_base* find_unique(tree_node_base const& header, C const& c, K const& k) {
  tree_node_base* x = header.parent();
  while (x) {
    int o = c.order3(k, c.key(x));
    if (o == 0)
      return x;
    x = o < 0 ? x->left : x->right;
  }
  return const_cast<tree_node_base*>(&header);
}

// Where a new node with key k goes when keys are unique, or the node that already holds k.
template <class C, class K>
tree_insert_pos unique_pos(tree_node_base const& header, C const& c, K const& k) {
  tree_node_base* y = const_cast<tree_node_base*>(&header);
  tree_node_base* x = header.parent();
  bool wentLeft = true;
  while (x) {
    y = x;
    wentLeft = c(k, c.key(x));
    x = wentLeft ? x->left : x->right;
  }
  tree_node_base* j = y;
  if (wentLeft) {
    if (j == header.left)
      return {nullptr, y, true};
    j = prev(j);
  }
  if (c(c.key(j), k))
    return {nullptr, y, wentLeft};
  return {j, nullptr, false};
}

// Where a new node with key k goes behind every equal key.
template <class C, class K>
tree_insert_pos equal_pos(tree_node_base const& header, C const& c, K const& k) {
  tree_node_base* y = const_cast<tree_node_base*>(&header);
  tree_node_base* x = header.parent();
  bool wentLeft = true;
  while (x) {
    y = x;
    wentLeft = c(k, c.key(x));
    x = wentLeft ? x->left : x->right;
  }
  return {nullptr, y, wentLeft};
}

// The hinted forms: right at the hint when k fits there, else the plain descent.
template <class C, class K>
tree_insert_pos unique_hint_pos(tree_node_base const& header, uint32_t count, C const& c, tree_node_base* pos,
                                K const& k) {
  if (pos == header.left) {
    if (count > 0 && c(k, c.key(pos)))
      return {nullptr, pos, true};
  } else if (pos == &header) {
    if (c(c.key(header.right), k))
      return {nullptr, header.right, false};
  } else {
    tree_node_base* before = prev(pos);
    if (c(c.key(before), k) && c(k, c.key(pos)))
      return before->right ? tree_insert_pos{nullptr, pos, true} : tree_insert_pos{nullptr, before, false};
  }
  return unique_pos(header, c, k);
}

template <class C, class K>
tree_insert_pos equal_hint_pos(tree_node_base const& header, uint32_t count, C const& c, tree_node_base* pos,
                               K const& k) {
  if (pos == header.left) {
    if (count > 0 && !c(c.key(pos), k))
      return {nullptr, pos, true};
  } else if (pos == &header) {
    if (!c(k, c.key(header.right)))
      return {nullptr, header.right, false};
  } else {
    tree_node_base* before = prev(pos);
    if (!c(k, c.key(before)) && !c(c.key(pos), k))
      return before->right ? tree_insert_pos{nullptr, pos, true} : tree_insert_pos{nullptr, before, false};
  }
  return equal_pos(header, c, k);
}

}  // namespace tree_ops

// Position in a tree: one node pointer, end() being the header.
struct tree_iterator_base {
  tree_node_base* node = nullptr;

  void increment() { node = tree_ops::next(node); }
  void decrement() { node = tree_ops::prev(node); }
  bool operator==(tree_iterator_base const&) const = default;
};

// The key order: (argument, key a, key b), true when a orders before b.
using tree_less_fn = bool (*)(uintptr_t arg, void const* a, void const* b);
// Makes a node from a key and a value (the value may be null: the instance's default); the three
// link words come back zero.
using tree_factory_fn = tree_node_base* (*)(void const* key, void const* value);
// Makes a copy of a node, its three link words (and so its colour) included.
using tree_copier_fn = tree_node_base* (*)(tree_node_base const* node);
// Destroys a node's contents and frees it.
using tree_destroyer_fn = void (*)(tree_node_base* node);

class tree_base {
 public:
  // Holds pointers into itself: never moved by a byte copy (see bitwise_relocatable).
  using pinned_in_memory = void;
  tree_base(tree_less_fn less, size_t key_offset, uintptr_t arg = 0);
  // The tree does not know how to destroy its nodes: the owner clears it first.
  ~tree_base() = default;
  tree_base(tree_base const&) = delete;
  tree_base& operator=(tree_base const&) = delete;

  uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  tree_node_base* header() { return &header_; }
  tree_node_base const* header() const { return &header_; }
  tree_node_base* root() const { return header_.parent(); }
  tree_node_base* leftmost() const { return header_.left; }
  tree_node_base* rightmost() const { return header_.right; }
  tree_iterator_base begin() const { return {header_.left}; }
  tree_iterator_base end() const { return {const_cast<tree_node_base*>(&header_)}; }
  size_t key_offset() const { return key_offset_; }
  void const* key_of(tree_node_base const* node) const {
    return reinterpret_cast<char const*>(node) + key_offset_;
  }

  // Links z under y and rebalances; a non-null x asks for the left side. y and z must be present.
  tree_iterator_base insert_node(tree_node_base* x, tree_node_base* y, tree_node_base* z);
  tree_insert_result insert_unique(void const* key, tree_factory_fn factory, void const* value = nullptr);
  tree_iterator_base insert_unique_hint(tree_iterator_base position, void const* key, tree_factory_fn factory,
                                        void const* value = nullptr);
  tree_iterator_base insert_equal(void const* key, tree_factory_fn factory, void const* value = nullptr);
  tree_iterator_base insert_equal_hint(tree_iterator_base position, void const* key, tree_factory_fn factory,
                                       void const* value = nullptr);

  void erase_node(tree_node_base* node, tree_destroyer_fn destroyer);
  // Erases the first node with the key; false when there is none.
  bool erase_key(void const* key, tree_destroyer_fn destroyer);
  void erase_range(tree_iterator_base first, tree_iterator_base last, tree_destroyer_fn destroyer);
  void clear(tree_destroyer_fn destroyer);
  static void destroy_subtree(tree_node_base* node, tree_destroyer_fn destroyer);

  tree_iterator_base lower_bound(void const* key) const;
  tree_iterator_base upper_bound(void const* key) const;
  tree_iterator_base find(void const* key) const;
  uint32_t count(void const* key) const;

  void swap(tree_base& other);
  // Node-for-node copy (same shape and colours) of a non-empty other into this empty tree.
  void copy_from(tree_base const& other, tree_copier_fn copier);
  static tree_node_base* copy_subtree(tree_node_base const* node, tree_node_base* parent,
                                      tree_copier_fn copier);
  void assign(tree_base const& other, tree_copier_fn copier, tree_destroyer_fn destroyer);

  // The descents with the order given as a comparer (see tree_ops), so that typed containers
  // compare inline.
  template <class C, class K>
  tree_node_base* lower_bound_with(C const& c, K const& k) const {
    return tree_ops::lower_bound(header_, c, k);
  }
  template <class C, class K>
  tree_node_base* upper_bound_with(C const& c, K const& k) const {
    return tree_ops::upper_bound(header_, c, k);
  }
  template <class C, class K>
  tree_node_base* find_with(C const& c, K const& k) const {
    return tree_ops::find(header_, c, k);
  }
  template <class C, class K>
  tree_insert_pos unique_pos_with(C const& c, K const& k) const {
    return tree_ops::unique_pos(header_, c, k);
  }
  template <class C, class K>
  tree_insert_pos equal_pos_with(C const& c, K const& k) const {
    return tree_ops::equal_pos(header_, c, k);
  }
  template <class C, class K>
  tree_insert_pos unique_hint_pos_with(C const& c, tree_node_base* pos, K const& k) const {
    return tree_ops::unique_hint_pos(header_, count_, c, pos, k);
  }
  template <class C, class K>
  tree_insert_pos equal_hint_pos_with(C const& c, tree_node_base* pos, K const& k) const {
    return tree_ops::equal_hint_pos(header_, count_, c, pos, k);
  }

  // Links a fresh node z at a position found by one of the descents above.
  void link_node(tree_node_base* z, tree_insert_pos const& pos) {
    tree_ops::insert_rebalance(pos.left, z, pos.parent, header_);
    ++count_;
  }

  // Unlinks a node without destroying it; the caller owns it afterwards.
  void unlink_node(tree_node_base* node) {
    tree_ops::erase_rebalance(node, header_);
    --count_;
  }

 private:
  // The order of the void-pointer interface, as a comparer for the descents.
  struct generic_order {
    using key_ref = void const*;
    tree_less_fn less;
    uintptr_t arg;
    size_t offset;
    key_ref key(tree_node_base const* n) const { return reinterpret_cast<char const*>(n) + offset; }
    bool operator()(key_ref a, key_ref b) const { return less(arg, a, b); }
  };
  generic_order order() const { return {less_, arg_, key_offset_}; }
  tree_node_base* make_node(tree_factory_fn factory, void const* key, void const* value);
  void reset_header();

  uint32_t count_ = 0;
  tree_node_base header_;
  tree_less_fn less_;
  size_t key_offset_;
  uintptr_t arg_;
};

// Where the key lies in a node: right behind the three link words, at its own alignment.
template <class K>
constexpr size_t tree_key_offset() {
  return (sizeof(tree_node_base) + alignof(K) - 1) / alignof(K) * alignof(K);
}

// The default key order of the typed containers: the key type's own less-than (string orders by
// its signed-byte compare, numbers by their built-in order, records by their operator<).
template <class K>
struct tree_order {
  bool operator()(K const& a, K const& b) const { return a < b; }
};

// Whether `Order` over K also orders two keys in one comparison, tree_order3: numbers and
// pointers by their built-in order, string by its signed-byte compare (its operator< is
// compare() < 0). Lookups in trees of unique keys then stop at the node holding the key.
template <class Order, class K>
inline constexpr bool tree_has_order3 = false;
template <class K>
inline constexpr bool tree_has_order3<tree_order<K>, K> = std::is_scalar_v<K> || std::is_same_v<K, string>;

template <class K>
int tree_order3(K const& a, K const& b) {
  if constexpr (std::is_scalar_v<K>)
    return a < b ? -1 : b < a ? 1 : 0;
  else
    return a.compare(b);
}

// Node storage of the typed containers: the allocation layer's node blocks, without its size
// header (nothing reads a node's block size back, and the header would make a small node half as
// large again); the free is handed the same size. Running out of memory is the fatal stop, as for
// the other containers.
void* tree_allocate_node(size_t bytes);
void tree_free_node(void* node, size_t bytes);
