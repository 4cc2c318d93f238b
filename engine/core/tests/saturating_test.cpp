/*
 * Checks that integer arithmetic sticks at the int limits, using a table of pairs with their
 * expected sum and product.
 */
#include "engine/core/saturating.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Saturating, CountersStopAtTheLimitsInsteadOfWrapping) {
  struct Case {
    int a, b, sum, product;
  };
  // Negating INT_MIN gives 2147483648, one more than an int holds, so that product is INT_MAX,
  // while the sum of the same pair stays at INT_MIN.
  const Case cases[] = {
      {2, 3, 5, 6},
      {-4, 3, -1, -12},
      {INT_MAX, 1, INT_MAX, INT_MAX},
      {INT_MAX - 5, 5, INT_MAX, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, -1, INT_MIN, INT_MAX},
      {INT_MIN, 1, INT_MIN + 1, INT_MIN},
      {INT_MIN, INT_MIN, INT_MIN, INT_MAX},
      {INT_MAX, INT_MIN, -1, INT_MIN},
      {-2, INT_MAX, INT_MAX - 2, INT_MIN},
      {0, INT_MIN, INT_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(engine::saturatingMultiply(c.a, c.b), c.product) << c.a << " * " << c.b;
  }

  // The increment changes its argument and returns the new value.
  std::int32_t count = INT_MAX - 1;
  EXPECT_EQ(engine::saturatingIncrement(count), INT_MAX);
  EXPECT_EQ(engine::saturatingIncrement(count), INT_MAX);
  EXPECT_EQ(count, INT_MAX);
  count = -1;
  EXPECT_EQ(engine::saturatingIncrement(count), 0);
  static_assert(engine::saturatingAdd(INT_MAX, 1) == INT_MAX);
}
