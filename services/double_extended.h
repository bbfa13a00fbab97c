#pragma once

// Double-extended arithmetic: a value held as the unevaluated sum of two
// extended numbers, a head and a tail no larger than half a unit of the
// head's last place, so about 128 significant bits. The elementary functions
// carry their arguments and the leading terms of their series in it, so that
// their extended results are accurate to a small fraction of a unit.
//
// Every step rests on the error-free transformations, which hold for round to
// nearest in the 64-bit precision that StartFloatingPointUnit sets:
//
//   TwoSum(1, 0x1p-70) -> {1, 0x1p-70}: the sum's rounding error is the tail.
//   TwoProduct(1 + 2^-63, 1 + 2^-63) -> {1 + 2^-62, 2^-126}: exactly.
//   Split(a): a's upper 32 and lower 32 significant bits, so that the products
//   of the halves are exact.

namespace zambrik {

/// head + tail, |tail| <= half a unit in the last place of head.
struct DoubleExtended {
  long double head;
  long double tail;
};

/// a + b exactly, for |a| >= |b| or a == 0.
inline DoubleExtended FastTwoSum(long double a, long double b) {
  const long double sum = a + b;
  return {sum, b - (sum - a)};
}

/// a + b exactly, whatever their magnitudes.
inline DoubleExtended TwoSum(long double a, long double b) {
  const long double sum = a + b;
  const long double b_part = sum - a;
  const long double a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

/// a split into halves of at most 32 significant bits each, a = head + tail
/// (Veltkamp's split with the factor 2^32 + 1).
inline DoubleExtended Split(long double a) {
  constexpr long double kSplitter = 0x1p32L + 1;
  const long double scaled = kSplitter * a;
  const long double head = scaled - (scaled - a);
  return {head, a - head};
}

/// a * b exactly (Dekker's product), barring overflow and underflow.
inline DoubleExtended TwoProduct(long double a, long double b) {
  const long double product = a * b;
  const DoubleExtended x = Split(a);
  const DoubleExtended y = Split(b);
  const long double error =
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
inline DoubleExtended Multiply(DoubleExtended a, long double b) {
  const DoubleExtended product = TwoProduct(a.head, b);
  return FastTwoSum(product.head, product.tail + a.tail * b);
}

/// a / b, to about 2^-125 relative: the quotient's head, then the remainder
/// a - head * b, exact in its leading part, divided by b for the tail.
inline DoubleExtended Divide(DoubleExtended a, DoubleExtended b) {
  const long double head = a.head / b.head;
  const DoubleExtended product = TwoProduct(head, b.head);
  const long double remainder =
      (((a.head - product.head) - product.tail) + a.tail) - head * b.tail;
  return FastTwoSum(head, remainder / b.head);
}

/// The extended value nearest to a (the tail is below half a unit of the
/// head, so the head is that value).
inline long double Rounded(DoubleExtended a) { return a.head + a.tail; }

}  // namespace zambrik
