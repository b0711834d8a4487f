// ref_ptr<T>: holds one reference to an IBase-derived object (or null). A new pointee is counted
// before the old one is released, so self-assignment and assigning an object that only the old
// pointee keeps alive are safe.
#pragma once

#include <type_traits>
#include <utility>

#include "base/IBase.h"

template <class T>
class ref_ptr {
 public:
  ref_ptr() = default;
  ref_ptr(std::nullptr_t) {}
  ref_ptr(T* p) : p_(p) {
    if (p_)
      p_->addRef();
  }
  ref_ptr(ref_ptr const& other) : ref_ptr(other.p_) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ref_ptr(ref_ptr<U> const& other) : ref_ptr(other.get()) {}
  ref_ptr(ref_ptr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~ref_ptr() {
    if (p_)
      p_->release();
  }

  ref_ptr& operator=(T* p) {
    if (p)
      p->addRef();
    T* old = p_;
    p_ = p;
    if (old)
      old->release();
    return *this;
  }
  ref_ptr& operator=(ref_ptr const& other) { return *this = other.p_; }
  ref_ptr& operator=(ref_ptr&& other) noexcept {
    if (&other != this) {
      T* old = p_;
      p_ = other.p_;
      other.p_ = nullptr;
      if (old)
        old->release();
    }
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  operator T*() const { return p_; }

 private:
  T* p_ = nullptr;
};
