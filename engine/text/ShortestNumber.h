#pragma once

namespace petalon {

// The shortest decimal that reads back to exactly v (a float as a float), spelt character for
// character as std::to_chars(first, last, v) spells it: among the shortest, the one closest to v
// (ties to an even last digit); fixed notation unless the exponent form is shorter, with whole
// numbers too large for their digits written out exactly; exponents as "e-05", "e+20", "e+308".
// v must be finite. Writes at most 24 characters but may touch 34 from p on (it copies in blocks
// of fixed size). Faster than the standard library's (bench/numbers: bench_numbers).
char* writeShortestFinite(char* p, float v);
char* writeShortestFinite(char* p, double v);
// As above for finite values, and "null" for the others: JSON's spelling.
char* writeShortestOrNull(char* p, float v);

} // namespace petalon
