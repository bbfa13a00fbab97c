#pragma once

// Double-extended arithmetic: a value held as the unevaluated sum of two
// extended numbers, a head and a tail no larger than half a unit of the
// head's last place, so about 128 significant bits. The elementary functions
// carry their arguments and the leading terms of their series in it, so that
// their extended results are accurate to a small fraction of a unit.
//
// Every step rests on the error-free transformations, which hold for round to
// nearest in the 64-bit precision of every Extended operation:
//
//   TwoSum(1, 0x1p-70) -> {1, 0x1p-70}: the sum's rounding error is the tail.
//   TwoProduct(1 + 2^-63, 1 + 2^-63) -> {1 + 2^-62, 2^-126}: exactly.
//   Split(a): a's upper 32 and lower 32 significant bits, so that the products
//   of the halves are exact.

#include "services/extended.h"

namespace zambrik {

/// head + tail, |tail| <= half a unit in the last place of head.
struct DoubleExtended {
  Extended head;
  Extended tail;
};

/// a + b exactly, for |a| >= |b| or a == 0.
inline DoubleExtended FastTwoSum(Extended a, Extended b) {
  const Extended sum = a + b;
  return {sum, b - (sum - a)};
}

/// a + b exactly, whatever their magnitudes.
inline DoubleExtended TwoSum(Extended a, Extended b) {
  const Extended sum = a + b;
  const Extended b_part = sum - a;
  const Extended a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

/// a split into halves of at most 32 significant bits each, a = head + tail
/// (Veltkamp's split with the factor 2^32 + 1).
inline DoubleExtended Split(Extended a) {
  constexpr Extended kSplitter = Extended::Make(0x100000001U, 0);
  const Extended scaled = kSplitter * a;
  const Extended head = scaled - (scaled - a);
  return {head, a - head};
}

/// a * b exactly (Dekker's product), barring overflow and underflow; from
/// the whole product of the significands wherever it lies well inside the
/// range, with the same head and tail.
inline DoubleExtended TwoProduct(Extended a, Extended b) {
  DoubleExtended exact;
  if (Extended::ExactProduct(a, b, exact.head, exact.tail)) return exact;
  const Extended product = a * b;
  const DoubleExtended x = Split(a);
  const DoubleExtended y = Split(b);
  const Extended error =
      ((x.head * y.head - product) + x.head * y.tail + x.tail * y.head) +
      x.tail * y.tail;
  return {product, error};
}

/// a + b, to about 2^-126 relative.
inline DoubleExtended Add(DoubleExtended a, DoubleExtended b) {
  const DoubleExtended heads = TwoSum(a.head, b.head);
  const DoubleExtended tails = TwoSum(a.tail, b.tail);
  DoubleExtended sum = FastTwoSum(heads.head, heads.tail + tails.head);
  return FastTwoSum(sum.head, sum.tail + tails.tail);
}

/// a * b, to about 2^-125 relative.
inline DoubleExtended Multiply(DoubleExtended a, DoubleExtended b) {
  const DoubleExtended product = TwoProduct(a.head, b.head);
  return FastTwoSum(product.head,
                    product.tail + (a.head * b.tail + a.tail * b.head));
}

/// a * b for an extended b.
inline DoubleExtended Multiply(DoubleExtended a, Extended b) {
  const DoubleExtended product = TwoProduct(a.head, b);
  return FastTwoSum(product.head, product.tail + a.tail * b);
}

/// a / b, to about 2^-125 relative: the quotient's head, then the remainder
/// a - head * b, exact in its leading part, divided by b for the tail.
inline DoubleExtended Divide(DoubleExtended a, DoubleExtended b) {
  const Extended head = a.head / b.head;
  const DoubleExtended product = TwoProduct(head, b.head);
  const Extended remainder =
      (((a.head - product.head) - product.tail) + a.tail) - head * b.tail;
  return FastTwoSum(head, remainder / b.head);
}

/// The extended value nearest to a (the tail is below half a unit of the
/// head, so the head is that value).
inline Extended Rounded(DoubleExtended a) { return a.head + a.tail; }

}  // namespace zambrik
