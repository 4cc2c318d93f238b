#include "engine/core/recycled_blocks.h"

#include <array>

namespace engine::recycled {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
#else
constexpr bool kRecycle = true;
#endif

// Sizes in steps of the alignment, up to the largest kept; larger blocks go
// to the C library.
constexpr std::size_t kStep = alignof(std::max_align_t);
constexpr std::size_t kLargestKept = 1024;

struct FreeBlock {
  FreeBlock* next;
};

// Never destroyed: objects held by statics may be freed after the end of
// main, and the lists must still take them.
std::array<FreeBlock*, kLargestKept / kStep + 1>& freeLists() {
  static auto* lists = new std::array<FreeBlock*, kLargestKept / kStep + 1>{};
  return *lists;
}

std::size_t listOf(std::size_t size) { return (size + kStep - 1) / kStep; }

}  // namespace

void* take(std::size_t size) {
  if (!kRecycle || size > kLargestKept) return ::operator new(size);
  const std::size_t list = listOf(size);
  FreeBlock*& head = freeLists()[list];
  if (FreeBlock* block = head) {
    head = block->next;
    return block;
  }
  return ::operator new(list* kStep);
}

void give(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (!kRecycle || size > kLargestKept) {
    ::operator delete(block);
    return;
  }
  FreeBlock*& head = freeLists()[listOf(size)];
  head = ::new (block) FreeBlock{head};
}

}  // namespace engine::recycled
