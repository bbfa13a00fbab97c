// The screen model's memory at three sizes: the PC's 25 x 80, a large
// terminal's 200 x 500, and the largest the model holds, 32767 x 32766.
// Every allocation of this process is counted (operator new and delete are
// replaced here), so the peak is what the model takes while it is made, a
// line is printed, the window scrolls and the changes are taken, beside the
// bytes of its cells alone.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "services/screen_model.h"

namespace {

std::size_t live_bytes = 0;
std::size_t peak_bytes = 0;

/// Each block carries its size in front, so that delete can count it off.
constexpr std::size_t kHeader = alignof(std::max_align_t);

[[gnu::noinline]] void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  live_bytes += size;
  if (live_bytes > peak_bytes) peak_bytes = live_bytes;
  return static_cast<char*>(block) + kHeader;
}

[[gnu::noinline]] void Free(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  live_bytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

void BM_ScreenModelPeakMemory(benchmark::State& state) {
  const auto rows = static_cast<std::int16_t>(state.range(0));
  const auto width = static_cast<std::int16_t>(state.range(1));
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = live_bytes;
    peak_bytes = live_bytes;
    {
      zambrik::ScreenModel screen(rows, width, rows, 1);
      if (!screen.has_cells()) {
        state.SkipWithError("the cells could not be had");
        return;
      }
      screen.Print("3 + 4 = 7");
      screen.EndLine();
      benchmark::DoNotOptimize(screen.TakeChanges());
    }
    peak = peak_bytes - before;
  }
  const double cells = static_cast<double>(rows) * width;
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["cell_bytes"] = cells;
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ScreenModelPeakMemory)
    ->Args({25, 80})
    ->Args({200, 500})
    ->Args({32767, 32766})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Free(pointer); }

BENCHMARK_MAIN();
