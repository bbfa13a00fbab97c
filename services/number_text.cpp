#include "services/number_text.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "errors/error_stop.h"
#include "services/decimal_reading.h"

namespace zambrik {
namespace {

// The floating-point form of std::to_chars, which emscripten's C++ library
// lacks; its C library's printf is correctly rounded too. (The reading is
// our own exact code: DoubleOfDecimal.)

// `value` in the scientific form "d.ddde+XX" with `precision` digits after
// the point, at `first`; the end of the text.
char* ScientificText(char* first, char* last, double value, int precision) {
#if defined(__EMSCRIPTEN__)
  const int length = std::snprintf(
      first, static_cast<std::size_t>(last - first), "%.*e", precision, value);
  return first + std::min<std::ptrdiff_t>(length, last - first - 1);
#else
  return std::to_chars(first, last, value, std::chars_format::scientific,
                       precision)
      .ptr;
#endif
}

// ---------------------------------------------------------------------------
// NumberText
// ---------------------------------------------------------------------------

// The digits a number shows: sixteen, one less than a double needs to be read
// back unchanged, so that 0.1 + 0.2 shows as .3.
constexpr int kShownDigits = 16;

// The plain form is used while it needs at most this many digit places in
// front of the point and puts its last digit at most this many places after
// it; beyond that the "D" form is shown.
constexpr int kPlainPlaces = 16;

// The exact decimal expansion of a double has at most 767 significant digits
// (the largest subnormal has that many), so std::to_chars with this many is
// exact.
constexpr int kExactDigits = 767;

// A second, cheaper look at a value whose 17th digit is 5: nine more digits
// than the first settle all but about one value in 10^10 of those.
constexpr int kCloserDigits = 27;

// |x| rounded to sixteen significant digits, trailing zeros removed:
// digits[0..count) times ten to the power `exponent - count + 1`.
struct ShownDecimal {
  char digits[kShownDigits];
  int count;
  int exponent;  // The power of ten of digits[0].
};

// Index of the k-th significant digit (from 1) in the scientific form of
// std::to_chars, "d.ddd...e+XX": the first digit, the point, the others.
constexpr int DigitIndex(int k) { return k == 1 ? 0 : k; }

// Whether a positive `magnitude`, whose 17th significant digit correctly
// rounded is 5, lies above the midpoint T between its two neighbouring
// 16-digit decimals. T itself is not above: an exact tie rounds toward zero.
//
// A correctly rounded text of more digits decides the question unless it
// shows T itself ("5" then only zeros): a 17th digit of 4 (then nines) means
// below, a 5 followed by anything that is not zero means above. At
// kExactDigits the text is the exact value, so "5" then zeros is the tie.
bool AboveMidpoint(double magnitude) {
  char text[kExactDigits + 8];
  for (const int digits : {kCloserDigits, kExactDigits}) {
    ScientificText(text, text + sizeof text, magnitude, digits - 1);
    const char seventeenth = text[DigitIndex(kShownDigits + 1)];
    if (seventeenth != '5') return seventeenth > '5';
    for (int k = kShownDigits + 2; k <= digits; ++k) {
      if (text[DigitIndex(k)] != '0') return true;
    }
  }
  return false;
}

// The shown digits of a finite x.
//
// 1. Zero of either sign is the single digit 0.
// 2. std::to_chars gives the first 17 significant digits of |x| correctly
//    rounded, and the decimal exponent of the first.
// 3. The 17th digit decides the rounding at the 16th: below 5 down, above 5
//    up; a 5 is looked at closer (AboveMidpoint), because the exact value may
//    lie on either side of the midpoint or on it.
// 4. Rounding up carries through nines; a carry out of the first digit gives
//    1 and the next power of ten.
// 5. Trailing zeros are removed.
ShownDecimal ShownDigits(double x) {
  ShownDecimal shown{};
  if (x == 0) {
    shown.digits[0] = '0';
    shown.count = 1;
    shown.exponent = 0;
    return shown;
  }
  const double magnitude = std::fabs(x);

  // "d.dddddddddddddddde-308": 17 digits, "e", sign, 2 or 3 exponent digits.
  char text[32];
  const char* const end =
      ScientificText(text, text + sizeof text, magnitude, kShownDigits);
  for (int k = 1; k <= kShownDigits; ++k) {
    shown.digits[k - 1] = text[DigitIndex(k)];
  }
  const char* exponent_text = text + DigitIndex(kShownDigits + 1) + 2;
  if (*exponent_text == '+') ++exponent_text;
  std::from_chars(exponent_text, end, shown.exponent);

  const char seventeenth = text[DigitIndex(kShownDigits + 1)];
  const bool round_up =
      seventeenth == '5' ? AboveMidpoint(magnitude) : seventeenth > '5';
  int count = kShownDigits;
  if (round_up) {
    while (count > 0 && shown.digits[count - 1] == '9') --count;
    if (count == 0) {
      shown.digits[0] = '1';
      count = 1;
      ++shown.exponent;
    } else {
      ++shown.digits[count - 1];
    }
  }
  while (count > 1 && shown.digits[count - 1] == '0') --count;
  shown.count = count;
  return shown;
}

// Appends `count` copies of `c` at `out`; gives the new end.
char* Fill(char* out, int count, char c) {
  for (int i = 0; i < count; ++i) *out++ = c;
  return out;
}

// Appends digits[from..to) at `out`; gives the new end.
char* Copy(char* out, const char* digits, int from, int to) {
  for (int i = from; i < to; ++i) *out++ = digits[i];
  return out;
}

}  // namespace

Text NumberText(double x) {
  // The program never shows an infinity or a NaN: every operation that
  // would make one stops the run first.
  assert(std::isfinite(x));
  const ShownDecimal shown = ShownDigits(x);
  const int n = shown.count;
  const int last_power = shown.exponent - n + 1;  // Power of ten of dn.
  const int places = last_power + n;  // Digit places in front of the point.

  // Sign, at most 16 digits, a point, "D", the exponent's sign, 3 digits.
  char text[24];
  char* out = text;
  *out++ = x < 0 ? '-' : ' ';
  if (std::abs(last_power) > kPlainPlaces || places > kPlainPlaces) {
    // Exponent form: d1, the point and d2..dn when n > 1, "D", the signed
    // power of ten of d1 with at least two digits.
    *out++ = shown.digits[0];
    if (n > 1) {
      *out++ = '.';
      out = Copy(out, shown.digits, 1, n);
    }
    *out++ = 'D';
    *out++ = shown.exponent < 0 ? '-' : '+';
    const int power = std::abs(shown.exponent);
    if (power < 10) *out++ = '0';
    out = std::to_chars(out, text + sizeof text, power).ptr;
  } else if (places <= 0) {
    // Plain form below one: no "0" in front of the point.
    *out++ = '.';
    out = Fill(out, -places, '0');
    out = Copy(out, shown.digits, 0, n);
  } else if (places < n) {
    out = Copy(out, shown.digits, 0, places);
    *out++ = '.';
    out = Copy(out, shown.digits, places, n);
  } else {
    // A whole number: no point.
    out = Copy(out, shown.digits, 0, n);
    out = Fill(out, places - n, '0');
  }
  return Text(text, out);
}

Text IntegerText(std::int16_t v) {
  // The magnitude is formed in 32 bits, so -32768 has one.
  const std::int32_t magnitude = v < 0 ? -std::int32_t{v} : v;
  char text[8];
  text[0] = v < 0 ? '-' : ' ';
  char* const end = std::to_chars(text + 1, text + sizeof text, magnitude).ptr;
  return Text(text, end);
}

Text HexText(std::int32_t v) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::uint32_t u = static_cast<std::uint32_t>(v);  // Two's complement.
  char text[8];
  char* start = text + sizeof text;
  do {
    *--start = kHexDigits[u & 0xF];
    u >>= 4;
  } while (u != 0);
  return Text(start, text + sizeof text);
}

namespace {

// ---------------------------------------------------------------------------
// NumberPrefixValue
// ---------------------------------------------------------------------------

// Significant digits of a decimal number that count; later ones only move
// the point. Eighteen is more than the 17 that single out every double.
constexpr int kReadDigits = 18;

// Exponent digits beyond this magnitude do not matter: the exponent counts
// as 32767 (or -32767), which overflows or underflows every mantissa.
constexpr int kExponentCap = 32767;

// Characters of a decimal number examined, counted from its first one.
constexpr std::size_t kExaminedChars = 255;

// The ranges of a "%" (16-bit) and a "&" (32-bit) type suffix.
constexpr std::int64_t kInt16Min = -32768;
constexpr std::int64_t kInt16Max = 32767;
constexpr std::int64_t kInt32Min = -2147483648LL;
constexpr std::int64_t kInt32Max = 2147483647LL;

// The largest finite double, 1.797693134862315708145...e308, as the first
// 18 digits of a decimal number and the power of ten of the last of them:
// an 18-digit mantissa M (first digit not 0) times 10^291 is at least the
// largest double exactly when M >= kMaxDoubleMantissa.
constexpr std::uint64_t kMaxDoubleMantissa = 179769313486231571ULL;
constexpr int kMaxDoublePower = 291;

// Below 10^kZeroPower a decimal value is less than half the smallest
// subnormal (4.9e-324) and rounds to zero.
constexpr int kZeroPower = -324;

// A character position past the end of the text.
constexpr int kEnd = -1;

// Blank, tab and line feed: skipped in front of any number.
bool IsLeadingSpace(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// Blank, tab, line feed and carriage return: ignored inside a decimal number.
bool IsDecimalSpace(int c) { return IsLeadingSpace(c) || c == '\r'; }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// 'a'..'z' as 'A'..'Z'; every other byte as it is.
int Upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The byte at `pos` (0..255), or kEnd past the end.
int At(std::string_view text, std::size_t pos) {
  return pos < text.size() ? static_cast<unsigned char>(text[pos]) : kEnd;
}

// Reads the characters of a decimal number, passing over white space.
class DecimalReader {
 public:
  explicit DecimalReader(std::string_view text) : text_(text) {}

  /// The next character that is not white space, not taken; kEnd at the end.
  int Peek() {
    while (IsDecimalSpace(At(text_, pos_))) ++pos_;
    return At(text_, pos_);
  }
  /// Takes the character that Peek gave.
  void Take() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// What a decimal number says: sign, used digits, point and exponent.
struct DecimalNumber {
  bool negative = false;
  bool any_digit = false;
  bool point = false;
  bool exponent_letter = false;
  std::uint64_t mantissa = 0;  // The used digits as an integer: M.
  int used = 0;                // Digits in M, the first not 0 (0 when M = 0).
  int power = 0;               // The value is M * 10^power.
};

// Reads sign, mantissa and exponent. The reader stops in front of the first
// character that does not fit.
DecimalNumber ReadDecimal(DecimalReader& reader) {
  DecimalNumber number;
  int c = reader.Peek();
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    reader.Take();
  }
  for (c = reader.Peek();; c = reader.Peek()) {
    if (IsDigit(c)) {
      number.any_digit = true;
      const int digit = c - '0';
      if (number.used == 0 && digit == 0) {
        // A leading zero only places the point.
        if (number.point) --number.power;
      } else if (number.used < kReadDigits) {
        number.mantissa = number.mantissa * 10 + digit;
        ++number.used;
        if (number.point) --number.power;
      } else if (!number.point) {
        ++number.power;  // Dropped without rounding.
      }
    } else if (c == '.' && !number.point) {
      number.point = true;
    } else {
      break;
    }
    reader.Take();
  }
  if (Upper(c) == 'E' || Upper(c) == 'D') {
    number.exponent_letter = true;
    reader.Take();
    bool negative_exponent = false;
    c = reader.Peek();
    if (c == '+' || c == '-') {
      negative_exponent = c == '-';
      reader.Take();
    }
    int exponent = 0;
    for (c = reader.Peek(); IsDigit(c); c = reader.Peek()) {
      // Saturates just past the cap, so no digit count can overflow it.
      exponent = std::min(exponent * 10 + (c - '0'), kExponentCap + 1);
      reader.Take();
    }
    exponent = std::min(exponent, kExponentCap);
    number.power += negative_exponent ? -exponent : exponent;
  }
  return number;
}

// Whether `number` is a whole number (a sign, digits, no point, no exponent
// letter) in lowest..highest.
bool IsWholeIn(const DecimalNumber& number, std::int64_t lowest,
               std::int64_t highest) {
  if (!number.any_digit || number.point || number.exponent_letter) {
    return false;
  }
  // Digits were dropped only from a number of at least 10^18.
  if (number.power > 0) return false;
  const auto m = static_cast<std::int64_t>(number.mantissa);
  return number.negative ? -m >= lowest : m <= highest;
}

// The double nearest to M * 10^power, sign applied last. Error 6 when the
// magnitude is at least the largest finite double.
double DecimalValue(const DecimalNumber& number) {
  if (number.mantissa == 0) return 0.0;  // Zero digits: +0 whatever the sign.
  // M has `used` digits, so 10^(top - 1) <= |value| < 10^top. Padded with
  // zeros to 18 digits it is the value's mantissa for 10^(top - 18).
  const int top = number.used + number.power;
  const int padded_power = top - kReadDigits;
  if (padded_power > kMaxDoublePower) {
    ErrorStop(ErrorCode::kOverflow, FailurePlace::kDecimalBeyondDouble);
  }
  if (padded_power == kMaxDoublePower) {
    std::uint64_t padded = number.mantissa;
    for (int i = number.used; i < kReadDigits; ++i) padded *= 10;
    if (padded >= kMaxDoubleMantissa) {
      ErrorStop(ErrorCode::kOverflow, FailurePlace::kDecimalAtDoubleLimit);
    }
  }
  // Below 10^kZeroPower the value rounds to zero, which keeps magnitude 0.
  const double magnitude =
      top >= kZeroPower ? DoubleOfDecimal(number.mantissa, number.power) : 0.0;
  return number.negative ? -magnitude : magnitude;
}

// A decimal number at the front of `text` (leading blanks already gone): its
// digits and exponent, then its type suffix, then its value.
double ReadDecimalPrefix(std::string_view text) {
  DecimalReader reader(text.substr(0, kExaminedChars));
  const DecimalNumber number = ReadDecimal(reader);
  // The suffix comes before the overflow test: '1e400%' is error 13.
  switch (reader.Peek()) {
    case '%':
      if (!IsWholeIn(number, kInt16Min, kInt16Max)) {
        ErrorStop(ErrorCode::kTypeMismatch, FailurePlace::kDecimalInt16Suffix);
      }
      break;
    case '&':
      if (!IsWholeIn(number, kInt32Min, kInt32Max)) {
        ErrorStop(ErrorCode::kTypeMismatch, FailurePlace::kDecimalInt32Suffix);
      }
      break;
    default:  // "#", "!" and anything else leave the value as it is.
      break;
  }
  return DecimalValue(number);
}

// The value of digit character `c` in `base`, or -1 when it is none.
int BasedDigit(int c, unsigned base) {
  int value = -1;
  if (IsDigit(c)) {
    value = c - '0';
  } else if (Upper(c) >= 'A' && Upper(c) <= 'F') {
    value = Upper(c) - 'A' + 10;
  }
  return value < static_cast<int>(base) ? value : -1;
}

// A hexadecimal or octal number; `text` starts right after the "&".
//
// 1. "H" selects base 16, "O" base 8; any other character selects base 8 and
//    is already the first digit.
// 2. An optional sign, then the digits, nothing skipped. Digits worth 2^32 or
//    more keep their low 32 bits, and their sign always changes.
// 3. The value is the 16-bit reading of the digits when it fits and no "&"
//    follows, the 32-bit reading otherwise.
// 4. A "%" or "&" suffix right after the digits must fit that reading.
double ReadBasedPrefix(std::string_view text) {
  constexpr std::uint64_t kSignBit = std::uint64_t{1} << 31;
  constexpr std::uint32_t kInt16Span = 0xFFFF;
  std::size_t pos = 0;
  unsigned base = 8;
  if (Upper(At(text, pos)) == 'H') {
    base = 16;
    ++pos;
  } else if (Upper(At(text, pos)) == 'O') {
    ++pos;
  }
  bool negative = false;
  if (At(text, pos) == '+' || At(text, pos) == '-') {
    negative = At(text, pos) == '-';
    ++pos;
  }
  bool any_digit = false;
  bool beyond_32_bits = false;
  std::uint32_t digits = 0;
  for (int d = BasedDigit(At(text, pos), base); d >= 0;
       d = BasedDigit(At(text, pos), base)) {
    const std::uint64_t next = std::uint64_t{digits} * base + d;
    beyond_32_bits = beyond_32_bits || next > 0xFFFFFFFFu;
    digits = static_cast<std::uint32_t>(next);  // The low 32 bits.
    any_digit = true;
    ++pos;
  }
  const bool sign_changes =
      beyond_32_bits || (negative ? digits > kSignBit : digits >= kSignBit);
  const std::uint32_t u = negative ? 0u - digits : digits;  // Modulo 2^32.
  const int after = At(text, pos);
  const std::int32_t value = !sign_changes && u <= kInt16Span && after != '&'
                                 ? static_cast<std::int16_t>(u)
                                 : static_cast<std::int32_t>(u);
  if (after == '%' &&
      (!any_digit || sign_changes || value < kInt16Min || value > kInt16Max)) {
    ErrorStop(ErrorCode::kTypeMismatch, FailurePlace::kBasedInt16Suffix);
  }
  if (after == '&' && (!any_digit || sign_changes)) {
    ErrorStop(ErrorCode::kTypeMismatch, FailurePlace::kBasedInt32Suffix);
  }
  return value;
}

}  // namespace

double NumberPrefixValue(std::string_view text) {
  std::size_t start = 0;
  while (IsLeadingSpace(At(text, start))) ++start;
  text.remove_prefix(start);
  if (At(text, 0) == '&') return ReadBasedPrefix(text.substr(1));
  return ReadDecimalPrefix(text);
}

}  // namespace zambrik
