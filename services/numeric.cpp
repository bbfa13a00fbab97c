#include "services/numeric.h"

#include <cstdint>
#include <limits>

#include "errors/error_code.h"
#include "errors/error_stop.h"
#include "services/double_extended.h"
#include "services/elementary_functions.h"

// Every value here is of our own extended type, so the faults of an
// operation come back with its result, the same on every CPU: the flags it
// raised, which the rules then turn into their error numbers.

namespace zambrik {
namespace {

// The smallest magnitude of t = exponent * log2(base) that Power refuses:
// 2^32767.5 is far beyond the extended range.
constexpr Extended kPowerExponentLimit = Extended::Make(65535, -1);

// A negative base takes only whole exponents of magnitude below 2^64, the
// whole numbers the 64-bit significand can tell odd from even.
constexpr Extended kNegativeBaseExponentLimit = Extended::Make(1, 64);

// Sine and Cosine refuse arguments of magnitude beyond 2^31.
constexpr Extended kTrigonometricLimit = Extended::Make(1, 31);

// The error number of the faults in `flags`, the first that applies: an
// invalid operation (0 / 0) is an overflow, then a division by zero, then an
// overflow. Underflow and inexact are no faults.
ErrorCode FaultOf(unsigned flags) {
  if ((flags & kExtendedInvalid) != 0) return ErrorCode::kOverflow;
  if ((flags & kExtendedDivisionByZero) != 0) return ErrorCode::kDivisionByZero;
  if ((flags & kExtendedOverflow) != 0) return ErrorCode::kOverflow;
  return ErrorCode::kNone;
}

// A value as stored into a narrower type, with the fault that storing (or
// the operation before it) raised.
template <typename Narrow>
struct Stored {
  Narrow value;
  ErrorCode fault;
};

// The stored value, or the error stop of its fault. The public routines
// pass their own place, so that the stop shows which operation failed.
template <typename Narrow>
Narrow ValueOrStop(const Stored<Narrow>& stored, FailurePlace place) {
  if (stored.fault != ErrorCode::kNone) ErrorStop(stored.fault, place);
  return stored.value;
}

double Narrowed(Extended x, double, unsigned& flags) {
  return x.ToDouble(flags);
}
float Narrowed(Extended x, float, unsigned& flags) { return x.ToSingle(flags); }

// Rounds `x` to `Narrow` with the faults of storing; an infinite `x` counts
// as an overflow too.
template <typename Narrow>
Stored<Narrow> StoreAs(Extended x) {
  unsigned flags = 0;
  const Narrow value = Narrowed(x, Narrow(), flags);
  ErrorCode fault = FaultOf(flags);
  if (fault == ErrorCode::kNone && x.IsInfinite()) {
    fault = ErrorCode::kOverflow;
  }
  return {value, fault};
}

// Carries out `operation` on the exact operands in extended precision and
// stores the result as a double, with the faults of both steps.
Stored<double> ComputeAndStore(double a, double b,
                               Extended (*operation)(Extended, Extended,
                                                     unsigned&)) {
  unsigned flags = 0;
  const Extended exact = operation(a, b, flags);
  const double value = exact.ToDouble(flags);
  ErrorCode fault = FaultOf(flags);
  // An infinite operand raises nothing; its result is taken as the fault
  // its finite form would have: NaN as 0 / 0, an infinity as x / 0 or an
  // overflow.
  if (fault == ErrorCode::kNone && !exact.IsFinite()) {
    fault = exact.IsNaN() ? ErrorCode::kOverflow
            : b == 0.0    ? ErrorCode::kDivisionByZero
                          : ErrorCode::kOverflow;
  }
  return {value, fault};
}

// The whole-number range check after rounding to nearest, ties to even. NaN
// fails the check as well.
template <typename Integer>
bool RoundsIntoRange(Extended x, Extended& rounded) {
  unsigned flags = 0;
  rounded = Extended::RoundToWhole(x, Rounding::kNearest, flags);
  return rounded >= Extended(std::numeric_limits<Integer>::min()) &&
         rounded <= Extended(std::numeric_limits<Integer>::max());
}

}  // namespace

std::int16_t RoundToInt16(Extended x) {
  Extended rounded;
  if (!RoundsIntoRange<std::int16_t>(x, rounded)) {
    ErrorStop(ErrorCode::kOverflow, FailurePlace::kRoundToInt16);
  }
  unsigned flags = 0;
  return rounded.ToInt16(Rounding::kNearest, flags);
}

std::int32_t RoundToInt32(Extended x) {
  Extended rounded;
  if (!RoundsIntoRange<std::int32_t>(x, rounded)) {
    ErrorStop(ErrorCode::kOverflow, FailurePlace::kRoundToInt32);
  }
  unsigned flags = 0;
  return rounded.ToInt32(Rounding::kNearest, flags);
}

Extended RoundDown(Extended x) {
  unsigned flags = 0;
  return Extended::RoundToWhole(x, Rounding::kDown, flags);
}

double StoreDouble(Extended x) {
  return ValueOrStop(StoreAs<double>(x), FailurePlace::kStoreDouble);
}

float StoreSingle(Extended x) {
  return ValueOrStop(StoreAs<float>(x), FailurePlace::kStoreSingle);
}

double Subtract(double a, double b) {
  return ValueOrStop(ComputeAndStore(a, b, Extended::Subtract),
                     FailurePlace::kSubtract);
}

double Add(double a, double b) {
  return ValueOrStop(ComputeAndStore(a, b, Extended::Add), FailurePlace::kAdd);
}

double Multiply(double a, double b) {
  return ValueOrStop(ComputeAndStore(a, b, Extended::Multiply),
                     FailurePlace::kMultiply);
}

double Divide(double a, double b) {
  return ValueOrStop(ComputeAndStore(a, b, Extended::Divide),
                     FailurePlace::kDivide);
}

std::int32_t Quotient32(std::int32_t a, std::int32_t b) {
  if (b == 0) ErrorStop(ErrorCode::kDivisionByZero, FailurePlace::kQuotient32);
  // The true quotient 2^31 taken modulo 2^32; a / b would be undefined.
  if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return a;
  return a / b;
}

std::int32_t Remainder32(std::int32_t a, std::int32_t b) {
  if (b == 0) {
    ErrorStop(ErrorCode::kDivisionByZero, FailurePlace::kRemainder32);
  }
  // -2^31 is a multiple of -1; a % b would be undefined.
  if (b == -1) return 0;
  return a % b;
}

Extended Power(Extended base, Extended exponent) {
  // 1. Any base to the power 0, including 0 and negative bases.
  if (exponent == 0) return 1;
  // 2. Base 0: 0 for a positive exponent, no value for a negative one.
  if (base == 0) {
    if (exponent < 0) {
      ErrorStop(ErrorCode::kIllegalFunctionCall, FailurePlace::kPowerOfZero);
    }
    return 0;
  }
  // 3. A negative base needs a whole exponent below 2^64 in magnitude; the
  //    power of |base| is then negated for an odd exponent.
  unsigned flags = 0;
  bool negate = false;
  if (base < 0) {
    if (Extended::RoundToWhole(exponent, Rounding::kTowardZero, flags) !=
            exponent ||
        !(exponent.Abs() < kNegativeBaseExponentLimit)) {
      ErrorStop(ErrorCode::kIllegalFunctionCall,
                FailurePlace::kPowerOfNegativeBase);
    }
    negate = Extended::Remainder(exponent, 2, flags) != 0;
    base = -base;
  }
  // 4. t = exponent * log2(base) in extended precision: log2(base) rounded
  //    to the extended format, then the product rounded, so that a large t
  //    carries the rounding the run's digits have always had. For a power of
  //    two log2 is a whole number, so a whole exponent gives a whole t and
  //    the result is exact. Base 1 has log2 0 for any exponent.
  flags = 0;
  const DoubleExtended log2_base = Log2Parts(base);
  if (log2_base.head == 0) return negate ? -Extended(1) : Extended(1);
  const Extended log2_rounded =
      Extended::Add(log2_base.head, log2_base.tail, flags);
  const Extended t = Extended::Multiply(exponent, log2_rounded, flags);
  // 5. Beyond 2^32767.5: too large, or too small to be anything but 0. A NaN
  //    t fails as an overflow, like every invalid operation.
  if (!(t.Abs() < kPowerExponentLimit)) {
    if (t < 0) return negate ? -Extended() : Extended();
    ErrorStop(ErrorCode::kOverflow, FailurePlace::kPowerBeyondRange);
  }
  // 6. 2^f for |f| <= 1/2, scaled by 2^n; the scaling overflows when the
  //    result is beyond the extended range, and underflows harmlessly. t - n
  //    is exact: they are within a factor of two, or n is 0.
  const Extended n = Extended::RoundToWhole(t, Rounding::kNearest, flags);
  const DoubleExtended f = {Extended::Subtract(t, n, flags), Extended()};
  const Extended result = Extended::Scale(
      Exp2Extended(f), n.ToInt32(Rounding::kNearest, flags), flags);
  ErrorCode fault = FaultOf(flags);
  if (fault == ErrorCode::kNone && result.IsInfinite()) {
    fault = ErrorCode::kOverflow;
  }
  if (fault != ErrorCode::kNone) ErrorStop(fault, FailurePlace::kPowerResult);
  return negate ? -result : result;
}

Extended SquareRoot(Extended x) {
  if (x < 0)
    ErrorStop(ErrorCode::kIllegalFunctionCall, FailurePlace::kSquareRoot);
  // +0 and -0 give themselves.
  if (x == 0) return x;
  unsigned flags = 0;
  return Extended::SquareRoot(x, flags);
}

Extended Sine(Extended x) {
  if (x == 0) return x;
  if (!(x.Abs() <= kTrigonometricLimit)) {
    ErrorStop(ErrorCode::kIllegalFunctionCall, FailurePlace::kSine);
  }
  return SineExtended(x);
}

Extended Cosine(Extended x) {
  if (x == 0) return 1;
  if (!(x.Abs() <= kTrigonometricLimit)) {
    ErrorStop(ErrorCode::kIllegalFunctionCall, FailurePlace::kCosine);
  }
  return CosineExtended(x);
}

Extended ArcTangent(Extended x) { return ArcTangentExtended(x); }

}  // namespace zambrik
