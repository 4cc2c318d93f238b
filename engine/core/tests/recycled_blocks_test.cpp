#include "engine/core/recycled_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace engine;

namespace {

struct Block {
  void* memory;
  std::size_t size;
  unsigned char fill;
};

void expectFilled(const Block& b) {
  const auto* bytes = static_cast<const unsigned char*>(b.memory);
  for (std::size_t i = 0; i < b.size; ++i) {
    if (bytes[i] != b.fill) {
      ADD_FAILURE() << "byte " << i << " of a block of " << b.size << " was overwritten";
      return;
    }
  }
}

// Blocks of neighbouring, equal and large sizes, freed and taken again in
// turns: none may overlap another live one, be shorter than asked for or be
// misaligned (under AddressSanitizer the C library's blocks are checked).
TEST(RecycledBlocks, LiveBlocksNeverOverlapAcrossReuse) {
  const std::size_t sizes[] = {0, 1, 8, 15, 16, 17, 100, 320, 1168, 2047, 2048, 2049, 9000};
  std::vector<Block> live;
  unsigned char fill = 1;
  auto takeAll = [&] {
    for (std::size_t size : sizes) {
      for (int copy = 0; copy < 3; ++copy) {
        void* memory = recycled::take(size);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignof(std::max_align_t), 0u);
        std::memset(memory, fill, size);
        live.push_back({memory, size, fill++});
      }
    }
  };
  takeAll();
  // Every other block goes back, then as many are taken again.
  std::vector<Block> kept;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (i % 2) {
      recycled::give(live[i].memory, live[i].size);
    } else {
      kept.push_back(live[i]);
    }
  }
  live = kept;
  takeAll();
  for (const Block& b : live) expectFilled(b);
  for (const Block& b : live) recycled::give(b.memory, b.size);
}

}  // namespace
