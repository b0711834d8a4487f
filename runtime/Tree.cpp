// The red-black algorithms and the untyped tree_base operations. Every word written here keeps
// the colour and the embedder's bit 1 of the node it belongs to.
#include "runtime/Tree.h"

#include <cstdlib>
#include <initializer_list>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

// The C library's assertion stop, called directly so that it stays in release builds too.
extern "C" [[noreturn]] void __assert_fail(char const* assertion, char const* file, unsigned line,
                                           char const* function) noexcept;

namespace tree_ops {
namespace {

// The root lives in the header's parent word, beside the header's own colour.
tree_node_base* root_of(tree_node_base& header) {
  return header.parent();
}

// Puts y where x was under x's parent (or as the root).
void replace_child(tree_node_base* x, tree_node_base* y, tree_node_base& header) {
  tree_node_base* p = x->parent();
  if (p == &header)
    header.set_parent(y);
  else if (p->left == x)
    p->left = y;
  else
    p->right = y;
}

// The child on one side of n: left when `left` is true.
tree_node_base*& child(tree_node_base* n, bool left) {
  return left ? n->left : n->right;
}

// Turns x down to one side: for `left`, x's right child takes x's place and x becomes its left
// child. The insertion and erase repairs are written once for a parent's left side and mirrored
// through this and `child`.
void rotate(tree_node_base* x, bool left, tree_node_base& header) {
  tree_node_base* y = child(x, !left);
  child(x, !left) = child(y, left);
  if (child(y, left))
    child(y, left)->set_parent(x);
  y->set_parent(x->parent());
  replace_child(x, y, header);
  child(y, left) = x;
  x->set_parent(y);
}

bool is_black(tree_node_base const* x) {
  return !x || !x->is_red();
}

}  // namespace

void insert_rebalance(bool left, tree_node_base* z, tree_node_base* y, tree_node_base& header) {
  z->left = nullptr;
  z->right = nullptr;
  z->set_parent(y);
  z->set_red();
  if (left) {
    y->left = z;  // for the header this sets the leftmost
    if (y == &header) {
      header.set_parent(z);
      header.right = z;
    } else if (y == header.left) {
      header.left = z;
    }
  } else {
    y->right = z;
    if (y == header.right)
      header.right = z;
  }

  while (z != root_of(header) && z->parent()->is_red()) {
    tree_node_base* p = z->parent();
    tree_node_base* g = p->parent();
    bool pLeft = p == g->left;
    tree_node_base* uncle = child(g, !pLeft);
    if (uncle && uncle->is_red()) {
      p->set_black();
      uncle->set_black();
      g->set_red();
      z = g;
    } else {
      if (z == child(p, !pLeft)) {
        z = p;
        rotate(z, pLeft, header);
        p = z->parent();
      }
      p->set_black();
      g->set_red();
      rotate(g, !pLeft, header);
    }
  }
  root_of(header)->set_black();
}

void erase_rebalance(tree_node_base* z, tree_node_base& header) {
  tree_node_base* y = z;  // the node that leaves its place in the tree
  tree_node_base* x;      // the node that takes y's place (may be null)
  tree_node_base* xParent;

  // The lines the unlink and the repair will read, asked for at once: in a large tree they are
  // rarely cached, and each would otherwise be waited for only after the one before it (the
  // successor's descent, then z's other child, then the sibling whose colours decide the repair).
  __builtin_prefetch(z->left, 1);
  __builtin_prefetch(z->right, 1);
  if (!z->left || !z->right) {
    tree_node_base* p = z->parent();
    if (p != &header)
      __builtin_prefetch(p->left == z ? p->right : p->left, 1);
  }
  if (!y->left) {
    x = y->right;
  } else if (!y->right) {
    x = y->left;
  } else {
    y = minimum(y->right);
    x = y->right;
    if (y != z->right)
      __builtin_prefetch(y->parent()->right, 1);  // the sibling of x
  }

  bool removedRed;
  if (y != z) {
    // z has two children: its successor y takes z's place, links and colour, so that no key moves.
    z->left->set_parent(y);
    y->left = z->left;
    if (y != z->right) {
      xParent = y->parent();
      if (x)
        x->set_parent(xParent);
      xParent->left = x;
      y->right = z->right;
      z->right->set_parent(y);
    } else {
      xParent = y;
    }
    replace_child(z, y, header);
    removedRed = y->is_red();
    // z's parent and colour, y's own bit 1.
    y->parent_word = (z->parent_word & ~uintptr_t(2)) | (y->parent_word & 2);
  } else {
    xParent = z->parent();
    if (x)
      x->set_parent(xParent);
    replace_child(z, x, header);
    if (header.left == z)
      header.left = z->right ? minimum(x) : xParent;
    if (header.right == z)
      header.right = z->left ? maximum(x) : xParent;
    removedRed = z->is_red();
  }

  if (removedRed)
    return;
  while (x != root_of(header) && is_black(x)) {
    bool xLeft = x == xParent->left;
    tree_node_base* w = child(xParent, !xLeft);  // x's sibling
    if (w->is_red()) {
      w->set_black();
      xParent->set_red();
      rotate(xParent, xLeft, header);
      w = child(xParent, !xLeft);
    }
    if (is_black(w->left) && is_black(w->right)) {
      w->set_red();
      x = xParent;
      xParent = xParent->parent();
    } else {
      if (is_black(child(w, !xLeft))) {
        // The two turns move both children of w's near child, and a move rewrites the moved
        // node's parent word: asked for together, the second is not waited for after the first.
        tree_node_base* near = child(w, xLeft);
        __builtin_prefetch(near->left, 1);
        __builtin_prefetch(near->right, 1);
        near->set_black();
        w->set_red();
        rotate(w, !xLeft, header);
        w = child(xParent, !xLeft);
      }
      w->set_colour_of(xParent);
      xParent->set_black();
      if (child(w, !xLeft))
        child(w, !xLeft)->set_black();
      rotate(xParent, xLeft, header);
      break;
    }
  }
  if (x)
    x->set_black();
}

}  // namespace tree_ops

tree_base::tree_base(tree_less_fn less, size_t key_offset, uintptr_t arg)
    : less_(less), key_offset_(key_offset), arg_(arg) {
  header_.parent_word = 0;
  reset_header();
}

void tree_base::reset_header() {
  header_.set_parent(nullptr);
  header_.set_red();
  header_.left = &header_;
  header_.right = &header_;
  count_ = 0;
}

tree_node_base* tree_base::make_node(tree_factory_fn factory, void const* key, void const* value) {
  return factory(key, value);
}

tree_iterator_base tree_base::insert_node(tree_node_base* x, tree_node_base* y, tree_node_base* z) {
  if (!(y && z))
    __assert_fail("y && z", "tree", 156, __PRETTY_FUNCTION__);
  bool left = y == &header_ || x || less_(arg_, key_of(z), key_of(y));
  link_node(z, {nullptr, y, left});
  return {z};
}

tree_insert_result tree_base::insert_unique(void const* key, tree_factory_fn factory, void const* value) {
  tree_insert_pos pos = unique_pos_with(order(), key);
  if (pos.existing)
    return {pos.existing, false};
  tree_node_base* z = make_node(factory, key, value);
  link_node(z, pos);
  return {z, true};
}

tree_iterator_base tree_base::insert_unique_hint(tree_iterator_base position, void const* key,
                                                 tree_factory_fn factory, void const* value) {
  tree_insert_pos pos = unique_hint_pos_with(order(), position.node, key);
  if (pos.existing)
    return {pos.existing};
  tree_node_base* z = make_node(factory, key, value);
  link_node(z, pos);
  return {z};
}

tree_iterator_base tree_base::insert_equal(void const* key, tree_factory_fn factory, void const* value) {
  tree_insert_pos pos = equal_pos_with(order(), key);
  tree_node_base* z = make_node(factory, key, value);
  link_node(z, pos);
  return {z};
}

tree_iterator_base tree_base::insert_equal_hint(tree_iterator_base position, void const* key,
                                                tree_factory_fn factory, void const* value) {
  tree_insert_pos pos = equal_hint_pos_with(order(), position.node, key);
  tree_node_base* z = make_node(factory, key, value);
  link_node(z, pos);
  return {z};
}

void tree_base::erase_node(tree_node_base* node, tree_destroyer_fn destroyer) {
  unlink_node(node);
  destroyer(node);
}

bool tree_base::erase_key(void const* key, tree_destroyer_fn destroyer) {
  tree_node_base* node = find_with(order(), key);
  if (node == &header_)
    return false;
  erase_node(node, destroyer);
  return true;
}

void tree_base::erase_range(tree_iterator_base first, tree_iterator_base last, tree_destroyer_fn destroyer) {
  if (first == begin() && last == end()) {
    clear(destroyer);
    return;
  }
  while (first != last) {
    tree_node_base* node = first.node;
    first.increment();
    erase_node(node, destroyer);
  }
}

void tree_base::clear(tree_destroyer_fn destroyer) {
  if (count_ == 0)
    return;
  destroy_subtree(root(), destroyer);
  reset_header();
}

void tree_base::destroy_subtree(tree_node_base* node, tree_destroyer_fn destroyer) {
  // Recursion only to the right; the left spine is walked, so the depth stays at the tree height.
  while (node) {
    destroy_subtree(node->right, destroyer);
    tree_node_base* left = node->left;
    destroyer(node);
    node = left;
  }
}

tree_iterator_base tree_base::lower_bound(void const* key) const {
  return {lower_bound_with(order(), key)};
}

tree_iterator_base tree_base::upper_bound(void const* key) const {
  return {upper_bound_with(order(), key)};
}

tree_iterator_base tree_base::find(void const* key) const {
  return {find_with(order(), key)};
}

uint32_t tree_base::count(void const* key) const {
  tree_iterator_base it = lower_bound(key);
  tree_iterator_base last = upper_bound(key);
  uint32_t n = 0;
  for (; it != last; it.increment())
    ++n;
  return n;
}

void tree_base::swap(tree_base& other) {
  auto exchange = [](auto& a, auto& b) {
    auto t = a;
    a = b;
    b = t;
  };
  exchange(count_, other.count_);
  exchange(header_.parent_word, other.header_.parent_word);
  exchange(header_.left, other.header_.left);
  exchange(header_.right, other.header_.right);
  exchange(less_, other.less_);
  exchange(key_offset_, other.key_offset_);
  exchange(arg_, other.arg_);
  for (tree_base* t : {this, &other}) {
    if (tree_node_base* r = t->root()) {
      r->set_parent(&t->header_);
    } else {
      t->header_.left = &t->header_;
      t->header_.right = &t->header_;
    }
  }
}

tree_node_base* tree_base::copy_subtree(tree_node_base const* node, tree_node_base* parent,
                                        tree_copier_fn copier) {
  // Recursion only to the right, as in destroy_subtree.
  tree_node_base* top = copier(node);
  top->set_parent(parent);
  top->left = nullptr;
  top->right = node->right ? copy_subtree(node->right, top, copier) : nullptr;
  tree_node_base* p = top;
  for (tree_node_base const* x = node->left; x; x = x->left) {
    tree_node_base* y = copier(x);
    p->left = y;
    y->set_parent(p);
    y->left = nullptr;
    y->right = x->right ? copy_subtree(x->right, y, copier) : nullptr;
    p = y;
  }
  return top;
}

void tree_base::copy_from(tree_base const& other, tree_copier_fn copier) {
  tree_node_base* r = copy_subtree(other.root(), &header_, copier);
  header_.set_parent(r);
  header_.left = tree_ops::minimum(r);
  header_.right = tree_ops::maximum(r);
  count_ = other.count_;
}

void tree_base::assign(tree_base const& other, tree_copier_fn copier, tree_destroyer_fn destroyer) {
  if (&other == this)
    return;
  clear(destroyer);
  if (!other.empty())
    copy_from(other, copier);
}

void* tree_allocate_node(size_t bytes) {
  void* node = rt_alloc_node(bytes);
  if (!node)
    fatalStop(fatal_text::treeNode);
  return node;
}

void tree_free_node(void* node, size_t bytes) {
  rt_free_node(node, bytes);
}
