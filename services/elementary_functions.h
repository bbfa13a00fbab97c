#pragma once

// The elementary functions behind Sine, Cosine, Power and ArcTangent, all our
// own, so that every host and every C library gives the same digits. Each
// works in double-extended arithmetic (services/double_extended.h) and ends
// with one rounding to the extended format, which makes its result the
// extended value nearest to the exact one except where the exact value lies
// within about 2^-80 of a unit of a rounding boundary; stored as a double it
// is then rounded a second time, as the program's design computes.
//
//   ReduceByHalfPi(355) -> quadrant 2 (355 = 226 quarter turns + r, and
//     226 = 2 modulo 4), r = 3.0144353364053721e-05 to 128 bits, although
//     355 and 113 pi agree in their first 23 bits;
//   SineExtended(355) -> -3.0144353359488449e-05 (-sin r): stored as a
//     double, -3.014435335948845D-05 to the last digit;
//   CosineExtended(1.5707963267948966) -> 6.123233995736766e-17: the double
//     nearest to pi/2 lies that far below it;
//   Log2Parts(10) -> {3.321928094887362348, 6.1979e-20}: head and tail
//     rounded together give the extended value nearest to log2 10, which
//     Power's t is made from;
//   Log2Parts(16) -> {4, 0}: exact, so that Power(16, 7) is 2^28 exactly;
//   Exp2Extended({0, 0}) -> 1 exactly; Exp2Extended({0.5, 0}) -> sqrt 2 =
//     1.414213562373095049 (the extended value nearest to it);
//   ArcTangentExtended(1) -> pi/4 rounded to the extended format, so that
//     4 times it stored as a double is 3.141592653589793.

#include "services/double_extended.h"

namespace zambrik {

/// x >= 0 as k * pi/2 + remainder with the whole number k nearest to
/// x / (pi/2) (|remainder| <= pi/4); quadrant is k modulo 4.
struct QuarterTurns {
  DoubleExtended remainder;
  int quadrant;
};

/// The exact reduction of an x from 0 to 2^31 (any value of the extended
/// format up there): the remainder to about 2^-120 relative, whatever the
/// cancellation.
QuarterTurns ReduceByHalfPi(Extended x);

/// Sine and cosine of a finite x with |x| <= 2^31, radians.
Extended SineExtended(Extended x);
Extended CosineExtended(Extended x);

/// log2 x of a finite x > 0 as head and tail, to about 2^-100 relative;
/// exact (tail 0) for a power of two.
DoubleExtended Log2Parts(Extended x);

/// 2^f for |f| <= 1/2 (a little beyond is fine); exactly 1 for f = 0.
Extended Exp2Extended(DoubleExtended f);

/// The arctangent of x, from -pi/2 to pi/2 (of an infinity, pi/2 with its
/// sign); of -0 is -0.
Extended ArcTangentExtended(Extended x);

}  // namespace zambrik
