#include "services/numeric.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "errors/error_code.h"
#include "errors/error_stop.h"
#include "services/double_extended.h"
#include "services/elementary_functions.h"

// Every long double here is the x87 80-bit extended format. The faults of an
// operation are read from the floating-point status flags: cleared just
// before it, tested just after it. The build uses -frounding-math and
// -ftrapping-math, so the compiler keeps inexact operations at run time and
// does not delete one that could raise a flag; it may still move one across
// the flag calls, which Opaque below prevents.

static_assert(std::numeric_limits<long double>::radix == 2 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "the numeric rules need long double to be the x87 80-bit "
              "extended format: a 64-bit significand, 15-bit exponent");

namespace zambrik {
namespace {

// The smallest magnitude of t = exponent * log2(base) that Power refuses:
// 2^32767.5 is far beyond the extended range.
constexpr long double kPowerExponentLimit = 32767.5L;

// A negative base takes only whole exponents of magnitude below 2^64, the
// whole numbers the 64-bit significand can tell odd from even.
constexpr long double kNegativeBaseExponentLimit = 0x1p64L;

// Sine and Cosine refuse arguments of magnitude beyond 2^31.
constexpr long double kTrigonometricLimit = 0x1p31L;

// The x87 control word of the run: every exception masked (bits 0 to 5),
// precision 64 bits (bits 8 and 9 set), round to nearest (bits 10 and 11
// clear). Bit 6 reads as 1.
constexpr std::uint16_t kRunControlWord = 0x037F;

// The SSE control and status register of the run, its state after a reset:
// every exception masked, round to nearest, subnormals kept (neither flushed
// to zero nor read as zero), no flag raised. The double arithmetic of the
// C++ library's decimal conversions runs there.
constexpr std::uint32_t kRunSseControl = 0x1F80;

// Hands `x` on through a memory slot that an empty asm statement claims to
// read and change, with a memory clobber. The compiler can then neither fold
// the operation that made `x` nor start the one that uses it early, and since
// the statement is volatile and clobbers memory, it stays in order with the
// calls that clear and test the status flags.
template <typename T>
T Opaque(T x) {
  asm volatile("" : "+m"(x) : : "memory");
  return x;
}

// The error number of the faults raised since the flags were last cleared,
// the first that applies: an invalid operation (0 / 0) is an overflow, then
// a division by zero, then an overflow. Underflow and inexact are no faults.
ErrorCode PendingFault() {
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  if ((raised & FE_INVALID) != 0) return ErrorCode::kOverflow;
  if ((raised & FE_DIVBYZERO) != 0) return ErrorCode::kDivisionByZero;
  if ((raised & FE_OVERFLOW) != 0) return ErrorCode::kOverflow;
  return ErrorCode::kNone;
}

// A value as stored into a narrower type, with the fault that storing (or
// the operation before it) raised. The public routines make the error stop
// themselves, so that the stop shows the place where they were called.
template <typename Narrow>
struct Stored {
  Narrow value;
  ErrorCode fault;
};

// Rounds `x` to `Narrow` between a clear and a test of the status flags; an
// infinite `x` counts as an overflow too.
template <typename Narrow>
Stored<Narrow> StoreAs(long double x) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const Narrow value = Opaque(static_cast<Narrow>(Opaque(x)));
  ErrorCode fault = PendingFault();
  if (fault == ErrorCode::kNone && std::isinf(value)) {
    fault = ErrorCode::kOverflow;
  }
  return {value, fault};
}

// Carries out `operation` on the exact operands in extended precision and
// stores the result as a double, all between a clear and a test of the flags.
template <typename Operation>
Stored<double> ComputeAndStore(double a, double b, Operation operation) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const long double exact =
      Opaque(operation(Opaque(static_cast<long double>(a)),
                       Opaque(static_cast<long double>(b))));
  const double value = Opaque(static_cast<double>(exact));
  ErrorCode fault = PendingFault();
  // Where the flags are not kept (an emulator such as valgrind's does not
  // raise them), the result tells the same: on finite operands only 0 / 0
  // gives NaN, only x / 0 and an overflow give an infinity.
  if (fault == ErrorCode::kNone && !std::isfinite(value)) {
    fault = std::isnan(value) ? ErrorCode::kOverflow
            : b == 0.0        ? ErrorCode::kDivisionByZero
                              : ErrorCode::kOverflow;
  }
  return {value, fault};
}

// The whole-number range check after rounding to nearest, ties to even (the
// run's rounding mode, which nothing changes). NaN fails the check as well.
template <typename Integer>
bool RoundsIntoRange(long double x, long double& rounded) {
  rounded = std::nearbyint(x);
  return rounded >= std::numeric_limits<Integer>::min() &&
         rounded <= std::numeric_limits<Integer>::max();
}

}  // namespace

std::int16_t RoundToInt16(long double x) {
  long double rounded = 0;
  if (!RoundsIntoRange<std::int16_t>(x, rounded)) {
    ErrorStop(ErrorCode::kOverflow);
  }
  return static_cast<std::int16_t>(rounded);
}

std::int32_t RoundToInt32(long double x) {
  long double rounded = 0;
  if (!RoundsIntoRange<std::int32_t>(x, rounded)) {
    ErrorStop(ErrorCode::kOverflow);
  }
  return static_cast<std::int32_t>(rounded);
}

long double RoundDown(long double x) { return std::floor(x); }

double StoreDouble(long double x) {
  const Stored<double> stored = StoreAs<double>(x);
  if (stored.fault != ErrorCode::kNone) ErrorStop(stored.fault);
  return stored.value;
}

float StoreSingle(long double x) {
  const Stored<float> stored = StoreAs<float>(x);
  if (stored.fault != ErrorCode::kNone) ErrorStop(stored.fault);
  return stored.value;
}

double Subtract(double a, double b) {
  const Stored<double> stored =
      ComputeAndStore(a, b, std::minus<long double>());
  if (stored.fault != ErrorCode::kNone) ErrorStop(stored.fault);
  return stored.value;
}

double Add(double a, double b) {
  const Stored<double> stored = ComputeAndStore(a, b, std::plus<long double>());
  if (stored.fault != ErrorCode::kNone) ErrorStop(stored.fault);
  return stored.value;
}

double Multiply(double a, double b) {
  const Stored<double> stored =
      ComputeAndStore(a, b, std::multiplies<long double>());
  if (stored.fault != ErrorCode::kNone) ErrorStop(stored.fault);
  return stored.value;
}

double Divide(double a, double b) {
  const Stored<double> stored =
      ComputeAndStore(a, b, std::divides<long double>());
  if (stored.fault != ErrorCode::kNone) ErrorStop(stored.fault);
  return stored.value;
}

std::int32_t Quotient32(std::int32_t a, std::int32_t b) {
  if (b == 0) ErrorStop(ErrorCode::kDivisionByZero);
  // The true quotient 2^31 taken modulo 2^32; a / b would be undefined.
  if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return a;
  return a / b;
}

std::int32_t Remainder32(std::int32_t a, std::int32_t b) {
  if (b == 0) ErrorStop(ErrorCode::kDivisionByZero);
  // -2^31 is a multiple of -1; a % b would be undefined.
  if (b == -1) return 0;
  return a % b;
}

long double Power(long double base, long double exponent) {
  // 1. Any base to the power 0, including 0 and negative bases.
  if (exponent == 0) return 1;
  // 2. Base 0: 0 for a positive exponent, no value for a negative one.
  if (base == 0) {
    if (exponent < 0) ErrorStop(ErrorCode::kIllegalFunctionCall);
    return 0;
  }
  // 3. A negative base needs a whole exponent below 2^64 in magnitude; the
  //    power of |base| is then negated for an odd exponent.
  bool negate = false;
  if (base < 0) {
    if (std::trunc(exponent) != exponent ||
        !(std::fabs(exponent) < kNegativeBaseExponentLimit)) {
      ErrorStop(ErrorCode::kIllegalFunctionCall);
    }
    negate = std::fmod(exponent, 2.0L) != 0;
    base = -base;
  }
  // 4. t = exponent * log2(base) in extended precision: log2(base) rounded
  //    to the extended format, then the product rounded, so that a large t
  //    carries the rounding the run's digits have always had. For a power of
  //    two log2 is a whole number, so a whole exponent gives a whole t and
  //    the result is exact. Base 1 has log2 0 for any exponent.
  std::feclearexcept(FE_ALL_EXCEPT);
  const DoubleExtended log2_base = Log2Parts(Opaque(base));
  if (log2_base.head == 0) return negate ? -1.0L : 1.0L;
  const long double log2_rounded = Opaque(log2_base.head + log2_base.tail);
  const long double t = Opaque(Opaque(exponent) * log2_rounded);
  // 5. Beyond 2^32767.5: too large, or too small to be anything but 0. A NaN
  //    t fails as an overflow, like every invalid operation.
  if (!(std::fabs(t) < kPowerExponentLimit)) {
    if (t < 0) return negate ? -0.0L : 0.0L;
    ErrorStop(ErrorCode::kOverflow);
  }
  // 6. 2^f for |f| <= 1/2, scaled by 2^n; the scaling overflows when the
  //    result is beyond the extended range, and underflows harmlessly. t - n
  //    is exact: they are within a factor of two, or n is 0.
  const long double n = std::nearbyint(t);
  const DoubleExtended f = {t - n, 0};
  const long double result =
      Opaque(std::ldexp(Exp2Extended(f), static_cast<int>(n)));
  ErrorCode fault = PendingFault();
  if (fault == ErrorCode::kNone && std::isinf(result)) {
    fault = ErrorCode::kOverflow;  // where the flags are not kept
  }
  if (fault != ErrorCode::kNone) ErrorStop(fault);
  return negate ? -result : result;
}

long double SquareRoot(long double x) {
  if (x < 0) ErrorStop(ErrorCode::kIllegalFunctionCall);
  // +0 and -0 give themselves.
  if (x == 0) return x;
  return std::sqrt(x);
}

long double Sine(long double x) {
  if (x == 0) return x;
  if (!(std::fabs(x) <= kTrigonometricLimit)) {
    ErrorStop(ErrorCode::kIllegalFunctionCall);
  }
  return SineExtended(x);
}

long double Cosine(long double x) {
  if (x == 0) return 1;
  if (!(std::fabs(x) <= kTrigonometricLimit)) {
    ErrorStop(ErrorCode::kIllegalFunctionCall);
  }
  return CosineExtended(x);
}

long double ArcTangent(long double x) { return ArcTangentExtended(x); }

void StartFloatingPointUnit() {
  SetFloatingPointControlWord(kRunControlWord);
  const std::uint32_t sse_control = kRunSseControl;
  asm volatile("ldmxcsr %0" : : "m"(sse_control) : "memory");
}

std::uint16_t FloatingPointControlWord() {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control) : : "memory");
  return control;
}

void SetFloatingPointControlWord(std::uint16_t control) {
  asm volatile("fldcw %0" : : "m"(control) : "memory");
}

}  // namespace zambrik
