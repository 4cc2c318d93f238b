#pragma once
// The live instance of a class, kept in a static field of it: claimed when the
// engine creates an object of the class (onCreated), released when that object
// is destroyed (onDestroy) unless a later one has claimed the field since. It
// reads like the pointer it holds, nullptr while there is none.
//
//   inline static engine::LiveInstance<Manager> instante;
//   void onCreated() override { instante.claim(*this); }
//   void onDestroy() override { instante.release(*this); }
#include <string_view>

#include "engine/core/errors.h"

namespace engine {

template <class T>
class LiveInstance {
 public:
  void claim(T& self) { live_ = &self; }
  void release(const T& self) {
    if (live_ == &self) live_ = nullptr;
  }

  T* get() const { return live_; }
  operator T*() const { return live_; }
  T* operator->() const { return live_; }

 private:
  T* live_ = nullptr;
};

// The live instance, or MissingReference naming `what`.
template <class T>
T& require(const LiveInstance<T>& instance, std::string_view what) {
  return require(instance.get(), what);
}

}  // namespace engine
