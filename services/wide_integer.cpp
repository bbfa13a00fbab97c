#include "services/wide_integer.h"

namespace zambrik {
namespace {

// The whole square root of a 32-bit x of at least 2^30, digit by digit.
std::uint64_t SmallSquareRoot(std::uint64_t x) {
  std::uint64_t root = 0;
  for (std::uint64_t bit = 1ULL << 30; bit != 0; bit >>= 2) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root;
}

}  // namespace

// An estimate from above, then Newton's steps from above, each of which
// stays at or above the whole root until it can lower it no more:
//
// 1. The 16-bit root r of the top 32 bits: the root of high lies below
//    (r + 1) * 2^16.
// 2. Two of Newton's steps in 64-bit words bring it to within a unit of the
//    root of high (a relative error of 2^-15, then 2^-31, then 2^-63); one
//    more than that, times 2^32, lies above the root of the whole number.
// 3. Newton's steps on the whole number until the root's square is no more
//    than the number: mostly one.
std::uint64_t WholeSquareRoot(std::uint64_t high, std::uint64_t low,
                              std::uint64_t& remainder_high,
                              std::uint64_t& remainder_low) {
  std::uint64_t half_root = (SmallSquareRoot(high >> 32) + 1) << 16;
  for (int step = 0; step < 2; ++step) {
    half_root = (half_root + high / half_root) >> 1;
  }
  std::uint64_t root = ~0ULL;
  if (half_root + 1 < (1ULL << 32)) root = (half_root + 1) << 32;
  // From above, the root is the whole root once its square is no more than
  // the number.
  std::uint64_t square_high = 0, square_low = 0;
  for (;;) {
    MultiplyWhole(root, root, square_high, square_low);
    if (square_high < high || (square_high == high && square_low <= low)) {
      break;
    }
    std::uint64_t unused = 0;
    const std::uint64_t q = DivideWide(high, low, root, unused);
    root = (root >> 1) + (q >> 1) + (root & q & 1);
  }
  remainder_low = low - square_low;
  remainder_high = high - square_high - (low < square_low ? 1 : 0);
  return root;
}

}  // namespace zambrik
