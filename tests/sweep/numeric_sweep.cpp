// Sine, cosine and power over seeded arguments, with the square root and the
// arctangent of the same arguments, and number texts read as a command reads
// them, the same on every host: each build prints the same lines, so that
// two builds (the POSIX one and zambrik.exe's under Wine, another CPU's
// under qemu, the web page's under Node) can be compared byte for byte.
//
//   numeric_sweep COUNT [SEED]        one line per case, then the digests
//   numeric_sweep --digest COUNT [SEED]
//                                     only the digests: the count of each
//                                     function and an FNV-1a hash of its
//                                     results' bits
//   numeric_sweep --against-c-library COUNT [SEED]
//                                     the cases whose stored double differs
//                                     from the one the C library's long
//                                     double functions give (std::sin,
//                                     std::cos, std::sqrt, std::atan;
//                                     std::log2 and std::exp2 in Power's
//                                     steps; std::strtod for the texts)
//
// A line is the function, its arguments and its result, each as the 16
// hexadecimal digits of the double's bits: "sin 41d0000000000000 =
// bfe9fd99eb0b3fde"; a power that stops shows "stop" and the error number;
// a text read shows the text, its value's bits and the value as shown:
// "read 533383945644379e7 = 4472125e465be36b 5.333839456443789D+21".
// The arguments come from our own generator (splitmix64) and are built from
// its bits by exact operations only, so that every host draws the same
// ones: a quarter uniform up to 2^31, a quarter of random exponent and
// significand, a quarter within a few units of a multiple of pi/2 (the hard
// cases of the reduction), a quarter below 1. The texts come from a
// generator of their own, so that they leave the other arguments as they
// were.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/stop_testing.h"
#include "services/double_extended.h"
#include "services/elementary_constants.h"
#include "services/elementary_functions.h"
#include "services/number_text.h"
#include "services/numeric.h"
#include "tests/seeded_random.h"

namespace zambrik {
namespace {

// The default seed: any fixed number does.
constexpr std::uint64_t kDefaultSeed = 20261225;

// The texts read for each case, and the seed of their generator beside the
// sweep's seed.
constexpr int kTextsPerCase = 4;
constexpr std::uint64_t kTextSeedMix = 0x7465787473U;  // "texts"

std::uint64_t BitsOf(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double FromBits(std::uint64_t bits) {
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// A double from its sign, exponent (of 2, for a significand from 1 to 2)
// and 52 significand bits.
double MakeDouble(bool negative, int exponent, std::uint64_t significand) {
  const std::uint64_t bits =
      (negative ? 1ULL << 63 : 0) |
      (static_cast<std::uint64_t>(exponent + 1023) << 52) |
      (significand & ((1ULL << 52) - 1));
  return FromBits(bits);
}

// An argument of sine and cosine, |x| <= 2^31.
double TrigonometricArgument(SeededRandom& random) {
  const bool negative = (random.Next() & 1) != 0;
  double x = 0;
  switch (random.Below(4)) {
    case 0:  // uniform from 0 to 2^31
      x = std::ldexp(static_cast<double>(random.Next() >> 11), 31 - 53);
      break;
    case 1: {  // from 2^-30 to 2^31, each binade alike
      // One draw after the other: the order in which a call's arguments
      // are worked out differs from compiler to compiler.
      const std::uint64_t significand = random.Next();
      x = MakeDouble(false, static_cast<int>(random.Below(61)) - 30,
                     significand);
      break;
    }
    case 2: {  // a few units from k pi/2, k up to 2^30 log-uniformly
      const int bits = 1 + static_cast<int>(random.Below(30));
      const std::uint64_t k =
          (1ULL << (bits - 1)) | random.Below(1ULL << (bits - 1));
      unsigned flags = 0;
      const double near =
          Rounded(Multiply(kHalfPi, Extended::FromUint64(k))).ToDouble(flags);
      const std::int64_t units =
          static_cast<std::int64_t>(random.Below(17)) - 8;
      x = FromBits(BitsOf(near) + static_cast<std::uint64_t>(units));
      break;
    }
    default: {  // below 1, down to 2^-60
      const std::uint64_t significand = random.Next();
      x = MakeDouble(false, -static_cast<int>(random.Below(61)), significand);
      break;
    }
  }
  if (x > 0x1p31) x = 0x1p31;
  return negative ? -x : x;
}

struct PowerArguments {
  double base;
  double exponent;
};

// A positive base and an exponent whose t = exponent * log2(base) lies
// within +-1100: most results are doubles, some overflow or vanish.
PowerArguments PowerArgumentsOf(SeededRandom& random) {
  double base = 0;
  switch (random.Below(4)) {
    case 0: {  // near 1, where log2 cancels
      const std::uint64_t significand = random.Below(2) == 0
                                            ? random.Below(1U << 20)
                                            : ~random.Below(1U << 20);
      base = MakeDouble(false, random.Below(2) == 0 ? 0 : -1, significand);
      break;
    }
    case 1:  // a small whole number
      base = static_cast<double>(2 + random.Below(1000));
      break;
    default: {  // from 2^-40 to 2^40, each binade alike
      const std::uint64_t significand = random.Next();
      base = MakeDouble(false, static_cast<int>(random.Below(81)) - 40,
                        significand);
      break;
    }
  }
  const Extended log2_base = Log2Parts(base).head;
  double exponent = 0;
  const bool negative = (random.Next() & 1) != 0;
  if (random.Below(4) == 0) {  // a whole exponent
    exponent = static_cast<double>(random.Below(200));
  } else {
    // |t| up to 1100: a fraction of 1100 / |log2 base|.
    const double share = static_cast<double>(random.Next() >> 11) * 0x1p-53;
    unsigned flags = 0;
    exponent = (Extended(1100 * share) / log2_base.Abs()).ToDouble(flags);
  }
  return {base, negative ? -exponent : exponent};
}

// A number text as a command holds it: 1 to 16 digits, the first not 0, and
// a power of ten from 1 to 22, written with "e", with "d" or as the whole
// digits with a point. Where a C++ library reads such a text as the product
// of two doubles in the x87 unit's 64-bit precision, about one in 5,000
// comes out rounded twice, a unit off.
std::string NumberTextArgument(SeededRandom& random) {
  const int digits = 1 + static_cast<int>(random.Below(16));
  std::string mantissa(1, static_cast<char>('1' + random.Below(9)));
  for (int i = 1; i < digits; ++i) {
    mantissa += static_cast<char>('0' + random.Below(10));
  }
  const int power = 1 + static_cast<int>(random.Below(22));
  switch (random.Below(3)) {
    case 0:
      return mantissa + "e" + std::to_string(power);
    case 1:
      return mantissa + "d+" + std::to_string(power);
    default:
      return mantissa + std::string(static_cast<std::size_t>(power), '0') + ".";
  }
}

// 64-bit FNV-1a over the bytes of each result.
class Digest {
 public:
  void Add(std::uint64_t bits) {
    for (int i = 0; i < 8; ++i) {
      hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001B3U;
    }
    ++count_;
  }
  std::uint64_t hash() const { return hash_; }
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325U;
  std::uint64_t count_ = 0;
};

std::string Hex(std::uint64_t bits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, bits >>= 4) text[i] = kDigits[bits & 15];
  return text;
}

// The result's bits, or 0x7ff0dead000000nn for a stop with error nn.
std::uint64_t PowerBits(double base, double exponent) {
  double result = 0;
  const std::optional<ErrorCode> stop =
      StopCodeOf([&] { result = StoreDouble(Power(base, exponent)); });
  if (stop) return 0x7FF0DEAD00000000U | static_cast<std::uint64_t>(*stop);
  return BitsOf(result);
}

std::string PowerText(std::uint64_t bits) {
  if ((bits >> 32) == 0x7FF0DEADU) {
    return "stop " + std::to_string(bits & 0xFF);
  }
  return Hex(bits);
}

// Power as its steps stood with the C library's log2 and exp2.
std::uint64_t CLibraryPowerBits(double base, double exponent) {
  const long double t = static_cast<long double>(exponent) *
                        std::log2(static_cast<long double>(base));
  if (!(std::fabs(t) < 32767.5L)) {
    return t < 0 ? 0 : 0x7FF0DEAD00000006U;
  }
  const long double n = std::nearbyint(t);
  const long double result = std::ldexp(std::exp2(t - n), static_cast<int>(n));
  const double stored = static_cast<double>(result);
  if (std::isinf(stored)) return 0x7FF0DEAD00000006U;
  return BitsOf(stored);
}

enum class Mode { kLines, kDigest, kAgainstCLibrary };

int Sweep(Mode mode, std::uint64_t count, std::uint64_t seed) {
  SeededRandom random(seed);
  SeededRandom text_random(seed ^ kTextSeedMix);
  Digest sine, cosine, power, root, arctangent, reading;
  for (std::uint64_t i = 0; i < count; ++i) {
    const double x = TrigonometricArgument(random);
    const std::uint64_t s = BitsOf(StoreDouble(Sine(x)));
    const std::uint64_t c = BitsOf(StoreDouble(Cosine(x)));
    const PowerArguments p = PowerArgumentsOf(random);
    const std::uint64_t w = PowerBits(p.base, p.exponent);
    const std::uint64_t r = BitsOf(StoreDouble(SquareRoot(std::fabs(x))));
    const std::uint64_t a = BitsOf(StoreDouble(ArcTangent(x)));
    sine.Add(s);
    cosine.Add(c);
    power.Add(w);
    root.Add(r);
    arctangent.Add(a);
    if (mode == Mode::kLines) {
      const std::string hex_x = Hex(BitsOf(x));
      std::printf(
          "sin %s = %s\ncos %s = %s\npow %s %s = %s\nsqr %s = %s\n"
          "atan %s = %s\n",
          hex_x.c_str(), Hex(s).c_str(), hex_x.c_str(), Hex(c).c_str(),
          Hex(BitsOf(p.base)).c_str(), Hex(BitsOf(p.exponent)).c_str(),
          PowerText(w).c_str(), Hex(BitsOf(std::fabs(x))).c_str(),
          Hex(r).c_str(), hex_x.c_str(), Hex(a).c_str());
    }
    for (int t = 0; t < kTextsPerCase; ++t) {
      const std::string text = NumberTextArgument(text_random);
      const double value = NumberPrefixValue(text);
      reading.Add(BitsOf(value));
      if (mode == Mode::kLines) {
        std::printf("read %s = %s %s\n", text.c_str(),
                    Hex(BitsOf(value)).c_str(),
                    TrimLeading(NumberText(value)).c_str());
      } else if (mode == Mode::kAgainstCLibrary) {
        // strtod reads "d" as no exponent letter: the text with "e".
        std::string c_text = text;
        const std::size_t d = c_text.find('d');
        if (d != std::string::npos) c_text[d] = 'e';
        const double c_value = std::strtod(c_text.c_str(), nullptr);
        if (BitsOf(c_value) != BitsOf(value)) {
          std::printf("read %s = %s c %s\n", text.c_str(),
                      Hex(BitsOf(value)).c_str(), Hex(BitsOf(c_value)).c_str());
        }
      }
    }
    if (mode == Mode::kAgainstCLibrary) {
      const long double lx = x;
      const std::uint64_t cs = BitsOf(static_cast<double>(std::sin(lx)));
      const std::uint64_t cc = BitsOf(static_cast<double>(std::cos(lx)));
      const std::uint64_t cw = CLibraryPowerBits(p.base, p.exponent);
      const std::uint64_t cr =
          BitsOf(static_cast<double>(std::sqrt(std::fabs(lx))));
      const std::uint64_t ca = BitsOf(static_cast<double>(std::atan(lx)));
      if (cr != r) {
        std::printf("sqr %s = %s c %s\n", Hex(BitsOf(std::fabs(x))).c_str(),
                    Hex(r).c_str(), Hex(cr).c_str());
      }
      if (ca != a) {
        std::printf("atan %s = %s c %s\n", Hex(BitsOf(x)).c_str(),
                    Hex(a).c_str(), Hex(ca).c_str());
      }
      if (cs != s) {
        std::printf("sin %s = %s c %s\n", Hex(BitsOf(x)).c_str(),
                    Hex(s).c_str(), Hex(cs).c_str());
      }
      if (cc != c) {
        std::printf("cos %s = %s c %s\n", Hex(BitsOf(x)).c_str(),
                    Hex(c).c_str(), Hex(cc).c_str());
      }
      if (cw != w) {
        std::printf("pow %s %s = %s c %s\n", Hex(BitsOf(p.base)).c_str(),
                    Hex(BitsOf(p.exponent)).c_str(), PowerText(w).c_str(),
                    PowerText(cw).c_str());
      }
    }
  }
  const struct {
    const char* name;
    const Digest& digest;
  } kDigests[] = {{"sin", sine}, {"cos", cosine},      {"pow", power},
                  {"sqr", root}, {"atan", arctangent}, {"read", reading}};
  for (const auto& d : kDigests) {
    std::printf("digest %s %llu %s\n", d.name,
                static_cast<unsigned long long>(d.digest.count()),
                Hex(d.digest.hash()).c_str());
  }
  return 0;
}

}  // namespace
}  // namespace zambrik

int main(int argc, char** argv) {
  using zambrik::Mode;
  Mode mode = Mode::kLines;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--digest") == 0) {
    mode = Mode::kDigest;
    first = 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--against-c-library") == 0) {
    mode = Mode::kAgainstCLibrary;
    first = 2;
  }
  if (argc <= first || argc > first + 2) {
    std::fprintf(stderr,
                 "usage: numeric_sweep [--digest | --against-c-library] "
                 "COUNT [SEED]\n");
    return 2;
  }
  const std::uint64_t count = std::strtoull(argv[first], nullptr, 10);
  const std::uint64_t seed = argc > first + 1
                                 ? std::strtoull(argv[first + 1], nullptr, 10)
                                 : zambrik::kDefaultSeed;
  return zambrik::Sweep(mode, count, seed);
}
