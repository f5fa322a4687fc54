#!/usr/bin/env python3
"""Writes engine/text/ShortestNumberTables.h: the powers of ten the shortest-decimal formatter
multiplies by, and proves on the way that their precision is enough for every float and double.

    scripts/gen-shortest-tables.py > engine/text/ShortestNumberTables.h

For a binary exponent q the formatter scales n * 2^q (n = 4c or 4c +- 1, 2) by 10^-k with
k = floor(log10(2^q)) (or of 3/4 * 2^q next to a power of two): it multiplies m = n << h by
P = ceil(10^-k * 2^(B - 1 - floor(log2 10^-k))), B = 64 (float) or 128 (double), and takes the
bits of the product from 2^B up as the integer part, and "the low B bits exceed m" as the sticky
bit for "not an integer". P is at most 1 too large, so an exact integer leaves at most m in the
low bits; both answers are then exact if n * 2^q * 10^-k, when not an integer, is more than
m / 2^B away from every integer. The check below bounds that distance over all n up to the
largest one a float or double can use, with continued fractions (no n below the next
convergent's denominator comes closer to an integer than the last convergent does).

The float fast path (normal floats below 2^21, q <= -3) multiplies m = n << 4 by its own powers,
P = ceil(10^-k * 2^(q + 60)), the same shift for every q; the same bound is proven for them.
"""
from fractions import Fraction
import sys


def floor_log2(x: Fraction) -> int:
    e = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** e > x:
        e -= 1
    while Fraction(2) ** (e + 1) <= x:
        e += 1
    return e


def floor_log10(x: Fraction) -> int:
    e = 0
    while Fraction(10) ** e > x:
        e -= 1
    while Fraction(10) ** (e + 1) <= x:
        e += 1
    return e


# The integer formulas the C++ code uses in place of the logarithms, checked over every exponent.
def floor_log10_pow2(e): return (e * 315653) >> 20
def floor_log10_three_quarters_pow2(e): return (e * 315653 - 131072) >> 20
def floor_log2_pow10(e): return (e * 1741647) >> 19


def closest_to_integer(a: int, b: int, limit: int) -> Fraction:
    """min over 1 <= n <= limit of the distance of n*a/b to the nearest integer, for b > limit."""
    # Denominators of the convergents of a/b: q_i = d_i q_(i-1) + q_(i-2), from q_0 = 1.
    q_prev, q_cur = 0, 1
    x, y = b, a % b  # the first digit (the integer part) does not change distances
    while y != 0:
        digit, rest = divmod(x, y)
        q_next = digit * q_cur + q_prev
        if q_next > limit:
            break
        q_prev, q_cur = q_cur, q_next
        x, y = y, rest
    r = (q_cur * a) % b
    return Fraction(min(r, b - r), b)


def check_type(name, bits, mantissa_bits, q_min, q_max):
    limit = 4 * (1 << mantissa_bits) + 2  # the largest n: 4c + 2 with c < 2^mantissa_bits
    c_min = 1 << (mantissa_bits - 1)
    ks = set()
    for q in range(q_min, q_max + 1):
        exact_k = floor_log10(Fraction(2) ** q)
        assert floor_log10_pow2(q) == exact_k, (name, q)
        variants = [(exact_k, None)]
        if q > q_min:
            k3 = floor_log10(Fraction(3, 4) * Fraction(2) ** q)
            assert floor_log10_three_quarters_pow2(q) == k3, (name, q)
            variants.append((k3, (4 * c_min - 1, 4 * c_min, 4 * c_min + 2)))
        for k, ns in variants:
            ks.add(k)
            fl = floor_log2(Fraction(10) ** -k)
            assert floor_log2_pow10(-k) == fl, (name, k)
            h = q + fl + 1
            assert 1 <= h <= 4 and (limit << h) < (1 << (32 if bits == 64 else 64)), (name, q, h)
            alpha = Fraction(2) ** q / Fraction(10) ** k
            a, b = alpha.numerator, alpha.denominator
            bound = Fraction(limit << h, 1 << bits)  # the largest m / 2^B
            if ns is not None:
                for n in ns:
                    frac = (n * alpha) % 1
                    assert frac == 0 or min(frac, 1 - frac) > bound, (name, q, n)
            elif b <= limit:
                assert Fraction(1, b) > bound, (name, q)  # no non-integer n * alpha is nearer
            else:
                assert closest_to_integer(a, b, limit) > bound, (name, q)
    return min(ks), max(ks)


FAST_Q_MIN, FAST_Q_MAX, FAST_H = -149, -3, 4


def check_fast_floats():
    """The fast path's powers, with h = 4 for every q: in range, and precise enough."""
    limit = 4 * (1 << 24) + 2
    powers = []
    for q in range(FAST_Q_MIN, FAST_Q_MAX + 1):
        k = floor_log10(Fraction(2) ** q)
        # The interval's ends, (2c -+ 1) 2^(q + 1) 10^-k in quarter units, are never whole: an
        # odd number times 5^-k over 2^(k - q - 1). (The centre, c 2^(q + 2 - k) 5^-k, may be.)
        assert k < 0 and k - q - 1 > 0, q
        x = Fraction(10) ** -k * Fraction(2) ** (q + 64 - FAST_H)
        p = -((-x.numerator) // x.denominator)  # ceil
        assert (1 << 60) <= p < (1 << 64), q
        alpha = Fraction(2) ** q / Fraction(10) ** k
        a, b = alpha.numerator, alpha.denominator
        bound = Fraction(limit << FAST_H, 1 << 64)
        if b <= limit:
            assert Fraction(1, b) > bound, q
        else:
            assert closest_to_integer(a, b, limit) > bound, q
        powers.append((q, k, p))
    return powers


def power(k, bits):
    x = Fraction(10) ** -k
    fl = floor_log2(x)
    scaled = x * Fraction(2) ** (bits - 1 - fl)
    p = -((-scaled.numerator) // scaled.denominator)  # ceil
    assert (1 << (bits - 1)) <= p < (1 << bits)
    return p


def main():
    fk = check_type("float", 64, 24, -149, 104)
    dk = check_type("double", 128, 53, -1074, 971)
    out = sys.stdout
    out.write("#pragma once\n\n")
    out.write("// Generated by scripts/gen-shortest-tables.py, which also proves their precision enough.\n")
    out.write("// 10^-k scaled into [2^63, 2^64) (float) or [2^127, 2^128) (double), rounded up.\n\n")
    out.write("#include <cstdint>\n\nnamespace petalon::shortest {\n\n")
    out.write(f"inline constexpr int FLOAT_K_MIN = {fk[0]};\ninline constexpr int FLOAT_K_MAX = {fk[1]};\n")
    out.write(f"inline constexpr int DOUBLE_K_MIN = {dk[0]};\ninline constexpr int DOUBLE_K_MAX = {dk[1]};\n\n")
    out.write("// FLOAT_POWERS[k - FLOAT_K_MIN]\ninline constexpr std::uint64_t FLOAT_POWERS[] = {\n")
    for k in range(fk[0], fk[1] + 1):
        out.write(f"    0x{power(k, 64):016x}, // k = {k}\n")
    out.write("};\n\n")
    out.write(f"// 10^-k * 2^(q + {64 - FAST_H}) rounded up, for the float fast path (normal floats, q <= {FAST_Q_MAX}).\n")
    out.write(f"inline constexpr int FLOAT_FAST_Q_MIN = {FAST_Q_MIN};\ninline constexpr int FLOAT_FAST_Q_MAX = {FAST_Q_MAX};\n")
    out.write("// FLOAT_FAST_POWERS[q - FLOAT_FAST_Q_MIN]\ninline constexpr std::uint64_t FLOAT_FAST_POWERS[] = {\n")
    for q, k, p in check_fast_floats():
        out.write(f"    0x{p:016x}, // q = {q}, k = {k}\n")
    out.write("};\n\n")
    out.write("struct Power128 {\n  std::uint64_t hi, lo;\n};\n\n")
    out.write("// DOUBLE_POWERS[k - DOUBLE_K_MIN]\ninline constexpr Power128 DOUBLE_POWERS[] = {\n")
    for k in range(dk[0], dk[1] + 1):
        p = power(k, 128)
        out.write(f"    {{0x{p >> 64:016x}, 0x{p & ((1 << 64) - 1):016x}}}, // k = {k}\n")
    out.write("};\n\n} // namespace petalon::shortest\n")


if __name__ == "__main__":
    main()
