// The number readers of core/numbers.h. The grammar is checked here, byte by
// byte; the conversion of a decimal is std::from_chars over exactly the bytes
// the check accepted (without the sign), so nothing that the check refused
// ("inf", "nan", hexadecimal, a locale's decimal comma) can reach it.
//
// One case is converted here instead: a number whose significant digits, as
// an integer m, are exact in a double (m <= 2^53) scaled by 10^k with k in
// [-22, 22] is m times or over 10^|k|, two exact doubles, so one operation
// rounds it correctly. std::from_chars takes that same short cut, and the
// i686 libstdc++ of mingw-w64 is compiled for the x87 unit: its product is
// rounded to 64 bits and then to 53, twice, and comes out one unit in the
// last place off for some inputs ("512315638260455e+8"). Computed here, in
// the SSE doubles that the build's -mfpmath=sse gives, both builds round
// once. The same holds for m × 10^(k - 22) exact below 2^53 and k up to 37.
#include "core/numbers.h"

#include <math.h>

#include <charconv>
#include <system_error>

#include "core/ascii.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const long kExponentLimit = 100000;    // exponent digits beyond this no longer change the result
const int kMaxSignificantDigits = 19;  // 10^19 - 1 still fits a uint64
const int kExactPowers = 22;           // 10^22 is the largest power of ten that is an exact double
const uint64_t kTwoTo53 = 9007199254740992ULL;

const double kPowers[kExactPowers + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// m × 10^k rounded once, for an integer m exact in a double; false when
// that takes more than one rounding.
bool ScaleExactly(uint64_t m, long k, double* magnitude)
{
    if (m > kTwoTo53) return false;
    if (k >= -kExactPowers && k <= kExactPowers) {
        *magnitude = k >= 0 ? (double)m * kPowers[k] : (double)m / kPowers[-k];
        return true;
    }
    for (; k > kExactPowers; --k) {  // moves the surplus powers into m while it stays exact
        if (m > kTwoTo53 / 10) return false;
        m *= 10;
    }
    if (k != kExactPowers) return false;
    *magnitude = (double)m * kPowers[kExactPowers];
    return true;
}

// One digit of the significand: kept in m while there is room, otherwise
// counted as a power of ten (before the point) and marked inexact when not 0.
void AddDigit(char c, bool fraction, uint64_t* m, int* significant, long* scale, bool* exact)
{
    if (*scale <= -kExponentLimit || *scale >= kExponentLimit) {  // far beyond any exact case
        *exact = false;
        return;
    }
    if (*significant < kMaxSignificantDigits) {
        if (*m != 0 || c != '0') {
            *m = *m * 10 + (uint64_t)(c - '0');
            ++*significant;
        }
        if (fraction) --*scale;
    } else {
        if (!fraction) ++*scale;
        if (c != '0') *exact = false;
    }
}

}  // namespace

const char* ScanDecimalNumber(const char* text, DanglingExponent dangling, double* value)
{
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* digits = p;

    // The decimal exponent of the first nonzero digit, to tell an overflow
    // from an underflow: integer digits from it on, or zeros after the point
    // before it.
    long integerDigits = 0, fractionZeros = 0;
    bool anyDigit = false, nonzero = false;
    // The first significant digits as an integer and the power of ten that
    // scales it, for the exact case.
    uint64_t m = 0;
    int significant = 0;
    long scale = 0;
    bool exact = true;
    for (; IsDigit(*p); ++p) {
        anyDigit = true;
        if (*p != '0') nonzero = true;
        if (nonzero && integerDigits < kExponentLimit) ++integerDigits;
        AddDigit(*p, false, &m, &significant, &scale, &exact);
    }
    if (*p == '.' && (anyDigit || IsDigit(p[1]))) {
        for (++p; IsDigit(*p); ++p) {
            anyDigit = true;
            if (*p != '0') nonzero = true;
            if (!nonzero && fractionZeros < kExponentLimit) ++fractionZeros;
            AddDigit(*p, true, &m, &significant, &scale, &exact);
        }
    }
    if (!anyDigit) return nullptr;

    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExponent = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        if (IsDigit(*q)) {
            for (; IsDigit(*q); ++q)
                if (exponent < kExponentLimit) exponent = exponent * 10 + (*q - '0');
            if (negativeExponent) exponent = -exponent;
            p = q;
        } else if (dangling == kExponentMismatch) {
            return nullptr;
        }
    }

    double magnitude = 0.0;
    if (m == 0 || (exact && ScaleExactly(m, scale + exponent, &magnitude))) {
        *value = negative ? -magnitude : magnitude;
        return p;
    }
    std::from_chars_result result = std::from_chars(digits, p, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        long leading = exponent + (integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1));
        magnitude = leading > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc() || result.ptr != p) {
        return nullptr;  // not reached: the bytes were checked above
    }
    *value = negative ? -magnitude : magnitude;
    return p;
}

const char* ScanInteger(const char* text, const char* end, int32_t* value)
{
    const char* p = text;
    while (p < end && IsAsciiSpace(*p)) ++p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    if (p >= end || !IsDigit(*p)) return nullptr;
    int64_t magnitude = 0;
    for (; p < end && IsDigit(*p); ++p)
        if (magnitude <= (int64_t)INT32_MAX + 1) magnitude = magnitude * 10 + (*p - '0');  // saturates above
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return nullptr;
    *value = (int32_t)signedValue;
    return p;
}
