// Our extended type against the x87 unit itself: every operation, each
// result's bits and each operation's flags (the status word's exception bits)
// compared, first over named boundary operands, then over a seeded sweep of
// operands drawn to hit the hard places.
//
//   extended_against_x87 COUNT [SEED [THREADS]]
//       the boundary operands, then COUNT seeded operations shared out among
//       THREADS threads (each its own generator, seeded from SEED and its
//       number); prints the count of each operation and the differences
//       (the first few in full), and fails when there is one.
//   extended_against_x87 --expect-differences COUNT [SEED [THREADS]]
//       the same, but fails when there is none: for a build whose rounding
//       was made wrong on purpose, which the comparison must catch.
//
// The boundary operands follow TestFloat's case tables: zeros, the smallest
// and largest subnormals and normals, infinities, quiet and signaling NaNs,
// the values next to 1 and 2^63 and the edges of the double's, the single's
// and the whole-number stores' ranges, each operation over every pair (or
// every one) of them.
//
// The unit runs with the control word 0x037F (64-bit precision, round to
// nearest, every exception masked), as the numeric rules have it; only the
// rounding of frndint is changed, around that one instruction.

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "services/extended.h"
#include "tests/seeded_random.h"

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "the reference is the x87 unit's 80-bit long double");

namespace zambrik {
namespace {

// ---------------------------------------------------------------------------
// The operations
// ---------------------------------------------------------------------------

enum class Operation {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kRemainder,
  kExactProduct,
  kSquareRoot,
  kRoundNearest,
  kRoundDown,
  kRoundUp,
  kRoundTowardZero,
  kScale,
  kToDouble,
  kToSingle,
  kFromDouble,
  kFromSingle,
  kToInt16,
  kToInt32,
  kToInt64,
  kCompare,
  kFraction,
  kCount
};

constexpr int kOperations = static_cast<int>(Operation::kCount);

constexpr struct {
  Operation operation;
  const char* name;
} kOperationNames[] = {
    {Operation::kAdd, "add"},
    {Operation::kSubtract, "subtract"},
    {Operation::kMultiply, "multiply"},
    {Operation::kDivide, "divide"},
    {Operation::kRemainder, "remainder"},
    {Operation::kExactProduct, "exact-product"},
    {Operation::kSquareRoot, "sqrt"},
    {Operation::kRoundNearest, "round"},
    {Operation::kRoundDown, "round-down"},
    {Operation::kRoundUp, "round-up"},
    {Operation::kRoundTowardZero, "round-toward-zero"},
    {Operation::kScale, "scale"},
    {Operation::kToDouble, "to-double"},
    {Operation::kToSingle, "to-single"},
    {Operation::kFromDouble, "from-double"},
    {Operation::kFromSingle, "from-single"},
    {Operation::kToInt16, "to-int16"},
    {Operation::kToInt32, "to-int32"},
    {Operation::kToInt64, "to-int64"},
    {Operation::kCompare, "compare"},
    {Operation::kFraction, "fraction"},
};

constexpr bool NamesInOrder() {
  for (int i = 0; i < kOperations; ++i) {
    if (static_cast<int>(kOperationNames[i].operation) != i) return false;
  }
  return true;
}
static_assert(std::size(kOperationNames) == kOperations && NamesInOrder(),
              "one name for each operation, in the enum's order");

const char* NameOf(Operation op) {
  return kOperationNames[static_cast<int>(op)].name;
}

// ---------------------------------------------------------------------------
// The unit
// ---------------------------------------------------------------------------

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

long double LongDouble(Extended x) {
  const Register r = ToRegister(x);
  long double value = 0;
  std::memcpy(&value, &r, 10);
  return value;
}

Extended FromLongDouble(long double x) {
  Register r = {};
  std::memcpy(&r, &x, 10);
  return FromRegister(r);
}

constexpr unsigned kFlagMask = 0x3F;
constexpr std::uint16_t kRunControlWord = 0x037F;

void SetControlWord(std::uint16_t control) {
  asm volatile("fldcw %0" : : "m"(control) : "memory");
}

// Each step on the unit clears the exception flags, runs its instructions
// on values loaded from memory (an 80-bit load raises nothing), stores the
// result and reads the status word's flags. A binary step has a in st(0)
// and b in st(1).
#define ZAMBRIK_UNIT_BINARY(name, instructions)                           \
  unsigned name(const Register& a, const Register& b, Register& result) { \
    std::uint16_t status = 0;                                             \
    asm volatile("fnclex\n\tfldt %3\n\tfldt %2\n" instructions            \
                 "\n\tfstpt %0\n\tfstp %%st(0)\n\tfnstsw %1"              \
                 : "=m"(result), "=m"(status)                             \
                 : "m"(a), "m"(b)                                         \
                 : "ax", "memory");                                       \
    return status & kFlagMask;                                            \
  }

#define ZAMBRIK_UNIT_UNARY(name, In, Out, instructions)    \
  unsigned name(const In& a, Out& result) {                \
    std::uint16_t status = 0;                              \
    asm volatile("fnclex\n\t" instructions "\n\tfnstsw %1" \
                 : "=m"(result), "=m"(status)              \
                 : "m"(a)                                  \
                 : "memory");                              \
    return status & kFlagMask;                             \
  }

ZAMBRIK_UNIT_BINARY(UnitAdd, "\tfadd %%st(1), %%st")
ZAMBRIK_UNIT_BINARY(UnitSubtract, "\tfsub %%st(1), %%st")
ZAMBRIK_UNIT_BINARY(UnitMultiply, "\tfmul %%st(1), %%st")
ZAMBRIK_UNIT_BINARY(UnitDivide, "\tfdiv %%st(1), %%st")
// fprem until the remainder is complete (C2 clear).
ZAMBRIK_UNIT_BINARY(
    UnitRemainder, "1:\n\tfprem\n\tfnstsw %%ax\n\ttestw $0x400, %%ax\n\tjnz 1b")
// a * 2^b for a whole b.
ZAMBRIK_UNIT_BINARY(UnitScale, "\tfscale")

ZAMBRIK_UNIT_UNARY(UnitSquareRoot, Register, Register,
                   "fldt %2\n\tfsqrt\n\tfstpt %0")
ZAMBRIK_UNIT_UNARY(UnitToDouble, Register, double, "fldt %2\n\tfstpl %0")
ZAMBRIK_UNIT_UNARY(UnitToSingle, Register, float, "fldt %2\n\tfstps %0")
ZAMBRIK_UNIT_UNARY(UnitFromDouble, double, Register, "fldl %2\n\tfstpt %0")
ZAMBRIK_UNIT_UNARY(UnitFromSingle, float, Register, "flds %2\n\tfstpt %0")
ZAMBRIK_UNIT_UNARY(UnitToInt16, Register, std::int16_t, "fldt %2\n\tfistps %0")
ZAMBRIK_UNIT_UNARY(UnitToInt32, Register, std::int32_t, "fldt %2\n\tfistpl %0")
ZAMBRIK_UNIT_UNARY(UnitToInt64, Register, std::int64_t, "fldt %2\n\tfistpll %0")

unsigned UnitRoundToWhole(const Register& a, Rounding rounding,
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

// The condition bits C3, C2 and C0 of an unordered comparison of a with b.
unsigned UnitCompare(const Register& a, const Register& b) {
  std::uint16_t status = 0;
  asm volatile("fldt %2\n\tfldt %1\n\tfucompp\n\tfnstsw %0"
               : "=m"(status)
               : "m"(a), "m"(b)
               : "memory");
  return status & 0x4500;
}

// The unit's fxtract, as C's frexp has it: significand / 2, exponent + 1.
void UnitFraction(const Register& a, Register& fraction, Register& exponent) {
  asm volatile("fldt %2\n\tfxtract\n\tfstpt %0\n\tfstpt %1"
               : "=m"(fraction), "=m"(exponent)
               : "m"(a)
               : "memory");
}

// a * b as the rounded product and its exact rest, by Dekker's product in
// the unit's own arithmetic (Veltkamp's split with 2^32 + 1): exact where
// nothing overflows or becomes subnormal.
void UnitExactProduct(Extended a, Extended b, Extended& head, Extended& tail) {
  const long double x = LongDouble(a), y = LongDouble(b);
  constexpr long double kSplitter = 4294967297.0L;  // 2^32 + 1
  const long double product = x * y;
  const long double sx = kSplitter * x, sy = kSplitter * y;
  const long double xh = sx - (sx - x), yh = sy - (sy - y);
  const long double xl = x - xh, yl = y - yh;
  const long double error = ((xh * yh - product) + xh * yl + xl * yh) + xl * yl;
  head = FromLongDouble(product);
  tail = FromLongDouble(error);
}

// ---------------------------------------------------------------------------
// The boundary operands
// ---------------------------------------------------------------------------

constexpr std::uint64_t kTop = 1ULL << 63;
constexpr std::uint64_t kOnes = ~0ULL;
constexpr int kBias = Extended::kBias;
constexpr std::uint16_t kInfinityField = Extended::kMaxField;
constexpr std::uint16_t kLargestField = Extended::kMaxField - 1;

constexpr Extended Bits(int sign_exponent, std::uint64_t significand) {
  return Extended::FromBits(static_cast<std::uint16_t>(sign_exponent),
                            significand);
}

constexpr Extended Negative(Extended x) { return -x; }

// 2^k times a significand, for k a normal value's exponent.
constexpr Extended Power(int k, std::uint64_t significand = kTop) {
  return Bits(kBias + k, significand);
}

constexpr struct {
  const char* name;
  Extended value;
} kNamedOperands[] = {
    {"+0", Bits(0, 0)},
    {"-0", Bits(Extended::kSignBit, 0)},
    {"the smallest subnormal", Bits(0, 1)},
    {"the largest subnormal", Bits(0, kOnes >> 1)},
    {"the smallest normal", Bits(1, kTop)},
    {"the next above the smallest normal", Bits(1, kTop + 1)},
    {"the next below the largest", Bits(kLargestField, kOnes - 1)},
    {"the largest", Bits(kLargestField, kOnes)},
    {"-the largest", Negative(Bits(kLargestField, kOnes))},
    {"+infinity", Bits(kInfinityField, kTop)},
    {"-infinity", Negative(Bits(kInfinityField, kTop))},
    {"a quiet NaN", Bits(kInfinityField, 0xC000000000000000U)},
    {"the default NaN (negative, quiet)",
     Negative(Bits(kInfinityField, 0xC000000000000000U))},
    {"a quiet NaN with the lowest payload",
     Bits(kInfinityField, 0xC000000000000001U)},
    {"a signaling NaN", Bits(kInfinityField, 0xA000000000000000U)},
    {"a negative signaling NaN with the lowest payload",
     Negative(Bits(kInfinityField, kTop + 1))},
    {"1", Power(0)},
    {"-1", Negative(Power(0))},
    {"the next above 1", Power(0, kTop + 1)},
    {"the next below 1", Power(-1, kOnes)},
    {"1/2", Power(-1)},
    {"3/2, a tie of the whole roundings", Power(0, 0xC000000000000000U)},
    {"-5/2", Negative(Power(1, 0xA000000000000000U))},
    {"3", Power(1, 0xC000000000000000U)},
    {"2^63", Power(63)},
    {"the next below 2^63 (2^63 - 1/2)", Power(62, kOnes)},
    {"the next above 2^63", Power(63, kTop + 1)},
    {"-2^63", Negative(Power(63))},
    {"2^64", Power(64)},
    {"32767.5, a tie at the 16-bit store's end",
     Power(14, 0xFFFF000000000000U)},
    {"-32768.5", Negative(Power(15, 0x8000800000000000U))},
    {"2^31 - 1/2", Power(30, 0xFFFFFFFF00000000U)},
    {"-2^31", Negative(Power(31))},
    {"1 + 2^-53, a double's tie to even", Power(0, kTop | 0x400)},
    {"1 + 3 * 2^-53, a double's tie up", Power(0, kTop | 0xC00)},
    {"1 + 2^-24, a single's tie", Power(0, kTop | (1ULL << 39))},
    {"the largest double", Power(1023, 0xFFFFFFFFFFFFF800U)},
    {"the largest double's tie up, to an overflow",
     Power(1023, 0xFFFFFFFFFFFFFC00U)},
    {"the next below that tie", Power(1023, 0xFFFFFFFFFFFFFBFFU)},
    {"2^1024", Power(1024)},
    {"the smallest normal double", Power(-1022)},
    {"the next below it, rounding up to it", Power(-1023, kOnes)},
    {"the smallest subnormal double", Power(-1074)},
    {"half of it, a tie to 0", Power(-1075)},
    {"the next above that half", Power(-1075, kTop + 1)},
    {"the largest single", Power(127, 0xFFFFFF0000000000U)},
    {"the largest single's tie up", Power(127, 0xFFFFFF8000000000U)},
    {"the smallest normal single", Power(-126)},
    {"the smallest subnormal single", Power(-149)},
    {"half of it", Power(-150)},
};

// Each exponent's edges: the fields next to both ends of the range and to
// 1, each with the smallest, the next and the largest significand, of
// either sign.
constexpr int kEdgeFields[] = {
    1, 2, kBias - 1, kBias, kBias + 1, kLargestField - 1, kLargestField};
constexpr std::uint64_t kEdgeSignificands[] = {kTop, kTop + 1, kOnes};

std::vector<Extended> BoundaryOperands() {
  std::vector<Extended> operands;
  for (const auto& named : kNamedOperands) operands.push_back(named.value);
  for (const int field : kEdgeFields) {
    for (const std::uint64_t significand : kEdgeSignificands) {
      operands.push_back(Bits(field, significand));
      operands.push_back(Negative(Bits(field, significand)));
    }
  }
  return operands;
}

// Scales past both ends of the range, to them and within it.
constexpr int kBoundaryScales[] = {-40000, -32768, -16446, -16445, -1,   0,
                                   1,      63,     16383,  16384,  40000};

// Doubles and singles to load: zeros, the subnormal and normal edges, the
// largest, infinities, quiet and signaling NaNs, 1 and its neighbours.
constexpr std::uint64_t kBoundaryDoubles[] = {
    0,
    1ULL << 63,
    1,
    0x000FFFFFFFFFFFFFU,
    0x0010000000000000U,
    0x7FEFFFFFFFFFFFFFU,
    0x7FF0000000000000U,
    0xFFF0000000000000U,
    0x7FF8000000000000U,
    0x7FF0000000000001U,
    0xFFF4000000000000U,
    0x3FF0000000000000U,
    0x3FF0000000000001U,
    0x3FEFFFFFFFFFFFFFU,
};
constexpr std::uint32_t kBoundarySingles[] = {
    0,           0x80000000U, 1,           0x007FFFFFU, 0x00800000U,
    0x7F7FFFFFU, 0x7F800000U, 0xFF800000U, 0x7FC00000U, 0x7F800001U,
    0xFFA00000U, 0x3F800000U, 0x3F800001U, 0x3F7FFFFFU,
};

// ---------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------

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

template <typename T>
std::uint64_t BitsOf(T x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof x);
  return bits;
}

// Counts one comparison of `op` on a and b, and notes it when ours and the
// unit's differ.
void Count(Tally& tally, Operation op, bool same, Extended a, Extended b,
           const std::string& ours, const std::string& unit) {
  const int i = static_cast<int>(op);
  ++tally.count[i];
  if (same) return;
  ++tally.differences[i];
  if (tally.shown.size() < 20) {
    tally.shown.push_back(std::string(NameOf(op)) + " " + Hex(a) + " " +
                          Hex(b) + ": ours " + ours + ", x87 " + unit);
  }
}

void CompareValues(Tally& tally, Operation op, Extended a, Extended b,
                   Extended ours, unsigned our_flags, const Register& unit,
                   unsigned unit_flags) {
  const bool same = ours.sign_exponent() == unit.sign_exponent &&
                    ours.significand() == unit.significand &&
                    our_flags == unit_flags;
  Count(tally, op, same, a, b, Result(ours, our_flags),
        Result(FromRegister(unit), unit_flags));
}

// A store to a double, a single or a whole number: its bits and flags.
template <typename Stored>
void CompareStore(Tally& tally, Operation op, Extended a, Stored ours,
                  unsigned our_flags,
                  unsigned (*unit_store)(const Register&, Stored&)) {
  Stored unit{};
  const unsigned unit_flags = unit_store(ToRegister(a), unit);
  Count(tally, op, BitsOf(ours) == BitsOf(unit) && our_flags == unit_flags, a,
        Extended(), Result(BitsOf(ours), our_flags),
        Result(BitsOf(unit), unit_flags));
}

// A load of a double's or a single's bits.
template <typename Narrow>
void CompareLoad(Tally& tally, Operation op, std::uint64_t bits,
                 Extended (*ours_load)(Narrow, unsigned&),
                 unsigned (*unit_load)(const Narrow&, Register&)) {
  Narrow x{};
  std::memcpy(&x, &bits, sizeof x);
  unsigned flags = 0;
  const Extended ours = ours_load(x, flags);
  Register unit = {};
  const unsigned unit_flags = unit_load(x, unit);
  CompareValues(tally, op, Extended::FromUint64(bits), Extended(), ours, flags,
                unit, unit_flags);
}

constexpr struct {
  Operation operation;
  Extended (*ours)(Extended, Extended, unsigned&);
  unsigned (*unit)(const Register&, const Register&, Register&);
} kBinaryOperations[] = {
    {Operation::kAdd, Extended::Add, UnitAdd},
    {Operation::kSubtract, Extended::Subtract, UnitSubtract},
    {Operation::kMultiply, Extended::Multiply, UnitMultiply},
    {Operation::kDivide, Extended::Divide, UnitDivide},
    {Operation::kRemainder, Extended::Remainder, UnitRemainder},
};

constexpr struct {
  Operation operation;
  Rounding rounding;
} kWholeRoundings[] = {
    {Operation::kRoundNearest, Rounding::kNearest},
    {Operation::kRoundDown, Rounding::kDown},
    {Operation::kRoundUp, Rounding::kUp},
    {Operation::kRoundTowardZero, Rounding::kTowardZero},
};

// The operands of one operation: two extended values, a whole scale, and
// the bits of a double or a single to load.
struct Operands {
  Extended a;
  Extended b;
  int scale = 0;
  std::uint64_t load_bits = 0;
};

void CompareExactProduct(Tally& tally, Extended a, Extended b) {
  Extended head, tail;
  // Where ours gives no exact product, nothing is compared; nor where
  // Dekker's split would overflow on the unit (an operand within 2^33 of
  // the largest).
  if (!Extended::ExactProduct(a, b, head, tail)) return;
  if (a.exponent_field() > kLargestField - 33 ||
      b.exponent_field() > kLargestField - 33) {
    return;
  }
  Extended unit_head, unit_tail;
  UnitExactProduct(a, b, unit_head, unit_tail);
  const bool same = head.sign_exponent() == unit_head.sign_exponent() &&
                    head.significand() == unit_head.significand() &&
                    tail.sign_exponent() == unit_tail.sign_exponent() &&
                    tail.significand() == unit_tail.significand();
  Count(tally, Operation::kExactProduct, same, a, b,
        Hex(head) + " + " + Hex(tail), Hex(unit_head) + " + " + Hex(unit_tail));
}

void CompareOrder(Tally& tally, Extended a, Extended b) {
  const unsigned unit_order = UnitCompare(ToRegister(a), ToRegister(b));
  const bool unordered = unit_order == 0x4500;
  const bool less = unit_order == 0x0100;
  const bool equal = unit_order == 0x4000;
  const bool greater = unit_order == 0;
  const bool same = (a < b) == less && (a == b) == equal &&
                    (a > b) == greater && (a <= b) == (less || equal) &&
                    (a >= b) == (greater || equal) && (a != b) == !equal &&
                    (unordered || less || equal || greater);
  Count(tally, Operation::kCompare, same, a, b, "",
        Result(Extended(), unit_order >> 8));
}

void CompareFraction(Tally& tally, Extended a) {
  int e = 0;
  const Extended ours = a.Fraction(e);
  if (!a.IsFinite() || a.IsZero()) {
    // Itself and 0, which fxtract does not give for these.
    Count(tally, Operation::kFraction,
          ours.sign_exponent() == a.sign_exponent() &&
              ours.significand() == a.significand() && e == 0,
          a, Extended(), Hex(ours) + " " + std::to_string(e), Hex(a) + " 0");
    return;
  }
  Register fraction = {}, exponent = {};
  UnitFraction(ToRegister(a), fraction, exponent);
  const Extended unit_fraction =
      Bits(fraction.sign_exponent - 1, fraction.significand);
  const Extended unit_exponent = FromRegister(exponent) + 1;
  Count(tally, Operation::kFraction,
        ours.sign_exponent() == unit_fraction.sign_exponent() &&
            ours.significand() == unit_fraction.significand() &&
            Extended(e) == unit_exponent,
        a, Extended(), Hex(ours) + " " + std::to_string(e),
        Hex(unit_fraction) + " " + Hex(unit_exponent));
}

void Compare(Operation op, const Operands& x, Tally& tally) {
  const Extended a = x.a, b = x.b;
  const Register ra = ToRegister(a);
  Register unit = {};
  unsigned flags = 0;
  for (const auto& row : kBinaryOperations) {
    if (row.operation != op) continue;
    const Extended ours = row.ours(a, b, flags);
    unsigned unit_flags = row.unit(ra, ToRegister(b), unit);
    // fprem works in partial steps of an implementation's own length when
    // the exponents lie 64 or more apart, and a step that leaves a
    // subnormal partial remainder flags it as an operand of the next: a
    // condition of the steps, not of the remainder.
    if (op == Operation::kRemainder) {
      unit_flags =
          (unit_flags & ~kExtendedDenormal) | (flags & kExtendedDenormal);
    }
    CompareValues(tally, op, a, b, ours, flags, unit, unit_flags);
    return;
  }
  for (const auto& row : kWholeRoundings) {
    if (row.operation != op) continue;
    const Extended ours = Extended::RoundToWhole(a, row.rounding, flags);
    const unsigned unit_flags = UnitRoundToWhole(ra, row.rounding, unit);
    CompareValues(tally, op, a, b, ours, flags, unit, unit_flags);
    return;
  }
  switch (op) {
    case Operation::kExactProduct:
      CompareExactProduct(tally, a, b);
      break;
    case Operation::kSquareRoot: {
      const Extended ours = Extended::SquareRoot(a, flags);
      const unsigned unit_flags = UnitSquareRoot(ra, unit);
      CompareValues(tally, op, a, b, ours, flags, unit, unit_flags);
      break;
    }
    case Operation::kScale: {
      const Extended n = Extended::FromInt64(x.scale);
      const Extended ours = Extended::Scale(a, x.scale, flags);
      const unsigned unit_flags = UnitScale(ra, ToRegister(n), unit);
      CompareValues(tally, op, a, n, ours, flags, unit, unit_flags);
      break;
    }
    // (Each result is had first: an argument's order of evaluation is the
    // compiler's.)
    case Operation::kToDouble: {
      const double ours = a.ToDouble(flags);
      CompareStore(tally, op, a, ours, flags, UnitToDouble);
      break;
    }
    case Operation::kToSingle: {
      const float ours = a.ToSingle(flags);
      CompareStore(tally, op, a, ours, flags, UnitToSingle);
      break;
    }
    case Operation::kToInt16: {
      const std::int16_t ours = a.ToInt16(Rounding::kNearest, flags);
      CompareStore(tally, op, a, ours, flags, UnitToInt16);
      break;
    }
    case Operation::kToInt32: {
      const std::int32_t ours = a.ToInt32(Rounding::kNearest, flags);
      CompareStore(tally, op, a, ours, flags, UnitToInt32);
      break;
    }
    case Operation::kToInt64: {
      const std::int64_t ours = a.ToInt64(Rounding::kNearest, flags);
      CompareStore(tally, op, a, ours, flags, UnitToInt64);
      break;
    }
    case Operation::kFromDouble:
      CompareLoad<double>(tally, op, x.load_bits, Extended::FromDouble,
                          UnitFromDouble);
      break;
    case Operation::kFromSingle:
      CompareLoad<float>(tally, op, x.load_bits, Extended::FromSingle,
                         UnitFromSingle);
      break;
    case Operation::kCompare:
      CompareOrder(tally, a, b);
      break;
    case Operation::kFraction:
      CompareFraction(tally, a);
      break;
    default:
      break;
  }
}

// Every operation over the boundary operands: a binary one over every pair,
// the others over each one (a scale with each boundary scale, a load over
// the boundary doubles and singles).
void CompareBoundaries(Tally& tally) {
  const std::vector<Extended> operands = BoundaryOperands();
  for (int i = 0; i < kOperations; ++i) {
    const Operation op = static_cast<Operation>(i);
    switch (op) {
      case Operation::kFromDouble:
        for (const std::uint64_t bits : kBoundaryDoubles) {
          Compare(op, {Extended(), Extended(), 0, bits}, tally);
        }
        break;
      case Operation::kFromSingle:
        for (const std::uint32_t bits : kBoundarySingles) {
          Compare(op, {Extended(), Extended(), 0, bits}, tally);
        }
        break;
      case Operation::kScale:
        for (const Extended a : operands) {
          for (const int n : kBoundaryScales) {
            Compare(op, {a, Extended(), n, 0}, tally);
          }
        }
        break;
      case Operation::kAdd:
      case Operation::kSubtract:
      case Operation::kMultiply:
      case Operation::kDivide:
      case Operation::kRemainder:
      case Operation::kExactProduct:
      case Operation::kCompare:
        for (const Extended a : operands) {
          for (const Extended b : operands) Compare(op, {a, b, 0, 0}, tally);
        }
        break;
      default:
        for (const Extended a : operands) Compare(op, {a, a, 0, 0}, tally);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// The seeded operands
// ---------------------------------------------------------------------------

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
      return Extended::kMaxField - 1 - static_cast<int>(random.Below(3));
    case 2:
      return Extended::kMaxField;  // infinities and NaNs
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
      return 1 + static_cast<int>(random.Below(Extended::kMaxField - 1));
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
    if (field == Extended::kMaxField && random.Below(3) == 0) {
      significand = 1ULL << 63;
    }
  }
  const std::uint16_t sign = random.Below(2) == 0 ? 0 : Extended::kSignBit;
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
  if (field < 1 || field > Extended::kMaxField - 1) return DrawValue(random);
  std::uint64_t significand =
      a.significand() + random.Below(9) - 4 +
      (random.Below(2) == 0 ? 0 : random.Next() >> random.Below(64));
  significand |= 1ULL << 63;
  const std::uint16_t sign = random.Below(2) == 0
                                 ? a.sign_exponent() & Extended::kSignBit
                                 : Extended::kSignBit;
  return Extended::FromBits(static_cast<std::uint16_t>(sign | field),
                            significand);
}

// A double's or a single's bits of any exponent, subnormals, infinities and
// NaNs included.
std::uint64_t DrawLoadBits(SeededRandom& random, int exponent_bits,
                           int fraction_bits) {
  const int width = 1 + exponent_bits + fraction_bits;
  const std::uint64_t field = ((1ULL << exponent_bits) - 1) << fraction_bits;
  std::uint64_t bits = random.Next();
  if (width < 64) bits &= (1ULL << width) - 1;
  switch (random.Below(4)) {
    case 0:
      bits &= ~field;
      break;
    case 1:
      bits |= field;
      break;
    case 2:
      bits &= (1ULL << (width - 1)) | field;
      break;
    default:
      break;
  }
  return bits;
}

void CompareOne(SeededRandom& random, Tally& tally) {
  const Operation op = static_cast<Operation>(random.Below(kOperations));
  Operands x;
  x.a = DrawValue(random);
  x.b = DrawPartner(random, x.a);
  if (op == Operation::kScale) {
    // A whole scale, mostly small, sometimes far beyond the range.
    x.scale = random.Below(4) == 0
                  ? static_cast<int>(random.Below(80000)) - 40000
                  : static_cast<int>(random.Below(200)) - 100;
  } else if (op == Operation::kFromDouble) {
    x.load_bits = DrawLoadBits(random, 11, 52);
  } else if (op == Operation::kFromSingle) {
    x.load_bits = DrawLoadBits(random, 8, 23);
  }
  Compare(op, x, tally);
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
  Tally boundaries;
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  workers.emplace_back([&] {
    SetControlWord(kRunControlWord);
    CompareBoundaries(boundaries);
  });
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      SetControlWord(kRunControlWord);
      SeededRandom random(seed * 0x100000001B3U + t);
      const std::uint64_t share =
          count / threads + (t < count % threads ? 1 : 0);
      for (std::uint64_t i = 0; i < share; ++i) CompareOne(random, tallies[t]);
    });
  }
  for (std::thread& w : workers) w.join();
  std::uint64_t total = 0, differences = 0;
  std::printf("%-18s %10s %12s %11s\n", "", "boundary", "seeded",
              "differences");
  for (int op = 0; op < kOperations; ++op) {
    std::uint64_t seeded = 0, d = boundaries.differences[op];
    for (const Tally& t : tallies) {
      seeded += t.count[op];
      d += t.differences[op];
    }
    total += boundaries.count[op] + seeded;
    differences += d;
    std::printf("%-18s %10llu %12llu %11llu\n",
                NameOf(static_cast<Operation>(op)),
                static_cast<unsigned long long>(boundaries.count[op]),
                static_cast<unsigned long long>(seeded),
                static_cast<unsigned long long>(d));
  }
  for (const std::string& s : boundaries.shown) std::printf("%s\n", s.c_str());
  for (const Tally& t : tallies) {
    for (const std::string& s : t.shown) std::printf("%s\n", s.c_str());
  }
  std::printf("total %llu operations, %llu differences\n",
              static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(differences));
  if (expect_differences) return differences > 0 ? 0 : 1;
  return differences == 0 ? 0 : 1;
}
