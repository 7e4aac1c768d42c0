// Company codes as the plant keys them: whole numbers from 0 to 2147483647.
// The library refuses any other value at the call that names it, and
// r20-host refuses it on its command line, in the same words.
#pragma once

#include <cmath>
#include <string>

namespace r20 {

constexpr long long kMaxCompanyCode = 2147483647;

// False for NaN, infinities, fractions, negatives and anything past 32 bits.
inline bool isCompanyCode(double code)
{
    return std::isfinite(code) && code >= 0 && code <= double(kMaxCompanyCode) && std::trunc(code) == code;
}

// "<who> takes a whole number from 0 to 2147483647, not <shown>".
inline std::string companyCodeRefusal(const std::string &who, const std::string &shown)
{
    return who + " takes a whole number from 0 to " + std::to_string(kMaxCompanyCode) + ", not " + shown;
}

} // namespace r20
