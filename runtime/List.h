// The two circular doubly linked lists of the system, both closed through a sentinel node:
// list_base / list<T>, which own their nodes (the sentinel lives on the heap, so swapping two
// lists is two pointer stores), and intrusive_list, which links nodes embedded in other objects
// and never allocates. A node in no intrusive list is self-linked.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

struct list_node {
  list_node* next;
  list_node* prev;
};

// Untyped operations on owned rings; list<T> adds the values.
class list_base {
 public:
  list_base();
  ~list_base();  // frees the sentinel; the nodes must already be gone
  list_base(list_base const&) = delete;
  list_base& operator=(list_base const&) = delete;

  // Links node in front of position (at the back when position is the sentinel).
  static void link_before(list_node* position, list_node* node);
  // Joins node's neighbours; node's own links are left as they were.
  static void unlink(list_node* node);
  // Detaches [first, last) as a chain whose nodes keep their links among themselves.
  static void unlink_range(list_node* first, list_node* last);
  // Moves [first, last), of this or another ring, in front of position.
  static void splice(list_node* position, list_node* first, list_node* last);
  // Exchanges next and prev in every node, the sentinel included.
  void reverse();
  unsigned size() const;  // walks the ring
  // The node n places after the first, stopping at the sentinel; n is left holding the steps
  // that could not be taken.
  list_node* nth(unsigned& n) const;
  void swap(list_base& other) { std::swap(head_, other.head_); }

  list_node* sentinel() const { return head_; }
  bool empty() const { return head_->next == head_; }

 protected:
  list_node* head_;
};

template <class T>
class list : protected list_base {
  struct node : list_node {
    T value;
  };

 public:
  template <bool Const>
  class basic_iterator {
   public:
    using value_type = T;
    using reference = std::conditional_t<Const, T const&, T&>;
    using pointer = std::conditional_t<Const, T const*, T*>;

    basic_iterator() = default;
    explicit basic_iterator(list_node* n) : n_(n) {}
    operator basic_iterator<true>() const { return basic_iterator<true>(n_); }
    reference operator*() const { return static_cast<node*>(n_)->value; }
    pointer operator->() const { return &static_cast<node*>(n_)->value; }
    basic_iterator& operator++() {
      n_ = n_->next;
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator old = *this;
      n_ = n_->next;
      return old;
    }
    basic_iterator& operator--() {
      n_ = n_->prev;
      return *this;
    }
    bool operator==(basic_iterator const& other) const { return n_ == other.n_; }
    bool operator!=(basic_iterator const& other) const { return n_ != other.n_; }
    list_node* node_ptr() const { return n_; }

   private:
    list_node* n_ = nullptr;
  };
  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  list() = default;
  list(list const& other) {
    for (T const& v : other)
      push_back(v);
  }
  list(list&& other) noexcept { swap(other); }
  ~list() { clear(); }
  list& operator=(list const& other) {
    if (this != &other) {
      list copy(other);
      swap(copy);
    }
    return *this;
  }
  list& operator=(list&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }

  iterator begin() { return iterator(head_->next); }
  iterator end() { return iterator(head_); }
  const_iterator begin() const { return const_iterator(head_->next); }
  const_iterator end() const { return const_iterator(head_); }
  bool empty() const { return list_base::empty(); }
  unsigned size() const { return list_base::size(); }
  T& front() { return *begin(); }
  T& back() { return static_cast<node*>(head_->prev)->value; }

  iterator insert(const_iterator position, T const& value) {
    node* n = allocate();
    ::new (static_cast<void*>(&n->value)) T(value);
    link_before(position.node_ptr(), n);
    return iterator(n);
  }
  iterator insert(const_iterator position, T&& value) {
    node* n = allocate();
    ::new (static_cast<void*>(&n->value)) T(std::move(value));
    link_before(position.node_ptr(), n);
    return iterator(n);
  }
  void push_back(T const& value) { insert(end(), value); }
  void push_back(T&& value) { insert(end(), std::move(value)); }
  void push_front(T const& value) { insert(begin(), value); }

  // Unlinks first, then destroys: a value's destructor sees the list without its node.
  iterator erase(const_iterator position) {
    list_node* n = position.node_ptr();
    list_node* next = n->next;
    unlink(n);
    destroy(n);
    return iterator(next);
  }
  // Cuts the whole range out in one relinking, then destroys the detached chain.
  iterator erase(const_iterator first, const_iterator last) {
    list_node* f = first.node_ptr();
    list_node* l = last.node_ptr();
    if (f == l)
      return iterator(l);
    unlink_range(f, l);
    while (f != l) {
      list_node* next = f->next;
      destroy(f);
      f = next;
    }
    return iterator(l);
  }
  void clear() { erase(begin(), end()); }
  void pop_front() { erase(begin()); }
  void pop_back() { erase(const_iterator(head_->prev)); }

  // Moves [first, last) of this or another list in front of position.
  void splice(const_iterator position, const_iterator first, const_iterator last) {
    list_base::splice(position.node_ptr(), first.node_ptr(), last.node_ptr());
  }
  void reverse() { list_base::reverse(); }
  void swap(list& other) { list_base::swap(other); }

 private:
  static node* allocate() {
    auto* n = static_cast<node*>(rt_alloc_node(sizeof(node)));
    if (!n)
      fatalStop(fatal_text::listNode);
    return n;
  }
  static void destroy(list_node* n) {
    static_cast<node*>(n)->value.~T();
    rt_free_node(n, sizeof(node));
  }
};

// A node to embed in an object that is kept in an intrusive_list. It starts self-linked, a copy
// starts self-linked too (list membership is not copied), and it leaves its list when destroyed.
struct intrusive_node : list_node {
  // Linked nodes are pointed at by their neighbours: never moved by a byte copy.
  using pinned_in_memory = void;

  intrusive_node() { next = prev = this; }
  intrusive_node(intrusive_node const&) : intrusive_node() {}
  intrusive_node& operator=(intrusive_node const&) { return *this; }
  ~intrusive_node();
  bool linked() const { return next != this; }
};

// A ring of nodes that live in other objects; the sentinel is embedded. The size is not stored.
class intrusive_list {
 public:
  // Holds pointers into itself: never moved by a byte copy (see bitwise_relocatable).
  using pinned_in_memory = void;
  intrusive_list() { head_.next = head_.prev = &head_; }
  intrusive_list(intrusive_list const&) = delete;
  intrusive_list& operator=(intrusive_list const&) = delete;
  // Releases every node, and takes the list's own sentinel out of any ring it was linked into.
  ~intrusive_list();

  // Detaches every node, leaving each self-linked, and the sentinel self-linked.
  void clear();
  // Joins the node's neighbours and leaves it self-linked; harmless for a lone node.
  static void unlink(list_node* node);
  // Moves the node (out of any list it is in) to the back; nothing for the sentinel itself.
  void push_back(list_node* node);
  static void splice(list_node* position, list_node* first, list_node* last) {
    list_base::splice(position, first, last);
  }
  unsigned size() const;
  bool empty() const { return head_.next == &head_; }

  list_node* sentinel() { return &head_; }
  list_node const* sentinel() const { return &head_; }
  list_node* first() const { return head_.next; }
  list_node* last() const { return head_.prev; }

 private:
  list_node head_;
};
