// NumberText against snprintf("%.16g") and NumberPrefixValue against strtod,
// each pair over the same inputs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "services/number_text.h"

namespace {

// A varied set: small whole numbers and halves as a calculator shows them,
// quotients, values over the whole range, subnormals, the largest double and
// exact ties, which take NumberText's slowest path.
const std::vector<double>& Doubles() {
  // Filled group by group from one seeded generator, so changing a group's draws also changes the
  // values of the groups after it.
  static const std::vector<double> doubles = [] {
    std::vector<double> d;
    std::mt19937_64 random(42);
    // The cast comes before the subtraction: in the generator's unsigned type, 5 - 1000 would wrap
    // to a huge positive number.
    for (int i = 0; i < 256; ++i)
      d.push_back(static_cast<int>(random() % 2001) - 1000);
    for (int i = 0; i < 256; ++i) d.push_back((random() % 20001) / 2.0);
    for (int i = 1; i <= 256; ++i)
      d.push_back(static_cast<double>(random() % 1000) / i);
    // The exponent is drawn evenly, not the value, so small and large magnitudes are equally
    // common; values drawn evenly would nearly all lie near the top.
    std::uniform_real_distribution<double> exponent(-300, 300);
    for (int i = 0; i < 512; ++i) {
      d.push_back(std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1));
    }
    for (int i = 0; i < 512; ++i) {
      const std::uint64_t bits = random();
      double x;
      std::memcpy(&x, &bits, sizeof x);
      // Patterns with all exponent bits set are infinities or NaNs and are left out. The size of
      // the set therefore follows from the draws, and the loops wrap at size().
      if (std::isfinite(x)) d.push_back(x);
    }
    for (int i = 0; i < 16; ++i) {
      // A whole number below 2^20 times 2^-1074, the smallest subnormal, stays below 2^-1054 and
      // is exact.
      d.push_back(
          std::ldexp(static_cast<double>(random() % (1u << 20)), -1074));
    }
    // 0x1p-24 is 5.9604644775390625e-08: 17 digits ending in 5, so rounding to 16 is an exact tie.
    d.insert(d.end(), {0.0, DBL_MAX, DBL_MIN, 0x1p-24, 7 * 0x1p-23,
                       1000000000000001.5, 0.1 + 0.2, 0.01 / 3});
    std::shuffle(d.begin(), d.end(), random);
    return d;
  }();
  return doubles;
}

// The same doubles written with 17 digits (exact on reading back), plus the
// short numbers a command usually holds.
const std::vector<std::string>& NumberTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    // The longest text, such as -2.2250738585072014e-308, has 24 characters and a NUL.
    char buffer[32];
    for (const double x : Doubles()) {
      std::snprintf(buffer, sizeof buffer, "%.17g", x);
      t.push_back(buffer);
    }
    for (const char* s : {"3", "4", "12.5", "-7", "255", "0.001", "1e10",
                          "2147483647", "3.14159", "  42"}) {
      // Repeated so that the short texts make up about a quarter of the set.
      for (int i = 0; i < 64; ++i) t.push_back(s);
    }
    std::mt19937 random(43);
    std::shuffle(t.begin(), t.end(), random);
    return t;
  }();
  return texts;
}

void BM_NumberText(benchmark::State& state) {
  const std::vector<double>& doubles = Doubles();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zambrik::NumberText(doubles[i]));
    // A compare, not a remainder: the size is no compile-time constant, so % would add a division
    // to the timed work.
    if (++i == doubles.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberText);

void BM_Snprintf16g(benchmark::State& state) {
  const std::vector<double>& doubles = Doubles();
  std::size_t i = 0;
  char buffer[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::snprintf(buffer, sizeof buffer, "%.16g", doubles[i]));
    // DoNotOptimize above holds only the returned length; this makes the compiler treat the text
    // in the buffer as read.
    benchmark::ClobberMemory();
    if (++i == doubles.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snprintf16g);

void BM_NumberPrefixValue(benchmark::State& state) {
  const std::vector<std::string>& texts = NumberTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zambrik::NumberPrefixValue(texts[i]));
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberPrefixValue);

void BM_Strtod(benchmark::State& state) {
  const std::vector<std::string>& texts = NumberTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    // c_str() supplies the ending NUL that strtod needs without copying the text.
    benchmark::DoNotOptimize(std::strtod(texts[i].c_str(), nullptr));
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Strtod);

}  // namespace

BENCHMARK_MAIN();
