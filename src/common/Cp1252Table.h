// Windows-1252, the code page of the bytes the library and its host
// exchange. No Qt here: the host program links none.
#pragma once

namespace r20::cp1252 {

// Bytes 0x80-0x9F; 0 marks the five bytes the code page leaves undefined.
inline constexpr char16_t kHigh[32] = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

// The code point of a defined byte; false for the five undefined ones.
constexpr bool decode(unsigned char byte, char16_t &codePoint)
{
    const char16_t u = byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char16_t(byte);
    if (u == 0 && byte != 0)
        return false;
    codePoint = u;
    return true;
}

// The byte of a code point that the code page defines; false when it has
// none (the C1 controls 0x80-0x9F included).
constexpr bool encode(unsigned codePoint, unsigned char &byte)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == codePoint) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace r20::cp1252
