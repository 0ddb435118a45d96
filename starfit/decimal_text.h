// Number texts of the point-source table's cells, written as printf's
// "%.*f" and "%.*e" write them (same digits, same rounding of the exact
// binary value) but without printf's cost: a table of 10^6 rows holds some
// 2 x 10^7 numbers.
#pragma once

namespace starfit {

// The longest text either function writes.
inline constexpr int kDecimalTextSize = 400;

// "%.*f" of `value` with `precision` (0 to 9) digits into `out`; returns
// the length. Exact integer arithmetic for moderate values, the standard
// library's conversion otherwise (huge values, infinities, NaN).
int fixed_text(double value, int precision, char* out);

// "%.*e" of `value` into `out`; returns the length.
int scientific_text(double value, int precision, char* out);

}  // namespace starfit
