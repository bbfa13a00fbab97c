// Our sine, cosine, power and arctangent against the C library's long double
// functions, each pair over the same arguments: sine and cosine of arguments
// up to 2^31 (most of them reduced by many quarter turns), power of bases
// and exponents whose t stays within +-1000.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "services/elementary_functions.h"
#include "services/numeric.h"

namespace {

constexpr int kArguments = 1024;

// Half of them below 4, half up to 2^31.
const std::vector<long double>& Angles() {
  static const std::vector<long double> angles = [] {
    std::vector<long double> a;
    std::mt19937_64 random(42);
    for (int i = 0; i < kArguments / 2; ++i) {
      a.push_back(static_cast<long double>(random() >> 11) * 0x1p-51L);
    }
    for (int i = 0; i < kArguments / 2; ++i) {
      a.push_back(static_cast<long double>(random() >> 33));
    }
    return a;
  }();
  return angles;
}

struct PowerArguments {
  long double base;
  long double exponent;
};

const std::vector<PowerArguments>& Powers() {
  static const std::vector<PowerArguments> powers = [] {
    std::vector<PowerArguments> p;
    std::mt19937_64 random(42);
    for (int i = 0; i < kArguments; ++i) {
      const long double base = 1 + static_cast<long double>(random() % 100000);
      const long double share =
          static_cast<long double>(random() >> 11) * 0x1p-53L - 0.5L;
      p.push_back({base, 2000 * share / std::log2(base)});
    }
    return p;
  }();
  return powers;
}

template <typename Function>
void OverAngles(benchmark::State& state, Function function) {
  const std::vector<long double>& angles = Angles();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(angles[i]));
    i = (i + 1) % angles.size();
  }
}

void BM_SineOurs(benchmark::State& state) {
  OverAngles(state, [](long double x) {
    return zambrik::Sine(static_cast<double>(x));
  });
}
void BM_SineCLibrary(benchmark::State& state) {
  OverAngles(state, [](long double x) { return std::sin(x); });
}
void BM_CosineOurs(benchmark::State& state) {
  OverAngles(state, [](long double x) {
    return zambrik::Cosine(static_cast<double>(x));
  });
}
void BM_CosineCLibrary(benchmark::State& state) {
  OverAngles(state, [](long double x) { return std::cos(x); });
}

template <typename Function>
void OverPowers(benchmark::State& state, Function function) {
  const std::vector<PowerArguments>& powers = Powers();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(powers[i].base, powers[i].exponent));
    i = (i + 1) % powers.size();
  }
}

void BM_PowerOurs(benchmark::State& state) {
  OverPowers(state, [](long double base, long double exponent) {
    return zambrik::Power(static_cast<double>(base),
                          static_cast<double>(exponent));
  });
}
// Power's steps as they stood on the C library: t = exponent * log2(base)
// in 64 bits, then 2^f scaled by 2^n.
void BM_PowerCLibrary(benchmark::State& state) {
  OverPowers(state, [](long double base, long double exponent) {
    const long double t = exponent * std::log2(base);
    const long double n = std::nearbyint(t);
    return std::ldexp(std::exp2(t - n), static_cast<int>(n));
  });
}

void BM_ArcTangentOurs(benchmark::State& state) {
  OverAngles(state, [](long double x) {
    return zambrik::ArcTangent(static_cast<double>(x));
  });
}
void BM_ArcTangentCLibrary(benchmark::State& state) {
  OverAngles(state, [](long double x) { return std::atan(x); });
}

}  // namespace

BENCHMARK(BM_SineOurs);
BENCHMARK(BM_SineCLibrary);
BENCHMARK(BM_CosineOurs);
BENCHMARK(BM_CosineCLibrary);
BENCHMARK(BM_PowerOurs);
BENCHMARK(BM_PowerCLibrary);
BENCHMARK(BM_ArcTangentOurs);
BENCHMARK(BM_ArcTangentCLibrary);

BENCHMARK_MAIN();
