// The untyped ring operations of list_base and intrusive_list.
#include "runtime/List.h"

// Links and unlinks nodes in circular lists, where a sentinel stands for both ends and spares the
// operations any null checks. The list_base functions only relink, and leave creating and
// destroying value nodes to the caller. The intrusive ones also self-link the nodes they release,
// so unlinking twice is harmless.
list_base::list_base() {
  head_ = static_cast<list_node*>(rt_alloc(sizeof(list_node)));
  if (!head_)
    fatalStop(fatal_text::listSentinel);
  head_->next = head_->prev = head_;
}

list_base::~list_base() {
  rt_free(head_);
}

void list_base::link_before(list_node* position, list_node* node) {
  node->next = position;
  node->prev = position->prev;
  position->prev->next = node;
  position->prev = node;
}

void list_base::unlink(list_node* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

void list_base::unlink_range(list_node* first, list_node* last) {
  list_node* before = first->prev;
  before->next = last;
  last->prev = before;
}

void list_base::splice(list_node* position, list_node* first, list_node* last) {
  if (position == last || first == last)
    return;
  // The neighbours are saved before any link changes. position must lie outside [first, last). In
  // A B C D, moving [C, sentinel) before A gives C D A B.
  list_node* lastMoved = last->prev;
  list_node* before = first->prev;
  list_node* positionPrev = position->prev;
  lastMoved->next = position;
  position->prev = lastMoved;
  before->next = last;
  last->prev = before;
  positionPrev->next = first;
  first->prev = positionPrev;
}

void list_base::reverse() {
  list_node* n = head_;
  do {
    std::swap(n->next, n->prev);
    n = n->prev;  // the old next
  } while (n != head_);
}

unsigned list_base::size() const {
  unsigned count = 0;
  for (list_node* n = head_->next; n != head_; n = n->next)
    ++count;
  return count;
}

list_node* list_base::nth(unsigned& n) const {
  list_node* p = head_->next;
  // With 3 nodes and n = 5, the walk reaches the sentinel after 3 steps and leaves n at 2.
  while (n > 0 && p != head_) {
    p = p->next;
    --n;
  }
  return p;
}

intrusive_node::~intrusive_node() {
  intrusive_list::unlink(this);
}

intrusive_list::~intrusive_list() {
  clear();
  unlink(&head_);
}

void intrusive_list::clear() {
  list_node* n = head_.next;
  while (n != &head_) {
    list_node* next = n->next;
    // Self-linking lets a node be destroyed later without writing to old neighbours or to this
    // list, which may be gone.
    n->next = n->prev = n;
    n = next;
  }
  head_.next = head_.prev = &head_;
}

void intrusive_list::unlink(list_node* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->next = node->prev = node;
}

void intrusive_list::push_back(list_node* node) {
  // Unlinking the sentinel would cut the list off from its own nodes.
  if (node == &head_)
    return;
  unlink(node);
  list_base::link_before(&head_, node);
}

unsigned intrusive_list::size() const {
  unsigned count = 0;
  for (list_node const* n = head_.next; n != &head_; n = n->next)
    ++count;
  return count;
}
