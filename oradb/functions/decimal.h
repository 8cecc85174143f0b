#pragma once
// Decimal digits of a number, for the conversions that must round and print as Oracle's
// decimal NUMBER does. Internal to the function library.

#include "oradb/functions/oracle_functions.h"

namespace r206::oradb::fn::detail {

/// value = 0.d1 d2 … dn × 10^exp; no leading or trailing zero digit; n == 0 means zero.
struct Decimal {
    bool negative = false;
    int count = 0;
    int exp = 0;
    char digits[24] = {};

    bool isZero() const { return count == 0; }
    /// Digits before the decimal point (0 when the value is below one).
    int integerDigits() const { return count == 0 || exp < 0 ? 0 : exp; }
    /// The digit of 10^power, '0' outside the digits held.
    char digitAt(int power) const
    {
        const int index = exp - 1 - power;
        return index >= 0 && index < count ? digits[index] : '0';
    }
};

/// Exact for integers, 15 significant digits for doubles. ORA-01426 for inf / nan.
Decimal toDecimal(Number n);
/// Rounds half away from zero to `fraction` digits after the point (negative: before it).
void roundDecimal(Decimal& d, int fraction);
/// Cuts to `fraction` digits after the point.
void truncDecimal(Decimal& d, int fraction);
/// Back to a number (integer when whole and it fits).
Number fromDecimal(const Decimal& d);

} // namespace r206::oradb::fn::detail
