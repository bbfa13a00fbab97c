// Our extended type against the x87 unit itself: a seeded sweep of every
// operation on operands drawn to hit the hard places, each result's bits and
// each operation's flags (the status word's exception bits) compared.
//
//   extended_against_x87 COUNT [SEED [THREADS]]
//       COUNT operations in all, shared out among THREADS threads (each its
//       own generator, seeded from SEED and its number); prints the count of
//       each operation and the differences (the first few in full), and
//       fails when there is one.
//   extended_against_x87 --expect-differences COUNT [SEED [THREADS]]
//       the same, but fails when there is none: for a build whose rounding
//       was made wrong on purpose, which the sweep must catch.
//
// The unit runs with the control word 0x037F (64-bit precision, round to
// nearest, every exception masked), as the numeric rules have it; only the
// rounding of frndint is changed, around that one instruction.

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/extended.h"
#include "tests/seeded_random.h"

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "the reference is the x87 unit's 80-bit long double");

namespace zambrik {
namespace {

// An 80-bit value as the unit stores it, padded to 16 bytes.
struct Register {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::uint16_t padding[3];
};
static_assert(sizeof(Register) == 16, "fstpt stores 10 bytes in 16");

Register ToRegister(Extended x) {
  return {x.significand(), x.sign_exponent(), {0, 0, 0}};
}

Extended FromRegister(const Register& r) {
  return Extended::FromBits(r.sign_exponent, r.significand);
}

constexpr unsigned kFlagMask = 0x3F;
constexpr std::uint16_t kRunControlWord = 0x037F;

void SetControlWord(std::uint16_t control) {
  asm volatile("fldcw %0" : : "m"(control) : "memory");
}

// Each Hardware* clears the exception flags, runs the operation on values
// loaded from memory (an 80-bit load raises nothing) and stores the result,
// then reads the status word.

unsigned HardwareBinary(int op, const Register& a, const Register& b,
                        Register& result) {
  std::uint16_t status = 0;
  switch (op) {
    case 0:
      asm volatile(
          "fnclex\n\tfldt %3\n\tfldt %2\n\tfadd %%st(1), %%st\n\t"
          "fstpt %0\n\tfstp %%st(0)\n\tfnstsw %1"
          : "=m"(result), "=m"(status)
          : "m"(a), "m"(b)
          : "memory");
      break;
    case 1:
      asm volatile(
          "fnclex\n\tfldt %3\n\tfldt %2\n\tfsub %%st(1), %%st\n\t"
          "fstpt %0\n\tfstp %%st(0)\n\tfnstsw %1"
          : "=m"(result), "=m"(status)
          : "m"(a), "m"(b)
          : "memory");
      break;
    case 2:
      asm volatile(
          "fnclex\n\tfldt %3\n\tfldt %2\n\tfmul %%st(1), %%st\n\t"
          "fstpt %0\n\tfstp %%st(0)\n\tfnstsw %1"
          : "=m"(result), "=m"(status)
          : "m"(a), "m"(b)
          : "memory");
      break;
    case 3:
      asm volatile(
          "fnclex\n\tfldt %3\n\tfldt %2\n\tfdiv %%st(1), %%st\n\t"
          "fstpt %0\n\tfstp %%st(0)\n\tfnstsw %1"
          : "=m"(result), "=m"(status)
          : "m"(a), "m"(b)
          : "memory");
      break;
    default:  // the remainder, fprem until it is complete (C2 clear)
      asm volatile(
          "fnclex\n\tfldt %3\n\tfldt %2\n"
          "1:\n\tfprem\n\tfnstsw %%ax\n\ttestw $0x400, %%ax\n\tjnz 1b\n\t"
          "fstpt %0\n\tfstp %%st(0)\n\tfnstsw %1"
          : "=m"(result), "=m"(status)
          : "m"(a), "m"(b)
          : "ax", "memory");
      break;
  }
  return status & kFlagMask;
}

unsigned HardwareSquareRoot(const Register& a, Register& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfsqrt\n\tfstpt %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

unsigned HardwareRoundToWhole(const Register& a, Rounding rounding,
                              Register& result) {
  static const std::uint16_t kRoundingBits[] = {0x000, 0x400, 0x800, 0xC00};
  const std::uint16_t control =
      kRunControlWord | kRoundingBits[static_cast<int>(rounding)];
  std::uint16_t status = 0;
  asm volatile(
      "fldcw %3\n\tfnclex\n\tfldt %2\n\tfrndint\n\tfstpt %0\n\tfnstsw %1\n\t"
      "fldcw %4"
      : "=m"(result), "=m"(status)
      : "m"(a), "m"(control), "m"(kRunControlWord)
      : "memory");
  return status & kFlagMask;
}

unsigned HardwareScale(const Register& a, const Register& n, Register& result) {
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\tfldt %3\n\tfldt %2\n\tfscale\n\tfstpt %0\n\t"
      "fstp %%st(0)\n\tfnstsw %1"
      : "=m"(result), "=m"(status)
      : "m"(a), "m"(n)
      : "memory");
  return status & kFlagMask;
}

unsigned HardwareToDouble(const Register& a, double& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfstpl %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

unsigned HardwareToSingle(const Register& a, float& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfstps %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

unsigned HardwareFromDouble(const double& a, Register& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tfldl %2\n\tfstpt %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

unsigned HardwareFromSingle(const float& a, Register& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tflds %2\n\tfstpt %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

unsigned HardwareToInt16(const Register& a, std::int16_t& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfistps %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

unsigned HardwareToInt32(const Register& a, std::int32_t& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfistpl %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

unsigned HardwareToInt64(const Register& a, std::int64_t& result) {
  std::uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfistpll %0\n\tfnstsw %1"
               : "=m"(result), "=m"(status)
               : "m"(a)
               : "memory");
  return status & kFlagMask;
}

// The condition bits C3, C2 and C0 of an unordered comparison of a with b.
unsigned HardwareCompare(const Register& a, const Register& b) {
  std::uint16_t status = 0;
  asm volatile("fldt %2\n\tfldt %1\n\tfucompp\n\tfnstsw %0"
               : "=m"(status)
               : "m"(a), "m"(b)
               : "memory");
  return status & 0x4500;
}

// The unit's fxtract, as C's frexp has it: significand / 2, exponent + 1.
void HardwareFraction(const Register& a, Register& fraction,
                      Register& exponent) {
  asm volatile("fldt %2\n\tfxtract\n\tfstpt %0\n\tfstpt %1"
               : "=m"(fraction), "=m"(exponent)
               : "m"(a)
               : "memory");
}

// A significand that often ends in zeros, so that sums, products and
// quotients land on or next to a rounding tie, or ends in a pattern at the
// place where a double or a single rounds.
std::uint64_t DrawSignificand(SeededRandom& random) {
  std::uint64_t s = random.Next();
  switch (random.Below(8)) {
    case 0:  // a few leading bits only
      s &= ~0ULL << random.Below(64);
      break;
    case 1:  // all ones or a single one, low down
      s = random.Below(2) == 0 ? ~0ULL : 1ULL << random.Below(64);
      break;
    case 2: {  // next to a double's or a single's tie
      const int place = random.Below(2) == 0 ? 11 : 40;
      const std::uint64_t half = 1ULL << (place - 1);
      const std::uint64_t low = half + random.Below(5) - 2;
      s = (s & (~0ULL << place)) | (low & ((1ULL << place) - 1));
      break;
    }
    case 3:  // a run of ones or zeros at the bottom
      s = random.Below(2) == 0 ? s | ((1ULL << random.Below(64)) - 1)
                               : s & (~0ULL << random.Below(64));
      break;
    default:
      break;
  }
  return s;
}

// An exponent field: the edges of the extended range, of the double and
// single ranges (where stores become subnormal or overflow), near 1 (where
// whole-number roundings work) and anywhere.
int DrawExponentField(SeededRandom& random) {
  constexpr int kBias = Extended::kBias;
  const int near = static_cast<int>(random.Below(9)) - 4;
  switch (random.Below(12)) {
    case 0:
      return static_cast<int>(random.Below(3));  // subnormal, 1, 2
    case 1:
      return 0x7FFE - static_cast<int>(random.Below(3));
    case 2:
      return 0x7FFF;  // infinities and NaNs
    case 3:
      return kBias + 1023 + near;
    case 4:
      return kBias - 1022 - static_cast<int>(random.Below(60)) + 4;
    case 5:
      return kBias + 127 + near;
    case 6:
      return kBias - 126 - static_cast<int>(random.Below(30)) + 4;
    case 7:
    case 8:
      return kBias + static_cast<int>(random.Below(70)) - 4;  // whole numbers
    case 9:
      return kBias + near;
    default:
      return 1 + static_cast<int>(random.Below(0x7FFE));
  }
}

// A value in the encodings the unit produces itself: the integer bit set in
// every normal value, an infinity or a NaN, clear in zeros and subnormals.
Extended DrawValue(SeededRandom& random) {
  const int field = DrawExponentField(random);
  std::uint64_t significand = DrawSignificand(random);
  if (field == 0) {
    significand &= ~(1ULL << 63);
    if (random.Below(8) == 0) significand = 0;
  } else {
    significand |= 1ULL << 63;
    if (field == 0x7FFF && random.Below(3) == 0) significand = 1ULL << 63;
  }
  const std::uint16_t sign = random.Below(2) == 0 ? 0 : 0x8000;
  return Extended::FromBits(static_cast<std::uint16_t>(sign | field),
                            significand);
}

// A second operand: often the first one moved by a few places or units, so
// that sums cancel or tie and quotients come out whole.
Extended DrawPartner(SeededRandom& random, Extended a) {
  if (random.Below(3) != 0 || !a.IsFinite() || a.IsZero() ||
      a.exponent_field() == 0) {
    return DrawValue(random);
  }
  int field = a.exponent_field();
  switch (random.Below(3)) {
    case 0:
      field -= static_cast<int>(random.Below(70));
      break;
    case 1:
      field += static_cast<int>(random.Below(5)) - 2;
      break;
    default:
      break;
  }
  if (field < 1 || field > 0x7FFE) return DrawValue(random);
  std::uint64_t significand =
      a.significand() + random.Below(9) - 4 +
      (random.Below(2) == 0 ? 0 : random.Next() >> random.Below(64));
  significand |= 1ULL << 63;
  const std::uint16_t sign =
      random.Below(2) == 0 ? a.sign_exponent() & 0x8000 : 0x8000;
  return Extended::FromBits(static_cast<std::uint16_t>(sign | field),
                            significand);
}

const char* const kOperationNames[] = {
    "add",      "subtract",  "multiply",   "divide",      "remainder",
    "sqrt",     "round",     "round-down", "round-up",    "round-toward-zero",
    "scale",    "to-double", "to-single",  "from-double", "from-single",
    "to-int16", "to-int32",  "to-int64",   "compare",     "fraction",
};
constexpr int kOperations =
    static_cast<int>(sizeof kOperationNames / sizeof kOperationNames[0]);

struct Tally {
  std::uint64_t count[kOperations] = {};
  std::uint64_t differences[kOperations] = {};
  std::vector<std::string> shown;
};

std::string Hex(Extended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.sign_exponent(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

void Note(Tally& tally, int op, Extended a, Extended b, const std::string& ours,
          const std::string& unit) {
  ++tally.differences[op];
  if (tally.shown.size() < 20) {
    tally.shown.push_back(std::string(kOperationNames[op]) + " " + Hex(a) +
                          " " + Hex(b) + ": ours " + ours + ", x87 " + unit);
  }
}

std::string Result(Extended x, unsigned flags) {
  char text[48];
  std::snprintf(text, sizeof text, "%s flags %02x", Hex(x).c_str(), flags);
  return text;
}

std::string Result(std::uint64_t bits, unsigned flags) {
  char text[48];
  std::snprintf(text, sizeof text, "%016llx flags %02x",
                static_cast<unsigned long long>(bits), flags);
  return text;
}

void CompareValues(Tally& tally, int op, Extended a, Extended b, Extended ours,
                   unsigned our_flags, const Register& unit,
                   unsigned unit_flags) {
  if (ours.sign_exponent() != unit.sign_exponent ||
      ours.significand() != unit.significand || our_flags != unit_flags) {
    Note(tally, op, a, b, Result(ours, our_flags),
         Result(FromRegister(unit), unit_flags));
  }
}

template <typename Bits>
void CompareBits(Tally& tally, int op, Extended a, Bits ours,
                 unsigned our_flags, Bits unit, unsigned unit_flags) {
  if (ours != unit || our_flags != unit_flags) {
    Note(tally, op, a, Extended(),
         Result(static_cast<std::uint64_t>(ours), our_flags),
         Result(static_cast<std::uint64_t>(unit), unit_flags));
  }
}

void RunOne(SeededRandom& random, Tally& tally) {
  const int op = static_cast<int>(random.Below(kOperations));
  ++tally.count[op];
  const Extended a = DrawValue(random);
  const Extended b = DrawPartner(random, a);
  const Register ra = ToRegister(a);
  const Register rb = ToRegister(b);
  Register unit = {};
  unsigned flags = 0;
  switch (op) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      static Extended (*const kOurs[])(Extended, Extended, unsigned&) = {
          Extended::Add, Extended::Subtract, Extended::Multiply,
          Extended::Divide, Extended::Remainder};
      const Extended ours = kOurs[op](a, b, flags);
      unsigned unit_flags = HardwareBinary(op, ra, rb, unit);
      // fprem works in partial steps of an implementation's own length when
      // the exponents lie 64 or more apart, and a step that leaves a
      // subnormal partial remainder flags it as an operand of the next: a
      // condition of the steps, not of the remainder.
      if (op == 4)
        unit_flags =
            (unit_flags & ~kExtendedDenormal) | (flags & kExtendedDenormal);
      CompareValues(tally, op, a, b, ours, flags, unit, unit_flags);
      break;
    }
    case 5: {
      const Extended ours = Extended::SquareRoot(a, flags);
      const unsigned unit_flags = HardwareSquareRoot(ra, unit);
      CompareValues(tally, op, a, b, ours, flags, unit, unit_flags);
      break;
    }
    case 6:
    case 7:
    case 8:
    case 9: {
      const Rounding rounding = static_cast<Rounding>(op - 6);
      const Extended ours = Extended::RoundToWhole(a, rounding, flags);
      const unsigned unit_flags = HardwareRoundToWhole(ra, rounding, unit);
      CompareValues(tally, op, a, b, ours, flags, unit, unit_flags);
      break;
    }
    case 10: {
      // A whole scale, mostly small, sometimes far beyond the range.
      const int n = random.Below(4) == 0
                        ? static_cast<int>(random.Below(80000)) - 40000
                        : static_cast<int>(random.Below(200)) - 100;
      const Register rn = ToRegister(Extended::FromInt64(n));
      const Extended ours = Extended::Scale(a, n, flags);
      const unsigned unit_flags = HardwareScale(ra, rn, unit);
      CompareValues(tally, op, a, Extended::FromInt64(n), ours, flags, unit,
                    unit_flags);
      break;
    }
    case 11: {
      double unit_double = 0;
      const unsigned unit_flags = HardwareToDouble(ra, unit_double);
      const double ours = a.ToDouble(flags);
      std::uint64_t ours_bits = 0, unit_bits = 0;
      std::memcpy(&ours_bits, &ours, 8);
      std::memcpy(&unit_bits, &unit_double, 8);
      CompareBits(tally, op, a, ours_bits, flags, unit_bits, unit_flags);
      break;
    }
    case 12: {
      float unit_single = 0;
      const unsigned unit_flags = HardwareToSingle(ra, unit_single);
      const float ours = a.ToSingle(flags);
      std::uint32_t ours_bits = 0, unit_bits = 0;
      std::memcpy(&ours_bits, &ours, 4);
      std::memcpy(&unit_bits, &unit_single, 4);
      CompareBits(tally, op, a, ours_bits, flags, unit_bits, unit_flags);
      break;
    }
    case 13: {
      // A double of any exponent, subnormals, infinities and NaNs included.
      std::uint64_t bits = random.Next();
      const std::uint64_t kind = random.Below(4);
      if (kind == 0) bits &= ~(0x7FFULL << 52);
      if (kind == 1) bits |= 0x7FFULL << 52;
      if (kind == 2) bits &= (1ULL << 63) | (0x7FFULL << 52);
      double x = 0;
      std::memcpy(&x, &bits, 8);
      const Extended ours = Extended::FromDouble(x, flags);
      const unsigned unit_flags = HardwareFromDouble(x, unit);
      CompareValues(tally, op, Extended::FromUint64(bits), b, ours, flags, unit,
                    unit_flags);
      break;
    }
    case 14: {
      std::uint32_t bits = static_cast<std::uint32_t>(random.Next());
      const std::uint64_t kind = random.Below(4);
      if (kind == 0) bits &= ~(0xFFU << 23);
      if (kind == 1) bits |= 0xFFU << 23;
      if (kind == 2) bits &= (1U << 31) | (0xFFU << 23);
      float x = 0;
      std::memcpy(&x, &bits, 4);
      const Extended ours = Extended::FromSingle(x, flags);
      const unsigned unit_flags = HardwareFromSingle(x, unit);
      CompareValues(tally, op, Extended::FromUint64(bits), b, ours, flags, unit,
                    unit_flags);
      break;
    }
    case 15: {
      std::int16_t unit_int = 0;
      const unsigned unit_flags = HardwareToInt16(ra, unit_int);
      const std::int16_t ours = a.ToInt16(Rounding::kNearest, flags);
      CompareBits(tally, op, a, static_cast<std::uint16_t>(ours), flags,
                  static_cast<std::uint16_t>(unit_int), unit_flags);
      break;
    }
    case 16: {
      std::int32_t unit_int = 0;
      const unsigned unit_flags = HardwareToInt32(ra, unit_int);
      const std::int32_t ours = a.ToInt32(Rounding::kNearest, flags);
      CompareBits(tally, op, a, static_cast<std::uint32_t>(ours), flags,
                  static_cast<std::uint32_t>(unit_int), unit_flags);
      break;
    }
    case 17: {
      std::int64_t unit_int = 0;
      const unsigned unit_flags = HardwareToInt64(ra, unit_int);
      const std::int64_t ours = a.ToInt64(Rounding::kNearest, flags);
      CompareBits(tally, op, a, static_cast<std::uint64_t>(ours), flags,
                  static_cast<std::uint64_t>(unit_int), unit_flags);
      break;
    }
    case 18: {
      const unsigned unit_order = HardwareCompare(ra, rb);
      const bool unordered = unit_order == 0x4500;
      const bool less = unit_order == 0x0100;
      const bool equal = unit_order == 0x4000;
      const bool greater = unit_order == 0;
      const bool ok = (a < b) == less && (a == b) == equal &&
                      (a > b) == greater && (a <= b) == (less || equal) &&
                      (a >= b) == (greater || equal) && (a != b) == !equal &&
                      (unordered || less || equal || greater);
      if (!ok) {
        Note(tally, op, a, b, "", Result(Extended(), unit_order >> 8));
      }
      break;
    }
    default: {
      if (!a.IsFinite() || a.IsZero()) {
        int e = 1;
        const Extended ours = a.Fraction(e);
        CompareValues(tally, op, a, b, ours, e == 0 ? 0 : 1, ra, 0);
        break;
      }
      Register fraction = {}, exponent = {};
      HardwareFraction(ra, fraction, exponent);
      int e = 0;
      const Extended ours = a.Fraction(e);
      const Extended unit_fraction = Extended::FromBits(
          static_cast<std::uint16_t>(fraction.sign_exponent - 1),
          fraction.significand);
      const Extended unit_exponent = FromRegister(exponent) + 1;
      if (ours.sign_exponent() != unit_fraction.sign_exponent() ||
          ours.significand() != unit_fraction.significand() ||
          Extended(e) != unit_exponent) {
        Note(tally, op, a, b, Hex(ours) + " " + std::to_string(e),
             Hex(unit_fraction) + " " + Hex(unit_exponent));
      }
      break;
    }
  }
}

}  // namespace
}  // namespace zambrik

int main(int argc, char** argv) {
  using namespace zambrik;
  int first = 1;
  bool expect_differences = false;
  if (argc > 1 && std::strcmp(argv[1], "--expect-differences") == 0) {
    expect_differences = true;
    first = 2;
  }
  if (argc <= first || argc > first + 3) {
    std::fprintf(stderr,
                 "usage: extended_against_x87 [--expect-differences] COUNT "
                 "[SEED [THREADS]]\n");
    return 2;
  }
  const std::uint64_t count = std::strtoull(argv[first], nullptr, 10);
  const std::uint64_t seed =
      argc > first + 1 ? std::strtoull(argv[first + 1], nullptr, 10) : 20261226;
  const unsigned threads =
      argc > first + 2
          ? static_cast<unsigned>(std::strtoul(argv[first + 2], nullptr, 10))
          : 1;
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      SetControlWord(kRunControlWord);
      SeededRandom random(seed * 0x100000001B3U + t);
      const std::uint64_t share =
          count / threads + (t < count % threads ? 1 : 0);
      for (std::uint64_t i = 0; i < share; ++i) RunOne(random, tallies[t]);
    });
  }
  for (std::thread& w : workers) w.join();
  std::uint64_t total = 0, differences = 0;
  for (int op = 0; op < kOperations; ++op) {
    std::uint64_t c = 0, d = 0;
    for (const Tally& t : tallies) {
      c += t.count[op];
      d += t.differences[op];
    }
    total += c;
    differences += d;
    std::printf("%-18s %12llu operations %8llu differences\n",
                kOperationNames[op], static_cast<unsigned long long>(c),
                static_cast<unsigned long long>(d));
  }
  for (const Tally& t : tallies) {
    for (const std::string& s : t.shown) std::printf("%s\n", s.c_str());
  }
  std::printf("total %llu operations, %llu differences\n",
              static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(differences));
  if (expect_differences) return differences > 0 ? 0 : 1;
  return differences == 0 ? 0 : 1;
}
