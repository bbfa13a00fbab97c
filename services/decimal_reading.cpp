#include "services/decimal_reading.h"

#include <cstdint>
#include <limits>

#include "services/extended_rounding.h"
#include "services/wide_integer.h"

namespace zambrik {
namespace {

using extended_internal::NearestDouble;

// The powers of five that fit a word, 5^27 < 2^63 < 5^28: a mantissa times
// or over one of them is a single product or quotient of words.
constexpr int kWordPowerOfFive = 27;

// Beyond these powers of ten every mantissa from 1 to 2^64 - 1 gives an
// infinity (10^309 is beyond the largest double) or zero (2^64 * 10^-344 is
// below half the smallest subnormal, 2.47e-324).
constexpr int kInfinitePower = 309;
constexpr int kZeroPower = -344;

// A 128-bit whole number times 2^exponent: the form of a value before its
// rounding, whose rest's lowest bit may stand for anything below it.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
  int exponent;
};

// The double nearest to a wide value that is not 0.
double RoundedWide(const Wide& w) {
  if (w.high == 0) {
    const int shift = LeadingZeros(w.low);
    return NearestDouble(false, w.low << shift, 0, w.exponent - shift);
  }
  const int shift = LeadingZeros(w.high);
  const std::uint64_t significand =
      shift == 0 ? w.high : (w.high << shift) | (w.low >> (64 - shift));
  return NearestDouble(false, significand, w.low << shift,
                       w.exponent + 64 - shift);
}

// A whole number of up to kWords 32-bit words, the lowest first: enough for
// 2^64 * 5^309 and for twice 5^344, the largest the reading needs.
class BigWhole {
 public:
  static constexpr int kWords = 36;

  explicit BigWhole(std::uint64_t x) {
    words_[0] = static_cast<std::uint32_t>(x);
    words_[1] = static_cast<std::uint32_t>(x >> 32);
    count_ = words_[1] != 0 ? 2 : (words_[0] != 0 ? 1 : 0);
  }

  /// *this * factor.
  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < count_; ++i) {
      const std::uint64_t product =
          static_cast<std::uint64_t>(words_[i]) * factor + carry;
      words_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_[count_++] = static_cast<std::uint32_t>(carry);
  }

  /// *this * 5^n.
  void MultiplyByPowerOfFive(int n) {
    constexpr std::uint32_t kFiveToThe13 = 1220703125;  // below 2^32
    for (; n >= 13; n -= 13) MultiplyBy(kFiveToThe13);
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    if (rest != 1) MultiplyBy(rest);
  }

  /// *this * 2^n.
  void ShiftLeft(int n) {
    const int whole_words = n / 32;
    const int bits = n % 32;
    if (bits != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < count_; ++i) {
        const std::uint32_t word = words_[i];
        words_[i] = (word << bits) | carry;
        carry = word >> (32 - bits);
      }
      if (carry != 0) words_[count_++] = carry;
    }
    if (whole_words != 0 && count_ != 0) {
      for (int i = count_ - 1; i >= 0; --i) words_[i + whole_words] = words_[i];
      for (int i = 0; i < whole_words; ++i) words_[i] = 0;
      count_ += whole_words;
    }
  }

  /// The count of its significant bits (0 for 0).
  int BitLength() const {
    if (count_ == 0) return 0;
    return 32 * count_ - (LeadingZeros(words_[count_ - 1]) - 32);
  }

  /// -1, 0 or 1 for *this below, equal to or above other.
  int Compare(const BigWhole& other) const {
    if (count_ != other.count_) return count_ < other.count_ ? -1 : 1;
    for (int i = count_ - 1; i >= 0; --i) {
      if (words_[i] != other.words_[i]) {
        return words_[i] < other.words_[i] ? -1 : 1;
      }
    }
    return 0;
  }

  /// *this - other, for other at most *this.
  void Subtract(const BigWhole& other) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < count_; ++i) {
      const std::uint64_t subtrahend =
          (i < other.count_ ? other.words_[i] : 0) + borrow;
      borrow = words_[i] < subtrahend ? 1 : 0;
      words_[i] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) * borrow +
                                             words_[i] - subtrahend);
    }
    while (count_ > 0 && words_[count_ - 1] == 0) --count_;
  }

  /// The digit floor(*this / d) for *this below d * 2^32 and a d whose top
  /// word has its top bit set; *this becomes the remainder.
  std::uint32_t DivideStep(const BigWhole& d) {
    // An estimate from the top words, at most a few units low (the top
    // word plus one is more than the whole divisor's share of it), then
    // corrected.
    const int n = d.count_;
    const std::uint64_t top =
        (std::uint64_t{n < count_ ? words_[n] : 0} << 32) | words_[n - 1];
    std::uint64_t digit =
        count_ < n ? 0 : top / (std::uint64_t{d.words_[n - 1]} + 1);
    if (digit != 0) SubtractMultiple(d, static_cast<std::uint32_t>(digit));
    while (Compare(d) >= 0) {
      Subtract(d);
      ++digit;
    }
    return static_cast<std::uint32_t>(digit);
  }

  bool IsZero() const { return count_ == 0; }

  /// Its upper 128 bits, times 2^exponent; a bit dropped below them that is
  /// not 0 sets the lowest one (which stands for anything below).
  Wide Top() const {
    const int length = BitLength();
    const int drop = length > 128 ? length - 128 : 0;
    Wide w = {(std::uint64_t{BitsFrom(drop + 96)} << 32) | BitsFrom(drop + 64),
              (std::uint64_t{BitsFrom(drop + 32)} << 32) | BitsFrom(drop),
              drop};
    bool dropped = (words_[drop / 32] & ((1U << (drop % 32)) - 1)) != 0;
    for (int i = 0; i < drop / 32; ++i) dropped = dropped || words_[i] != 0;
    if (dropped) w.low |= 1;
    return w;
  }

 private:
  // *this - d * factor, for d * factor at most *this.
  void SubtractMultiple(const BigWhole& d, std::uint32_t factor) {
    std::uint64_t carry = 0;
    std::uint64_t borrow = 0;
    for (int i = 0; i < count_; ++i) {
      const std::uint64_t product =
          std::uint64_t{i < d.count_ ? d.words_[i] : 0} * factor + carry;
      carry = product >> 32;
      const std::uint64_t subtrahend = (product & 0xFFFFFFFFU) + borrow;
      borrow = words_[i] < subtrahend ? 1 : 0;
      words_[i] = static_cast<std::uint32_t>(words_[i] - subtrahend);
    }
    while (count_ > 0 && words_[count_ - 1] == 0) --count_;
  }

  // The 32 bits from the place `place` up, zeros beyond the number.
  std::uint32_t BitsFrom(int place) const {
    const int i = place / 32;
    const std::uint64_t low = i < count_ ? words_[i] : 0;
    const std::uint64_t high = i + 1 < count_ ? words_[i + 1] : 0;
    return static_cast<std::uint32_t>(((high << 32) | low) >> (place % 32));
  }

  std::uint32_t words_[kWords] = {};
  int count_ = 0;
};

std::uint64_t PowerOfFive(int n) {
  std::uint64_t power = 1;
  for (int i = 0; i < n; ++i) power *= 5;
  return power;
}

// mantissa * 10^power = mantissa * 5^power * 2^power for power >= 0.
double Scaled(std::uint64_t mantissa, int power) {
  if (power <= kWordPowerOfFive) {
    Wide w = {0, 0, power};
    MultiplyWhole(mantissa, PowerOfFive(power), w.high, w.low);
    return RoundedWide(w);
  }
  BigWhole n(mantissa);
  n.MultiplyByPowerOfFive(power);
  Wide w = n.Top();
  w.exponent += power;
  return RoundedWide(w);
}

// mantissa / 10^q = mantissa / 5^q * 2^-q for q > 0: a quotient of at least
// 64 bits, and whether a remainder was left.
double Divided(std::uint64_t mantissa, int q) {
  if (q <= kWordPowerOfFive) {
    // Both normalised, the mantissa below the divisor: a 64-bit quotient.
    const std::uint64_t divisor = PowerOfFive(q);
    const int divisor_shift = LeadingZeros(divisor);
    const int mantissa_shift = LeadingZeros(mantissa);
    const std::uint64_t d = divisor << divisor_shift;
    const std::uint64_t m = mantissa << mantissa_shift;
    const int low_places = m < d ? 64 : 63;  // of m * 2^low_places / d
    std::uint64_t remainder = 0;
    const std::uint64_t quotient =
        low_places == 64 ? DivideWide(m, 0, d, remainder)
                         : DivideWide(m >> 1, m << 63, d, remainder);
    return NearestDouble(false, quotient, remainder != 0 ? 1 : 0,
                         divisor_shift - mantissa_shift - low_places - q);
  }
  // Both shifted so that the divisor fills its top word, the numerator
  // mantissa * 2^shift as long as the divisor: their quotient lies from 1/2
  // to below 2. Its whole part (0 or 1) and two 32-bit digits after it make
  // a quotient of 64 or 65 bits.
  BigWhole divisor(1);
  divisor.MultiplyByPowerOfFive(q);
  const int fill = (32 - divisor.BitLength() % 32) % 32;
  divisor.ShiftLeft(fill);
  BigWhole r(mantissa);
  const int shift = divisor.BitLength() - r.BitLength();
  r.ShiftLeft(shift);
  std::uint64_t high = 0, low = 0;
  if (r.Compare(divisor) >= 0) {
    r.Subtract(divisor);
    high = 1;
  }
  for (int digit = 0; digit < 2; ++digit) {
    r.ShiftLeft(32);
    low = (low << 32) | r.DivideStep(divisor);
  }
  // The quotient keeps at least 64 bits: its lowest can stand for a
  // remainder too.
  if (!r.IsZero()) low |= 1;
  return RoundedWide({high, low, fill - shift - 64 - q});
}

}  // namespace

double DoubleOfDecimal(std::uint64_t mantissa, int power) {
  if (mantissa == 0 || power < kZeroPower) return 0.0;
  if (power > kInfinitePower) return std::numeric_limits<double>::infinity();
  return power >= 0 ? Scaled(mantissa, power) : Divided(mantissa, -power);
}

}  // namespace zambrik
