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

// Sizes in steps of the alignment, up to the largest kept (a wall segment's
// list of its seventy parts takes over 1 KiB); larger blocks go to the C
// library.
constexpr std::size_t kStep = alignof(std::max_align_t);
constexpr std::size_t kLargestKept = 2048;
constexpr std::size_t kSlabBytes = 8 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

// Never destroyed: objects held by statics may be freed after the end of
// main, and the lists must still take them.
std::array<FreeBlock*, kLargestKept / kStep + 1>& freeLists() {
  static auto* lists = new std::array<FreeBlock*, kLargestKept / kStep + 1>{};
  return *lists;
}

// Zero bytes are taken as one: every list holds blocks of some size.
std::size_t listOf(std::size_t size) { return size == 0 ? 1 : (size + kStep - 1) / kStep; }

}  // namespace

void* take(std::size_t size) {
  if (!kRecycle || size > kLargestKept) return ::operator new(size);
  const std::size_t index = listOf(size);
  FreeBlock*& head = freeLists()[index];
  if (!head) {
    // Blocks come a slab at a time: a first build makes them by the
    // thousand. Slabs are never freed, as blocks never leave the lists.
    const std::size_t blockBytes = index * kStep;
    const std::size_t count = kSlabBytes / blockBytes;
    const std::size_t slabBytes = count * blockBytes;
    auto* slab = static_cast<unsigned char*>(::operator new(slabBytes));
    for (std::size_t i = count; i-- > 0;) head = ::new (slab + i * blockBytes) FreeBlock{head};
  }
  FreeBlock* block = head;
  head = block->next;
  return block;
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
