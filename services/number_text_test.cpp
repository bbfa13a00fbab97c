#include "services/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_code.h"
#include "errors/stop_testing.h"

namespace zambrik {
namespace {

using namespace std::string_view_literals;

double FromBits(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// ---------------------------------------------------------------------------
// An exact reference for NumberText's digits, independent of the library's
// conversions: the decimal expansion of m * 2^e in big-integer arithmetic,
// then rounded by hand to 16 digits with a tie going down.
// ---------------------------------------------------------------------------

// Significant digits (no leading or trailing zeros) and the power of ten of
// the first.
struct Digits {
  std::string digits;
  int exponent;
};

bool operator==(const Digits& a, const Digits& b) {
  return a.digits == b.digits && a.exponent == b.exponent;
}

std::ostream& operator<<(std::ostream& out, const Digits& d) {
  return out << d.digits << " e" << d.exponent;
}

// A big natural number in base 10^9, least significant limb first.
using Limbs = std::vector<std::uint32_t>;
constexpr std::uint32_t kLimbBase = 1000000000;

void MultiplyBy(Limbs& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : n) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  while (carry != 0) {
    n.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    carry /= kLimbBase;
  }
}

// Multiplies n by base^count, in steps of base^step (which fits 32 bits).
void MultiplyByPower(Limbs& n, std::uint32_t base, int step, int count) {
  std::uint32_t big = 1;
  for (int i = 0; i < step; ++i) big *= base;
  for (; count >= step; count -= step) MultiplyBy(n, big);
  for (; count > 0; --count) MultiplyBy(n, base);
}

// The exact digits of a positive finite double.
Digits ExactDigits(double x) {
  int binary_exponent = 0;
  const double fraction = std::frexp(x, &binary_exponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int e = binary_exponent - 53;  // x = m * 2^e exactly.
  Limbs n = {static_cast<std::uint32_t>(m % kLimbBase),
             static_cast<std::uint32_t>(m / kLimbBase % kLimbBase),
             static_cast<std::uint32_t>(m / kLimbBase / kLimbBase)};
  // m * 2^-k = m * 5^k / 10^k.
  if (e >= 0) {
    MultiplyByPower(n, 2, 29, e);
  } else {
    MultiplyByPower(n, 5, 13, -e);
  }
  while (n.size() > 1 && n.back() == 0) n.pop_back();
  std::string text = std::to_string(n.back());
  for (std::size_t i = n.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(n[i]);
    text += std::string(9 - limb.size(), '0') + limb;
  }
  Digits exact{text, static_cast<int>(text.size()) - 1 + std::min(e, 0)};
  exact.digits.erase(exact.digits.find_last_not_of('0') + 1);
  return exact;
}

// `exact` rounded to 16 significant digits, a tie toward zero.
Digits RoundedTo16(Digits exact) {
  if (exact.digits.size() <= 16) return exact;
  const std::string tail = exact.digits.substr(16);
  exact.digits.resize(16);
  const bool up =
      tail[0] > '5' ||
      (tail[0] == '5' && tail.find_first_not_of('0', 1) != std::string::npos);
  if (up) {
    int i = 15;
    while (i >= 0 && exact.digits[i] == '9') exact.digits[i--] = '0';
    if (i < 0) {
      exact.digits = "1";
      ++exact.exponent;
    } else {
      ++exact.digits[i];
    }
  }
  exact.digits.erase(exact.digits.find_last_not_of('0') + 1);
  return exact;
}

// The digits a NumberText text shows, read back from either form.
Digits ShownDigits(const std::string& text) {
  const std::size_t d = text.find('D');
  const std::string mantissa = text.substr(1, d - 1);
  const int power = d == std::string::npos ? 0 : std::atoi(&text[d + 1]);
  const std::size_t point = mantissa.find('.');
  const int whole_places =
      static_cast<int>(point == std::string::npos ? mantissa.size() : point);
  std::string digits = mantissa;
  if (point != std::string::npos) digits.erase(point, 1);
  const std::size_t first = digits.find_first_not_of('0');
  Digits shown{digits.substr(first),
               whole_places - 1 - static_cast<int>(first) + power};
  shown.digits.erase(shown.digits.find_last_not_of('0') + 1);
  return shown;
}

// ---------------------------------------------------------------------------
// NumberText
// ---------------------------------------------------------------------------

struct NumberCase {
  double x;
  const char* text;
};

void ExpectNumberTexts(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << c.x);
    EXPECT_EQ(NumberText(c.x), c.text);
  }
}

TEST(NumberText, SignAndPlainForm) {
  ExpectNumberTexts({
      {0.0, " 0"},
      {-0.0, " 0"},  // Negative zero shows no sign.
      {7, " 7"},
      {-7, "-7"},
      {0.5, " .5"},
      {-0.5, "-.5"},
      {12.5, " 12.5"},
      {100, " 100"},
      {2147483648.0, " 2147483648"},
      {1.0 / 3, " .3333333333333333"},
      {2.0 / 3, " .6666666666666666"},
      {99.99, " 99.98999999999999"},  // 99.9899999999999948840923...
      {0.1 + 0.2, " .3"},             // 0.3000000000000000444: 17th digit.
      {3.141592653589793, " 3.141592653589793"},
      {std::sqrt(2.0), " 1.414213562373095"},
      {1e-5, " .00001"},
  });
}

TEST(NumberText, WherePlainTurnsIntoExponentForm) {
  ExpectNumberTexts({
      // 16 digit places in front of the point are still plain, 17 are not.
      {1e15, " 1000000000000000"},
      {1234567890123456.0, " 1234567890123456"},
      {1e16, " 1D+16"},
      {1.5e16, " 1.5D+16"},
      {123456789012345678.0, " 1.234567890123457D+17"},
      {1e20, " 1D+20"},
      // The last digit may stand 16 places after the point, not 17.
      {1e-16, " .0000000000000001"},
      {1.234e-13, " .0000000000001234"},
      {1.2345e-13, " 1.2345D-13"},
      {1e-17, " 1D-17"},
      {0.01 / 3, " 3.333333333333334D-03"},
      {-0.01 / 3, "-3.333333333333334D-03"},
      // Two exponent digits, three from 100 on.
      {1e99, " 1D+99"},
      {1e100, " 1D+100"},
      {1e-100, " 1D-100"},
      {DBL_MAX, " 1.797693134862316D+308"},
      {-DBL_MAX, "-1.797693134862316D+308"},
      {DBL_MIN, " 2.225073858507201D-308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
  });
}

TEST(NumberText, RoundsToNearestWithTiesTowardZero) {
  ExpectNumberTexts({
      // Exact ties: the 17th digit is a final 5. Ties to even would give
      // ...063, ...688 and ...002.
      {0x1p-24, " 5.960464477539062D-08"},
      {7 * 0x1p-23, " 8.344650268554687D-07"},
      {1000000000000001.5, " 1000000000000001"},
      {1000000000000000.5, " 1000000000000000"},
      {-1000000000000000.5, "-1000000000000000"},
      // One unit in the last place beside a tie is no longer a tie.
      {std::nextafter(0x1p-24, 1.0), " 5.960464477539064D-08"},
      {std::nextafter(0x1p-24, 0.0), " 5.960464477539062D-08"},
      // The 17th digit correctly rounded is 5, but the value lies below the
      // midpoint: 2.9001248530803844|79... and 8.81001130534950149|8...
      {0x1.73374a8b2605fp+1, " 2.900124853080384"},
      {0x1.19eb9cd43bb96p+3, " 8.810011305349501"},
      // Integers within 2^15 of a midpoint, where even 27 digits only show
      // the midpoint and the exact expansion must decide:
      // 10000090202644804999999999967232 and
      // 10000026306600635000000000032768.
      {0x1.f8e022f527b38p+102, " 1.00000902026448D+31"},
      {0x1.f8df4f8b19b88p+102, " 1.000002630660064D+31"},
  });
}

TEST(NumberText, CarryGivesTheNextPowerOfTen) {
  ExpectNumberTexts({
      // 1 - 2^-53 = .99999999999999988898: the 16th digit rounds up.
      {1 - 0x1p-53, " .9999999999999999"},
      // The doubles nearest these powers lie just below them, sixteen nines
      // and then more than half a unit: the carry changes the exponent and
      // for 1e-16 even the form.
      {1e-16, " .0000000000000001"},  // 9.9999999999999997910e-17
      {1e-6, " .000001"},             // 9.9999999999999995475e-7
      {1e-28, " 1D-28"},              // 9.9999999999999999712e-29
      {1e24, " 1D+24"},               // 999999999999999983222784
      {-1e24, "-1D+24"},
  });
}

// Every shown digit against the exact reference, over the values where
// rounding is hardest and over many ordinary ones.
TEST(NumberText, MatchesExactRounding) {
  std::vector<double> values = {
      DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(),
      DBL_MIN - std::numeric_limits<double>::denorm_min()};
  for (int k = -323; k <= 308; ++k) {
    const double power =
        std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    values.insert(values.end(), {power, std::nextafter(power, 0.0),
                                 std::nextafter(power, HUGE_VAL)});
  }
  // Every exact tie is m * 2^-q with m odd and m * 5^q of 17 digits; take
  // the smallest, the largest and a middle m for each q, and the neighbours.
  std::uint64_t five_to_q = 1;
  for (int q = 1; q <= 24; ++q) {
    five_to_q *= 5;
    const std::uint64_t lowest =
        (10000000000000000 + five_to_q - 1) / five_to_q;
    const std::uint64_t highest = std::min<std::uint64_t>(
        (1ULL << 53) - 1, 99999999999999999 / five_to_q);
    for (std::uint64_t m : {lowest, (lowest + highest) / 2, highest}) {
      m |= 1;
      if (m > highest) m -= 2;
      if (m < lowest) continue;
      const double tie = std::ldexp(static_cast<double>(m), -q);
      ASSERT_EQ(ExactDigits(tie).digits.size(), 17u);
      values.insert(values.end(), {tie, std::nextafter(tie, 0.0),
                                   std::nextafter(tie, HUGE_VAL)});
    }
  }
  std::mt19937_64 random(20240521);
  for (int i = 0; i < 200; ++i) {  // Subnormals.
    values.push_back(FromBits(random() & ((1ULL << 52) - 1)));
  }
  for (int i = 0; i < 3000; ++i) {  // Any bit pattern.
    const double x = FromBits(random());
    if (std::isfinite(x) && x != 0) values.push_back(std::fabs(x));
  }
  std::uniform_real_distribution<double> ordinary(-1e6, 1e6);
  for (int i = 0; i < 3000; ++i) values.push_back(std::fabs(ordinary(random)));

  for (const double x : values) {
    if (x == 0) continue;
    SCOPED_TRACE(testing::Message() << std::hexfloat << x);
    const std::string text = NumberText(x);
    ASSERT_EQ(text[0], ' ');
    ASSERT_LE(text.size(), 23u);
    EXPECT_EQ(ShownDigits(text), RoundedTo16(ExactDigits(x)));
    EXPECT_EQ(NumberText(-x), "-" + text.substr(1));
  }
}

// ---------------------------------------------------------------------------
// IntegerText and HexText
// ---------------------------------------------------------------------------

TEST(IntegerText, SignThenDigits) {
  const struct {
    std::int16_t v;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {9, " 9"},
      {10, " 10"},
      {-1, "-1"},
      {-10, "-10"},
      {32767, " 32767"},
      {-32767, "-32767"},
      // The one value without a positive 16-bit counterpart.
      {-32768, "-32768"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(IntegerText(c.v), c.text);
  }
}

TEST(HexText, UpperCaseDigitsOfTheTwosComplement) {
  const struct {
    std::int32_t v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {10, "A"},
      {255, "FF"},
      {4096, "1000"},
      {0x0ABCDEF0, "ABCDEF0"},  // No leading zero.
      {2147483647, "7FFFFFFF"},
      {-1, "FFFFFFFF"},
      {-2147483647 - 1, "80000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(HexText(c.v), c.text);
  }
}

// ---------------------------------------------------------------------------
// NumberPrefixValue
// ---------------------------------------------------------------------------

struct ValueCase {
  std::string_view text;
  double value;
};

void ExpectValues(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
    double value = -1;
    EXPECT_EQ(StopCodeOf([&] { value = NumberPrefixValue(c.text); }),
              std::nullopt);
    EXPECT_EQ(value, c.value);
  }
}

struct StopCase {
  std::string_view text;
  ErrorCode code;
};

void ExpectStops(const std::vector<StopCase>& cases) {
  for (const StopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
    EXPECT_EQ(StopCodeOf([&] { NumberPrefixValue(c.text); }), c.code);
  }
}

TEST(NumberPrefixValue, DecimalSyntax) {
  ExpectValues({
      {"", 0},
      {"7", 7},
      {"  -12.5e1x", -125},
      {"\t\n 7", 7},
      {"1 2 3", 123},
      {"- 1 2 . 5 E - 1", -1.25},
      {"\r7\r", 7},  // Carriage returns are ignored only inside a number.
      {".5", 0.5},
      {"+.5", 0.5},
      {"5.", 5},
      {"1e", 1},
      {"2e+", 2},
      {"2d3", 2000},
      {"2D-1", 0.2},
      {"1E2E3", 100},
      {"e5", 0},
      {"-e5", 0},
      {"-", 0},
      {".", 0},
      {"abc", 0},
      {"3+4", 3},
      {"5-3", 5},  // A sign after the mantissa is not an exponent.
      {"3e-4+1", 0.0003},
      {"1.2.3", 1.2},
      {"1,5", 1},
      {"5x%", 5},  // "%" is not right after the number.
      {"0.000123", 0.000123},
      {"000000000000000000000000000000012", 12},
      {"5e00000000000000000000000000000000000001", 50},
      {"\xE1 5", 0},    // A byte from 0x80 up ends the number.
      {"7\0005"sv, 7},  // So does a NUL.
  });
}

TEST(NumberPrefixValue, DigitsAfterTheEighteenthAreDroppedUnrounded) {
  ExpectValues({
      {"0.1234567890123456789", 0.123456789012345678},
      {"1234567890123456789", 1234567890123456780.0},
      {"1234567890123456789012.5", 1.23456789012345678e21},
      // 1 + 2^-53 (1.00000000000000011102230246251565404...) is the midpoint
      // between 1 and the next double. Eighteen digits stop below it, so
      // this gives 1, though the full text lies above the midpoint.
      {"1.0000000000000001110223024625156541", 1.0},
      {"1.0000000000000001110223024625156541e0", 1.0},
      {"1.00000000000000011102230246251565404e-0", 1.0},
  });
}

TEST(NumberPrefixValue, RoundsToTheNearestDoubleWithTiesToEven) {
  ExpectValues({
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1, a tie: even.
      {"9007199254740995", 9007199254740996.0},  // 2^53 + 3, a tie: even.
      {"1.00000000000000012", 1 + 0x1p-52},      // Just above 1 + 2^-53.
      {"3.141592653589793238", 3.141592653589793},
      {"123456789012345678e-40", 123456789012345678e-40},
      // Worked out as the product of two doubles in the x87 unit's 64-bit
      // precision, these round twice and come out a unit up.
      {"533383945644379e7", 533383945644379e7},
      {"2467259286483853d8", 2467259286483853e8},
  });
}

TEST(NumberPrefixValue, ZeroHasNoSignButAnUnderflowKeepsIt) {
  const struct {
    std::string_view text;
    bool negative;
  } cases[] = {
      {"-0", false},      {"-0.0", false},      {"-.0e5", false},
      {"0e99999", false}, {"-0e-99999", false}, {"1e-400", false},
      {"-1e-400", true},  {"-1e-99999", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const double value = NumberPrefixValue(c.text);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(std::signbit(value), c.negative);
  }
}

TEST(NumberPrefixValue, RangeOfTheDouble) {
  const double smallest = std::numeric_limits<double>::denorm_min();
  ExpectValues({
      {"1.7976931348623157e308", DBL_MAX},
      {"-1.7976931348623157e308", -DBL_MAX},
      // The 18th digit of the largest double, 1.79769313486231570|81e308, is
      // the last that is read: 0 keeps below it.
      {"1.797693134862315709e308", DBL_MAX},
      {"0.0001797693134862315709e312", DBL_MAX},
      {"2.2250738585072014e-308", DBL_MIN},
      // Just below the smallest normal: the largest subnormal.
      {"2.2250738585072011e-308", DBL_MIN - smallest},
      {"4.9406564584124654e-324", smallest},
      {"-5e-324", -smallest},
      // Half the smallest subnormal is 2.47032822920623272088e-324: above it
      // rounds up to the smallest, below it to zero.
      {"2.4703282292062328e-324", smallest},
      {"2.4703282292062327e-324", 0},
  });
  ExpectStops({
      // Above the largest double yet below the midpoint to the next power
      // of two, which would round to it: still too large.
      {"1.7976931348623158e308", ErrorCode::kOverflow},
      {"1.797693134862315710e308", ErrorCode::kOverflow},
      {"-1.7976931348623158e308", ErrorCode::kOverflow},
      {"1e400", ErrorCode::kOverflow},
      {"1e309", ErrorCode::kOverflow},
      {"0.1e310", ErrorCode::kOverflow},
      {"1e99999999999999999999", ErrorCode::kOverflow},
  });
}

TEST(NumberPrefixValue, OnlyTheFirst255CharactersOfTheNumberCount) {
  const std::string gap253(253, ' ');
  const std::string gap254(254, ' ');
  ExpectValues({
      {"1" + gap253 + "2", 12},           // "2" is the 255th character.
      {"1" + gap254 + "2", 1},            // "2" is the 256th.
      {"   1" + gap254 + "2", 1},         // Counted after the leading blanks.
      {std::string(300, '\r') + "5", 0},  // Carriage returns do count.
      {std::string(300, ' ') + "5", 5},
      {"2.5" + std::string(252, ' ') + "%", 2.5},  // "%" is not examined.
      {"." + std::string(300, '0') + "1", 0},
      {std::string(10000, '9'),
       std::strtod(("999999999999999999e" + std::to_string(255 - 18)).c_str(),
                   nullptr)},
  });
  ExpectStops({
      {"2.5" + std::string(251, ' ') + "%", ErrorCode::kTypeMismatch},
  });
}

TEST(NumberPrefixValue, DecimalTypeSuffixes) {
  ExpectValues({
      {"5%", 5},
      {"5 %", 5},
      {"-32768%", -32768},
      {"32767%", 32767},
      {"-0%", 0},
      {"000000000000000000000000000005%", 5},
      {"40000&", 40000},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"1.5#", 1.5},
      {"7!", 7},
      {"#", 0},
      {"!", 0},
      {"5%junk", 5},
  });
  ExpectStops({
      {"2.5%", ErrorCode::kTypeMismatch},
      {"5.%", ErrorCode::kTypeMismatch},   // A point: not a whole number.
      {"1e2%", ErrorCode::kTypeMismatch},  // An exponent: not a whole number.
      {"40000%", ErrorCode::kTypeMismatch},
      {"32768%", ErrorCode::kTypeMismatch},
      {"-32769%", ErrorCode::kTypeMismatch},
      {"3000000000&", ErrorCode::kTypeMismatch},
      {"2147483648&", ErrorCode::kTypeMismatch},
      // Far beyond any range, with digits dropped.
      {"1234567890123456789%", ErrorCode::kTypeMismatch},
      // No digit: no whole number.
      {"%", ErrorCode::kTypeMismatch},
      {"+%", ErrorCode::kTypeMismatch},
      {".&", ErrorCode::kTypeMismatch},
      // A sign or a carriage return in front of "&" makes it a suffix.
      {"-&hff", ErrorCode::kTypeMismatch},
      {"+&hff", ErrorCode::kTypeMismatch},
      {"\r&hff", ErrorCode::kTypeMismatch},
      // The suffix is checked before the overflow.
      {"1e400%", ErrorCode::kTypeMismatch},
      {"1e400&", ErrorCode::kTypeMismatch},
      {"1e400#", ErrorCode::kOverflow},
      {"1e400!", ErrorCode::kOverflow},
  });
}

TEST(NumberPrefixValue, HexadecimalAndOctal) {
  ExpectValues({
      {"&hff", 255},
      {"&HFF", 255},
      {"  &hff", 255},
      {"&hff+1", 255},
      {"&hffff", -1},  // Up to &hffff the 16-bit reading.
      {"&h8000", -32768},
      {"&h7fff", 32767},
      {"&hffff&", 65535},  // A "&" after the digits asks for 32 bits.
      {"&h10000", 65536},
      {"&h7fffffff", 2147483647},
      {"&hffffffff", -1},
      {"&h80000000", -2147483648.0},
      {"&h-1f", -31},
      {"&h+10", 16},
      {"&h-0", 0},
      {"&h-8000", -32768},
      {"&h-80000000", -2147483648.0},
      // 2^31 + 1 with "-" changes the sign: -(2^31 + 1) modulo 2^32.
      {"&h-80000001", 2147483647},
      // Worth 2^32 or more: the low 32 bits.
      {"&h100000001", 1},
      {"&h123456789", 0x23456789},
      {"&h" + std::string(10000, 'f'), -1},
      {"&h" + std::string(300, '0') + "ff", 255},
      {"&o777", 511},
      {"&O17", 15},
      {"&17", 15},  // Any other character: octal, and it is the first digit.
      {"&-17", -15},
      {"&78", 7},
      {"&o8", 0},
      {"&h", 0},
      {"&hz", 0},
      {"&", 0},
      {"&h 1f", 0},  // Nothing is skipped after the "&".
      {"&hff %", 255},
      {"&hff#", 255},
      {"&hff!", 255},
  });
}

TEST(NumberPrefixValue, HexadecimalTypeSuffixes) {
  ExpectValues({
      {"&h7fffffff&", 2147483647},
      {"&h-80000000&", -2147483648.0},
      {"&hffff%", -1},
      {"&h7fff%", 32767},
      {"&h-1%", -1},
      {"&h-8000%", -32768},
  });
  ExpectStops({
      {"&h80000000&", ErrorCode::kTypeMismatch},  // The sign changes.
      {"&hffffffff&", ErrorCode::kTypeMismatch},
      {"&h100000000&", ErrorCode::kTypeMismatch},
      {"&h10000%", ErrorCode::kTypeMismatch},
      {"&hffffffff%", ErrorCode::kTypeMismatch},
      {"&h-8001%", ErrorCode::kTypeMismatch},
      // No digit after the prefix.
      {"&h&", ErrorCode::kTypeMismatch},
      {"&h%", ErrorCode::kTypeMismatch},
      {"&%", ErrorCode::kTypeMismatch},
      {"&&", ErrorCode::kTypeMismatch},
      {"&h-%", ErrorCode::kTypeMismatch},
  });
}

// Whatever the text, a finite value or a stop with 6 or 13.
TEST(NumberPrefixValue, AnyTextGivesAValueOrANumberedStop) {
  std::vector<std::string> texts = {
      std::string(10000, '-'),        std::string(10000, '&'),
      std::string(10000, '.'),        std::string(10000, '\r'),
      "1e" + std::string(10000, '9'), "1e-" + std::string(10000, '9'),
      "&o" + std::string(10000, '7'), std::string(10000, '\0'),
  };
  for (int byte = 0; byte < 256; ++byte) {
    texts.push_back(std::string(1, static_cast<char>(byte)) + "1");
  }
  std::mt19937 random(7);
  const std::string alphabet = "0123456789+-.eEdDhHoO&%#! \t\r\nabfxz\x80\xff";
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 40, ' ');
    for (char& c : text) {
      c = random() % 4 == 0 ? static_cast<char>(random())
                            : alphabet[random() % alphabet.size()];
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    double value = 0;
    const std::optional<ErrorCode> code =
        StopCodeOf([&] { value = NumberPrefixValue(text); });
    if (code) {
      EXPECT_TRUE(*code == ErrorCode::kOverflow ||
                  *code == ErrorCode::kTypeMismatch)
          << "'" << text << "' stopped with " << CodeValue(*code);
    } else {
      EXPECT_TRUE(std::isfinite(value)) << "'" << text << "'";
    }
  }
}

}  // namespace
}  // namespace zambrik
