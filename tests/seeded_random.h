#pragma once

// The test programs' random numbers: Sebastiano Vigna's splitmix64, a whole
// 64-bit state, the same sequence from the same seed on every host and CPU.

#include <cstdint>

namespace zambrik {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15U);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
    return z ^ (z >> 31);
  }
  // A whole number from 0 to bound - 1 (bound far below 2^32: the bias of
  // the modulo does not matter here).
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

}  // namespace zambrik
