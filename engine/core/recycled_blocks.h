#pragma once
// Memory for scene objects and components (and the tweens that pedestrians
// start every frame), kept for reuse when they go.
//
// A level's build makes thousands of objects and components right after the
// last level's were freed. The C library's allocator keeps only a handful of
// freed blocks of each size at hand and merges the rest, so nearly every one
// of those allocations took its slow path (a third of a build's
// instructions). Here a freed block waits in a list of its size for the next
// object of that size, so a rebuild reuses the last one's blocks; new blocks
// come in slabs of 8 KiB, so a first build is as quick. The memory held is
// the most ever live at once. (The standard's pool resource, which would do
// this, is missing from the browser build's library.)
//
// Objects and components are made and freed on the main thread only. Under
// AddressSanitizer every block goes to the C library, which can then tell a
// use after free.
#include <cstddef>
#include <new>

namespace engine::recycled {

// A block of at least `size` bytes, aligned for any scalar type.
void* take(std::size_t size);
// Gives back a block that take(size) returned, with the same size.
void give(void* block, std::size_t size) noexcept;

// An allocator over take and give, for std::allocate_shared.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "the blocks are aligned for scalar types only");
    return static_cast<T*>(take(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const {
    return true;
  }
};

}  // namespace engine::recycled
