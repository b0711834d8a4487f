// function<Sig>: the program's callable value, two machine words {code, data}. Timers, filters,
// thread bodies, reply and change callbacks and the callback lists all store one. The common
// kinds (plain functions, members bound to an object, one-word functors) never touch the heap.
//
//   kind             code word                      data word
//   empty            0                              0
//   plain function   the function                   the same function
//   bound member     the resolved member function   the object, adjusted to the declaring class
//   heap copy        the invoker (positive)         a block holding the functor's bytes, | 1
//   inline functor   minus the invoker (negative)   the functor itself
//   polymorphic      0                              a heap functor object (function_functor)
//
// The encoding relies on code addresses being positive as signed words and objects and blocks
// lying at even addresses.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

template <class Sig>
class function;

// The heap functor of a signature, for functors that own values with their own copy and
// destructor. Its virtual operations, in order: call, clone, destructor.
template <class R, class... Args>
class function_functor {
 public:
  virtual R call(Args... args) = 0;
  // A new heap copy of this functor.
  virtual function_functor* clone() const = 0;
  virtual ~function_functor() {}

  static void* operator new(size_t bytes) {
    void* p = rt_alloc(bytes);
    if (!p)
      fatalStop(fatal_text::functionClone);
    return p;
  }
  static void operator delete(void* p) { rt_free(p); }
};

namespace function_detail {

// How a functor type is stored.
template <class F>
inline constexpr bool plain_bytes = std::is_trivially_copyable_v<F>&& std::is_trivially_destructible_v<F>;
template <class F>
inline constexpr bool fits_inline = plain_bytes<F> && sizeof(F) <= sizeof(void*) &&
                                    alignof(F) <= alignof(void*);
template <class F>
inline constexpr bool fits_heap_copy = plain_bytes<F> && !fits_inline<F> && alignof(F) <= 16;

template <class F, class R, class... Args>
class functor_object final : public function_functor<R, Args...> {
 public:
  explicit functor_object(F const& f) : f_(f) {}
  explicit functor_object(F&& f) : f_(std::move(f)) {}
  R call(Args... args) override { return f_(std::forward<Args>(args)...); }
  function_functor<R, Args...>* clone() const override { return new functor_object(f_); }

 private:
  F f_;
};

// A pointer to member function as the C++ ABI of the platform lays it out: a virtual member is
// 1 + its byte offset in the vtable, any other the function's address; adj is the this
// adjustment from the class named in the pointer's type to the class that declares the member.
struct member_words {
  uintptr_t ptr;
  ptrdiff_t adj;
};

// The resolved function and the adjusted object of (object, member); a virtual member resolves to
// the override of the object's dynamic class now, not at call time.
template <class C, class M>
void resolve_member(void* object, M member, uintptr_t& code, uintptr_t& data) {
  static_assert(sizeof(M) == sizeof(member_words), "pointers to members are two words on this platform");
  member_words w;
  std::memcpy(&w, &member, sizeof w);
  char* adjusted = static_cast<char*>(object) + w.adj;
  if (std::is_polymorphic_v<C> && (w.ptr & 1)) {
    char const* vtable = *reinterpret_cast<char const* const*>(adjusted);
    std::memcpy(&code, vtable + (w.ptr - 1), sizeof code);
  } else {
    code = w.ptr;
  }
  data = reinterpret_cast<uintptr_t>(adjusted);
  // Bit 0 of the data word marks heap copies, and a code word of 0 a polymorphic functor: a null
  // member would make a value whose copy, call and clear take the object for a functor object.
  if ((data & 1) || code == 0)
    std::abort();
}

}  // namespace function_detail

template <class R, class... Args>
class function<R(Args...)> {
 public:
  using functor = function_functor<R, Args...>;

  function() = default;
  // A null function pointer gives an empty value.
  function(R (*fn)(Args...)) {
    code_ = reinterpret_cast<intptr_t>(fn);
    data_ = uintptr_t(code_);
  }
  // A member bound to an object. The object must outlive every call; nothing counts it.
  template <class T, class C>
  requires std::is_convertible_v<T*, C*> function(T* object, R (C::*member)(Args...)) {
    bind<C>(static_cast<C*>(object), member);
  }
  template <class T, class C>
  requires std::is_convertible_v<T const*, C const*> function(T const* object,
                                                              R (C::*member)(Args...) const) {
    bind<C>(const_cast<C*>(static_cast<C const*>(object)), member);
  }
  // A functor: inline, heap copy or polymorphic, by its type.
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, function> && !std::is_pointer_v<std::remove_cvref_t<F>> &&
           !std::is_function_v<std::remove_cvref_t<F>> &&
           std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>) function(F&& f) {
    using D = std::remove_cvref_t<F>;
    if constexpr (function_detail::fits_inline<D>) {
      ::new (static_cast<void*>(&data_)) D(std::forward<F>(f));
      code_ = -reinterpret_cast<intptr_t>(&invoke_stored<D>);
    } else if constexpr (function_detail::fits_heap_copy<D>) {
      void* block = rt_alloc(sizeof(D));
      if (!block)
        fatalStop(fatal_text::functionHeapCopy);
      ::new (block) D(std::forward<F>(f));
      code_ = reinterpret_cast<intptr_t>(&invoke_stored<D>);
      data_ = reinterpret_cast<uintptr_t>(block) | 1;
    } else {
      data_ = reinterpret_cast<uintptr_t>(
          static_cast<functor*>(new function_detail::functor_object<D, R, Args...>(std::forward<F>(f))));
    }
  }
  // Takes over a heap functor made by the caller (not null).
  explicit function(functor* object) { data_ = reinterpret_cast<uintptr_t>(object); }

  function(function const& other) { copy_from(other); }
  function(function&& other) noexcept : code_(other.code_), data_(other.data_) {
    other.code_ = 0;
    other.data_ = 0;
  }
  ~function() { clear(); }

  function& operator=(function const& other) {
    if (&other != this) {
      clear();
      copy_from(other);
    }
    return *this;
  }
  function& operator=(function&& other) noexcept {
    if (&other != this) {
      clear();
      code_ = other.code_;
      data_ = other.data_;
      other.code_ = 0;
      other.data_ = 0;
    }
    return *this;
  }

  void clear() {
    if (code_ > 0) {
      if (data_ != uintptr_t(code_) && (data_ & 1))
        rt_free(reinterpret_cast<void*>(data_ & ~uintptr_t(1)));
    } else if (code_ == 0 && data_ != 0) {
      delete reinterpret_cast<functor*>(data_);
    }
    code_ = 0;
    data_ = 0;
  }

  explicit operator bool() const { return code_ != 0 || data_ != 0; }

  // Calling an empty value is a broken invariant: it is the fatal stop, not a jump to 0.
  // The kinds callbacks are made of come first: a bound member (or heap copy, called the same
  // way), then an inline functor.
  R operator()(Args... args) const {
    if (code_ > 0 && uintptr_t(code_) != data_) [[likely]] {
      auto target = reinterpret_cast<R (*)(void*, Args...)>(code_);
      return target(reinterpret_cast<void*>(data_ & ~uintptr_t(1)), std::forward<Args>(args)...);
    }
    if (code_ < 0) {
      auto invoker = reinterpret_cast<R (*)(void*, Args...)>(-code_);
      return invoker(const_cast<uintptr_t*>(&data_), std::forward<Args>(args)...);
    }
    if (uintptr_t(code_) == data_) {
      if (code_ == 0)
        fatalStop(fatal_text::functionEmptyCall);
      return reinterpret_cast<R (*)(Args...)>(code_)(std::forward<Args>(args)...);
    }
    return reinterpret_cast<functor*>(data_)->call(std::forward<Args>(args)...);
  }

  // The two words, for tests and for code that must tell values apart cheaply.
  intptr_t code_word() const { return code_; }
  uintptr_t data_word() const { return data_; }

 private:
  template <class C, class M>
  void bind(void* object, M member) {
    uintptr_t code, data;
    function_detail::resolve_member<C>(object, member, code, data);
    code_ = intptr_t(code);
    data_ = data;
  }

  void copy_from(function const& other) {
    code_ = other.code_;
    data_ = other.data_;
    if (code_ > 0 && data_ != uintptr_t(code_) && (data_ & 1)) {
      void const* source = reinterpret_cast<void const*>(data_ & ~uintptr_t(1));
      size_t size = sizeOfAllocatedMem(source);
      void* block = rt_alloc(size);
      if (!block)
        fatalStop(fatal_text::functionHeapCopy);
      std::memcpy(block, source, size);
      data_ = reinterpret_cast<uintptr_t>(block) | 1;
    } else if (code_ == 0 && data_ != 0) {
      data_ = reinterpret_cast<uintptr_t>(reinterpret_cast<functor*>(data_)->clone());
    }
  }

  // The invoker of a functor stored inline (at the data word) or in a heap block.
  template <class D>
  static R invoke_stored(void* storage, Args... args) {
    return (*std::launder(static_cast<D*>(storage)))(std::forward<Args>(args)...);
  }

  intptr_t code_ = 0;
  uintptr_t data_ = 0;
};

// A member bound to an object, with the signature taken from the member.
template <class T, class C, class R, class... Args>
function<R(Args...)> bind_member(T* object, R (C::*member)(Args...)) {
  return function<R(Args...)>(object, member);
}
template <class T, class C, class R, class... Args>
function<R(Args...)> bind_member(T const* object, R (C::*member)(Args...) const) {
  return function<R(Args...)>(object, member);
}
