// The shared number readers (core/numbers.h): the grammar of decimal and
// integer text, and the value a decimal reads as.
//
// Expected values are C++ literals of the same digits: the compiler rounds a
// literal to the nearest double itself, an independent conversion. The
// grammar rows follow the %d and %lf conversions of the C standard's scanf,
// except where the dangling-exponent rule says otherwise.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>

#include "core/numbers.h"

namespace {

const int kNone = -1;  // no number begins at the text

TEST(ScanDecimalNumber, Grammar)
{
    struct Case {
        const char* text;
        int endsNumber;  // length read with kExponentEndsNumber, or kNone
        int mismatch;    // length read with kExponentMismatch, or kNone
        double value;    // when a number is read
    } cases[] = {
        {"5", 1, 1, 5.0},           {"5.", 2, 2, 5.0},
        {".5", 2, 2, 0.5},          {"+.5x", 3, 3, 0.5},
        {"-0.25,", 5, 5, -0.25},    {"12.5.3", 4, 4, 12.5},  // a second point ends the number
        {"1e5", 3, 3, 1e5},         {"2E-3 ", 4, 4, 2e-3},
        {"3e", 1, kNone, 3.0},  // the dangling exponent: the text exports' reading, then scanf's
        {"3e+", 1, kNone, 3.0},     {"3ex", 1, kNone, 3.0},
        {"0x10", 1, 1, 0.0},  // no hexadecimal form
        {".", kNone, kNone, 0.0},   {"-", kNone, kNone, 0.0},
        {"+-5", kNone, kNone, 0.0}, {" 5", kNone, kNone, 0.0},  // white space is the caller's
        {"inf", kNone, kNone, 0.0}, {"nan", kNone, kNone, 0.0},
        {"", kNone, kNone, 0.0},
    };
    for (const Case& c : cases) {
        for (int rule = 0; rule < 2; ++rule) {
            int expected = rule == 0 ? c.endsNumber : c.mismatch;
            double value = 12345.0;
            const char* end = ScanDecimalNumber(c.text, rule == 0 ? kExponentEndsNumber : kExponentMismatch, &value);
            if (expected == kNone) {
                EXPECT_EQ(end, nullptr) << c.text << " rule " << rule;
                EXPECT_EQ(value, 12345.0) << c.text << ": untouched";
            } else {
                ASSERT_NE(end, nullptr) << c.text << " rule " << rule;
                EXPECT_EQ(end - c.text, expected) << c.text << " rule " << rule;
                EXPECT_EQ(value, c.value) << c.text;
            }
        }
    }
}

// Every value is the double nearest the decimal, on both builds.
TEST(ScanDecimalNumber, RoundsToNearest)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0.1", 0.1},
        {"50.0383333333333333", 50.0383333333333333},
        {"6377397.155", 6377397.155},
        {"4.84813681109536e-6", 4.84813681109536e-6},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"1000000000000000000000000000000e-10", 1e20},
        // A 15-digit significand scaled by 10^8: one rounding gives ...8f5;
        // mingw-w64's i686 std::from_chars rounds its x87 product twice and
        // gives ...8f4.
        {"512315638260455e+8", 512315638260455e+8},
        // Exponents beyond 22, where scaling in steps is one unit off.
        {"8E126", 8E126},
        {"2.96e48", 2.96e48},
        {"2587e273", 2587e273},
        {"37.03e95", 37.03e95},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},  // the largest subnormal
        {"4.9e-324", 4.9e-324},                                // the smallest subnormal
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        ASSERT_NE(ScanDecimalNumber(c.text, kExponentMismatch, &value), nullptr) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        ASSERT_NE(ScanDecimalNumber(c.text, kExponentEndsNumber, &value), nullptr) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    // A significand longer than any buffer: 400 digits, then an exponent.
    std::string longText = "1" + std::string(399, '0') + "e-380";
    double value = 0.0;
    ASSERT_NE(ScanDecimalNumber(longText.c_str(), kExponentMismatch, &value), nullptr);
    EXPECT_EQ(value, 1e19);
}

TEST(ScanDecimalNumber, SignsZerosAndRange)
{
    double value = 1.0;
    ASSERT_NE(ScanDecimalNumber("-0", kExponentMismatch, &value), nullptr);
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(signbit(value));
    ASSERT_NE(ScanDecimalNumber("-0.000e999999999999", kExponentMismatch, &value), nullptr);
    EXPECT_TRUE(value == 0.0 && signbit(value));

    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"1.7976931348623159e308", HUGE_VAL},
        {"0.00001e314", HUGE_VAL},
        {"1e99999999999999999999", HUGE_VAL},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"100000e-330", 0.0},
        {"2.4703282292062327e-324", 0.0},  // just below half the smallest subnormal
        {"1e-99999999999999999999", 0.0},
    };
    for (const Case& c : cases) {
        value = 1.0;
        ASSERT_NE(ScanDecimalNumber(c.text, kExponentMismatch, &value), nullptr) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(signbit(value), signbit(c.value)) << c.text;
    }

    // The place of the leading digit, not the exponent alone, tells an
    // overflow from an underflow: 10^-700 × 10^299 is below the range.
    std::string tiny = "0." + std::string(699, '0') + "1e299";
    value = 1.0;
    ASSERT_NE(ScanDecimalNumber(tiny.c_str(), kExponentMismatch, &value), nullptr);
    EXPECT_EQ(value, 0.0);
    std::string huge = std::string(400, '1') + "e-80";
    ASSERT_NE(ScanDecimalNumber(huge.c_str(), kExponentMismatch, &value), nullptr);
    EXPECT_EQ(value, HUGE_VAL);
}

TEST(ScanInteger, Grammar)
{
    struct Case {
        const char* text;
        int length;  // characters read, or kNone
        int32_t value;
    } cases[] = {
        {"12", 2, 12},
        {" \t\n+12x", 6, 12},
        {"-2147483648", 11, INT32_MIN},
        {"2147483647 ", 10, INT32_MAX},
        {"2147483648", kNone, 0},  // outside the 32-bit range
        {"-2147483649", kNone, 0},
        {"99999999999999999999999", kNone, 0},
        {"007", 3, 7},
        {"- 5", kNone, 0},  // nothing between the sign and the digits
        {"+", kNone, 0},
        {"x1", kNone, 0},
        {"", kNone, 0},
        {"\xB0"
         "5",
         kNone, 0},  // a byte above 0x7F is no white space
    };
    for (const Case& c : cases) {
        int32_t value = 77;
        const char* end = ScanInteger(c.text, c.text + strlen(c.text), &value);
        if (c.length == kNone) {
            EXPECT_EQ(end, nullptr) << c.text;
            EXPECT_EQ(value, 77) << c.text << ": untouched";
        } else {
            ASSERT_NE(end, nullptr) << c.text;
            EXPECT_EQ(end - c.text, c.length) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
        }
    }

    // The end bounds the text, which need not be terminated there.
    const char digits[] = "12345";
    int32_t value = 0;
    EXPECT_EQ(ScanInteger(digits, digits + 3, &value), digits + 3);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(ScanInteger(digits, digits, &value), nullptr);
}

}  // namespace
