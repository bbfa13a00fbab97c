// Each operation of our extended type beside the same operation of the x87
// unit (long double, where it is the x87's 80-bit format), over the same
// operands: 1024 pairs of ordinary values from 2^-40 to 2^40 of either
// sign, taken in turn.

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "services/extended.h"

namespace {

using zambrik::Extended;
using zambrik::Rounding;

// Both timing loops wrap their index at this count, so the vectors in Operands must hold at least
// this many entries.
constexpr int kOperands = 1024;

// Parallel arrays: index i names one pair throughout. la and lb hold the values of a and b as long
// double, and da holds a rounded to double, the input for FromDouble.
struct Operands {
  std::vector<Extended> a, b;
  std::vector<long double> la, lb;
  std::vector<double> da;
};

// Built once, on the first call, which the loops make before timing starts. The fixed seed gives
// later runs the same operands, as long as the order of the random() draws is kept.
const Operands& TheOperands() {
  static const Operands operands = [] {
    Operands o;
    std::mt19937_64 random(20261226);
    for (int i = 0; i < kOperands; ++i) {
      for (int k = 0; k < 2; ++k) {
        // The forced top bit puts the significand in [2^63, 2^64), so it is never zero and uses
        // the full 64 bits.
        const std::uint64_t significand = random() | (1ULL << 63);
        // The -63 cancels the weight of the significand's top bit. A draw of 0 gives -103, and
        // 2^63 * 2^-103 = 2^-40; a draw of 80 gives -23, so a value of at least 2^40.
        const int exponent = static_cast<int>(random() % 81) - 40 - 63;
        const bool negative = (random() & 1) != 0;
        unsigned flags = 0;
        Extended x =
            Extended::Scale(Extended::FromUint64(significand), exponent, flags);
        if (negative) x = -x;
        // Made from the same significand and exponent as x, not converted from it, so the operand
        // does not depend on the type under test. With a 64-bit long double this is exact.
        long double lx =
            std::ldexp(static_cast<long double>(significand), exponent);
        if (negative) lx = -lx;
        (k == 0 ? o.a : o.b).push_back(x);
        (k == 0 ? o.la : o.lb).push_back(lx);
      }
      unsigned flags = 0;
      o.da.push_back(o.a.back().ToDouble(flags));
    }
    return o;
  }();
  return operands;
}

template <typename Function>
void OverOurs(benchmark::State& state, Function function) {
  const Operands& o = TheOperands();
  std::size_t i = 0;
  for (auto _ : state) {
    // Cleared for each call, so no flag carries over from the operation before.
    unsigned flags = 0;
    benchmark::DoNotOptimize(function(o.a[i], o.b[i], o.da[i], flags));
    // The flags are a result too: unless they count as used, the compiler could drop the work of
    // computing them.
    benchmark::DoNotOptimize(flags);
    i = (i + 1) % kOperands;
  }
}

// There is no flags argument here, because the x87 unit records exceptions in its own status word.
template <typename Function>
void OverX87(benchmark::State& state, Function function) {
  const Operands& o = TheOperands();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(o.la[i], o.lb[i], o.da[i]));
    i = (i + 1) % kOperands;
  }
}

// The expression is pasted into the lambda, so it must use the parameter names a, b, d and flags.
// Its commas have to stand inside parentheses, or the preprocessor would split it. The void casts
// silence warnings for operands an operation does not use.
#define ZAMBRIK_OURS(name, expression)                                      \
  void BM_##name##Ours(benchmark::State& state) {                           \
    OverOurs(state, [](Extended a, Extended b, double d, unsigned& flags) { \
      (void)a;                                                              \
      (void)b;                                                              \
      (void)d;                                                              \
      (void)flags;                                                          \
      return expression;                                                    \
    });                                                                     \
  }                                                                         \
  BENCHMARK(BM_##name##Ours);

#define ZAMBRIK_X87(name, expression)                           \
  void BM_##name##X87(benchmark::State& state) {                \
    OverX87(state, [](long double a, long double b, double d) { \
      (void)a;                                                  \
      (void)b;                                                  \
      (void)d;                                                  \
      return expression;                                        \
    });                                                         \
  }                                                             \
  BENCHMARK(BM_##name##X87);

// SquareRoot takes a.Abs() because about half the operands are negative.
ZAMBRIK_OURS(Add, Extended::Add(a, b, flags))
ZAMBRIK_OURS(Subtract, Extended::Subtract(a, b, flags))
ZAMBRIK_OURS(Multiply, Extended::Multiply(a, b, flags))
ZAMBRIK_OURS(Divide, Extended::Divide(a, b, flags))
ZAMBRIK_OURS(SquareRoot, Extended::SquareRoot(a.Abs(), flags))
ZAMBRIK_OURS(RoundToWhole, Extended::RoundToWhole(a, Rounding::kNearest, flags))
ZAMBRIK_OURS(Scale, Extended::Scale(a, 100, flags))
ZAMBRIK_OURS(Remainder, Extended::Remainder(a, b, flags))
ZAMBRIK_OURS(ToDouble, a.ToDouble(flags))
ZAMBRIK_OURS(FromDouble, Extended::FromDouble(d, flags))
ZAMBRIK_OURS(Compare, a < b)

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
ZAMBRIK_X87(Add, a + b)
ZAMBRIK_X87(Subtract, a - b)
ZAMBRIK_X87(Multiply, a* b)
ZAMBRIK_X87(Divide, a / b)
ZAMBRIK_X87(SquareRoot, std::sqrt(std::fabs(a)))
ZAMBRIK_X87(RoundToWhole, std::nearbyint(a))
ZAMBRIK_X87(Scale, std::ldexp(a, 100))
ZAMBRIK_X87(Remainder, std::fmod(a, b))
ZAMBRIK_X87(ToDouble, static_cast<double>(a))
ZAMBRIK_X87(FromDouble, static_cast<long double>(d))
ZAMBRIK_X87(Compare, a < b)
#endif

}  // namespace

BENCHMARK_MAIN();
