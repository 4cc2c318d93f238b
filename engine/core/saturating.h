#pragma once
// Arithmetic for the game's 32-bit counters (diamonds, keys, levels): at the
// limits of a 32-bit signed integer they stop instead of wrapping. A wrap is
// undefined behaviour, and a count that wrapped to a large negative number
// and was stored would spoil every later start.
#include <cstdint>
#include <limits>

namespace engine {

constexpr std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
}

constexpr std::int32_t saturatingMultiply(std::int32_t a, std::int32_t b) {
  std::int32_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) == (b < 0) ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
}

// Adds one to the counter, unless it already holds the largest value; returns
// the new value.
constexpr std::int32_t saturatingIncrement(std::int32_t& counter) { return counter = saturatingAdd(counter, 1); }

}  // namespace engine
