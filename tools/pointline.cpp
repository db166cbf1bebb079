// The tool's input lines: splitting a line into its fields and reading the
// coordinate fields as a point of the source system (see tools/pointline.h
// for the forms each system reads).
//
// The fields are found in the line's own bytes (every separator is ASCII,
// so UTF-8 needs no decoding there), and only the coordinate fields are
// decoded from UTF-8 into the library's Windows-1250 and read; the others
// pass through as they are.
#include "tools/pointline.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>

#include "core/extended.h"
#include "core/numbers.h"
#include "platform/posix/codepage.h"
#include "tools/tool.h"
#include "vostrel.h"

namespace {

const double kRadiansPerDegree = 0.017453292519943295;  // the library's π / 180
const Extended kInverse60 = 1.0L / 60.0L;
const Extended kInverse3600 = 1.0L / 3600.0L;
const size_t kQuoteLimit = 80;           // characters of a field a message quotes
const unsigned char kDegreeSign = 0xB0;  // in Windows-1250

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// Writes the reason a line fails: the format takes the quoted field (its
// UTF-8 text as the input holds it, at most 80 characters, in the
// terminal's encoding) as its one %s.
void Refuse(std::string* scratch, char* reason, size_t size, const char* format, const char* shown)
{
    scratch->clear();
    AppendQuoted(scratch, shown, strlen(shown), kQuoteLimit);
    snprintf(reason, size, format, scratch->c_str());
}

// The primes, U+2032 and U+2033 in UTF-8, as the minute and second marks
// the readers take (' and "), in place.
const char kPrime[] = "\xE2\x80\xB2", kDoublePrime[] = "\xE2\x80\xB3";
void ReplacePrimes(std::string* utf8)
{
    for (size_t at = 0; (at = utf8->find("\xE2\x80", at)) != std::string::npos;) {
        if (utf8->compare(at, 3, kPrime) == 0)
            utf8->replace(at, 3, "'");
        else if (utf8->compare(at, 3, kDoublePrime) == 0)
            utf8->replace(at, 3, "\"");
        ++at;
    }
}

// --- Fields ---------------------------------------------------------------------

// Splits the line at runs of blanks into `tokens`.
void SplitWords(const char* line, size_t length, std::vector<FieldSpan>* tokens)
{
    tokens->clear();
    size_t i = 0;
    while (i < length) {
        while (i < length && IsBlank(line[i])) ++i;
        if (i == length) break;
        size_t start = i;
        while (i < length && !IsBlank(line[i])) ++i;
        tokens->push_back(FieldSpan{start, i});
    }
}

// The position after the closing quote of the quoted field that begins at
// line[i] (a '"'; a doubled quote inside stands for one), or length + 1 when
// the line ends first.
size_t SkipQuotedField(const char* line, size_t length, size_t i)
{
    for (++i; i < length; ++i) {
        if (line[i] != '"') continue;
        if (i + 1 < length && line[i + 1] == '"')
            ++i;
        else
            return i + 1;
    }
    return length + 1;
}

// Splits the line at every `delimiter` (with ',': CSV fields, which may be
// quoted). False with the reason when a quoted field is not closed.
bool SplitDelimited(const char* line, size_t length, char delimiter, bool quotes, std::vector<FieldSpan>* fields,
                    char* reason, size_t size)
{
    fields->clear();
    size_t i = 0;
    for (;;) {
        size_t start = i;
        if (quotes && i < length && line[i] == '"') {
            // Past the closing quote; anything up to the delimiter stays in the field.
            i = SkipQuotedField(line, length, i);
            if (i > length) {
                snprintf(reason, size, "field %zu: a quoted field is not closed", fields->size() + 1);
                return false;
            }
        }
        while (i < length && line[i] != delimiter) ++i;
        fields->push_back(FieldSpan{start, i});
        if (i >= length) return true;
        ++i;
    }
}

// The text of a delimited field: blanks around it taken off and, for a
// quoted CSV field, its quotes and doubled quotes undone.
void FieldText(const char* line, FieldSpan span, bool quotes, std::string* out)
{
    size_t b = span.begin, e = span.end;
    while (b < e && IsBlank(line[b])) ++b;
    while (e > b && IsBlank(line[e - 1])) --e;
    out->clear();
    if (quotes && e - b >= 2 && line[b] == '"' && line[e - 1] == '"') {
        for (size_t i = b + 1; i + 1 < e; ++i) {
            out->push_back(line[i]);
            if (line[i] == '"' && line[i + 1] == '"') ++i;
        }
        return;
    }
    out->assign(line + b, e - b);
}

// A hemisphere letter, or one of the library's labels, at text[0..n): 'N',
// 'S', 'E', 'W' or 0. The labels are Windows-1250 ("sš." has 0x9A; its upper
// case, 0x8A, is taken too).
char HemisphereWord(const char* text, size_t n)
{
    if (n == 1) {
        char c = Upper(text[0]);
        return c == 'N' || c == 'S' || c == 'E' || c == 'W' ? c : 0;
    }
    if (n == 3 && text[2] == '.') {
        char a = Upper(text[0]);
        unsigned char b = (unsigned char)text[1];
        if ((b == 0x9A || b == 0x8A) && a == 'S') return 'N';
        if ((b == 0x9A || b == 0x8A) && a == 'J') return 'S';
        if (Upper(text[1]) == 'D' && a == 'V') return 'E';
        if (Upper(text[1]) == 'D' && a == 'Z') return 'W';
    }
    return 0;
}

// A word (UTF-8 bytes) that is only a hemisphere letter or label.
bool IsHemisphereToken(const char* bytes, FieldSpan span)
{
    size_t n = span.end - span.begin;
    const char* t = bytes + span.begin;
    if (n == 1) return HemisphereWord(t, 1) != 0;
    // "sš." and "jš." in UTF-8: the letter, C5 A1 (or C5 A0 for Š), '.'.
    if (n == 4 && (unsigned char)t[1] == 0xC5 && ((unsigned char)t[2] == 0xA1 || (unsigned char)t[2] == 0xA0) &&
        t[3] == '.')
        return Upper(t[0]) == 'S' || Upper(t[0]) == 'J';
    if (n == 3) return HemisphereWord(t, 3) != 0;
    return false;
}

bool IsDigitToken(const char* bytes, FieldSpan span)
{
    for (size_t i = span.begin; i < span.end; ++i)
        if (!IsDigit(bytes[i])) return false;
    return span.end > span.begin;
}

// A word that reads as a bare number (digits with a point or a comma, and
// an exponent after them: "5.5e0" is a number as much as "5.5").
bool IsNumberToken(const char* bytes, FieldSpan span)
{
    bool digit = false, exponent = false;
    for (size_t i = span.begin; i < span.end; ++i) {
        char c = bytes[i];
        if (IsDigit(c)) {
            digit = true;
        } else if ((c == 'e' || c == 'E') && digit && !exponent) {
            exponent = true;
            digit = false;  // the exponent needs digits of its own
            if (i + 1 < span.end && (bytes[i + 1] == '-' || bytes[i + 1] == '+')) ++i;
        } else if (exponent || (c != '.' && c != ',' && !(i == span.begin && (c == '-' || c == '+')))) {
            return false;
        }
    }
    return digit;
}

// A bare number with a fraction or an exponent ("50.0875", "5e1").
bool HasFraction(const char* bytes, FieldSpan span)
{
    if (!IsNumberToken(bytes, span)) return false;
    for (size_t i = span.begin; i < span.end; ++i)
        if (bytes[i] == '.' || bytes[i] == ',' || bytes[i] == 'e' || bytes[i] == 'E') return true;
    return false;
}

// The mark a word ends in, after at least one other byte: 'd' for degrees
// (° in UTF-8), 'm' for minutes (' or the prime ′), 's' for seconds (", ''
// or the double prime ″), else 0.
char MarkAtEnd(const char* bytes, FieldSpan span)
{
    size_t n = span.end - span.begin;
    const char* end = bytes + span.end;
    if (n >= 3 && end[-2] == '\'' && end[-1] == '\'') return 's';
    if (n >= 2 && end[-1] == '"') return 's';
    if (n >= 2 && end[-1] == '\'') return 'm';
    if (n >= 3 && (unsigned char)end[-2] == 0xC2 && (unsigned char)end[-1] == 0xB0) return 'd';
    if (n >= 4 && memcmp(end - 3, kPrime, 3) == 0) return 'm';
    if (n >= 4 && memcmp(end - 3, kDoublePrime, 3) == 0) return 's';
    return 0;
}

// A word that ends in a seconds mark.
bool EndsWithSeconds(const char* bytes, FieldSpan span) { return MarkAtEnd(bytes, span) == 's'; }

// A word that ends in the mark of degrees, minutes or seconds.
bool EndsWithMark(const char* bytes, FieldSpan span) { return MarkAtEnd(bytes, span) != 0; }

// Joins the words of a line split at blanks into fields: an angle written
// with marks and blanks ("50° 5' 15\"") is one field; a hemisphere letter
// standing alone joins the angle before it (or, first on the line or after
// an angle that has its letter, the one after it); the digit groups after
// a grid reference's letters join them. Fills where->fields.
void JoinWords(const char* bytes, ToolRead read, LineFields* where)
{
    const std::vector<FieldSpan>& tokens = where->tokens;
    std::vector<FieldSpan>& fields = where->fields;
    fields.clear();
    bool angles = read == kReadAngles || read == kReadDecimal;
    bool lastHasLetter = true;  // nothing before the first word to join
    for (size_t i = 0; i < tokens.size(); ++i) {
        FieldSpan t = tokens[i];
        bool leadingLetter = false;
        if (angles && IsHemisphereToken(bytes, t)) {
            if (!lastHasLetter && !fields.empty()) {
                fields.back().end = t.end;
                lastHasLetter = true;
                continue;
            }
            if (i + 1 < tokens.size() && !IsHemisphereToken(bytes, tokens[i + 1])) {
                t.end = tokens[++i].end;
                leadingLetter = true;
            }
        }
        if (read == kReadGridReference && t.end - t.begin == 2 && IsAsciiLetter(bytes[t.begin]) &&
            IsAsciiLetter(bytes[t.begin + 1])) {
            // The letters and the digit groups after them: two groups of
            // unequal lengths are one reference that ReadGridReference
            // refuses ("TQ 3887 773"), never a reference and a field.
            if (i + 1 < tokens.size() && IsDigitToken(bytes, tokens[i + 1])) {
                ++i;
                t.end = tokens[i].end;
                if (i + 1 < tokens.size() && IsDigitToken(bytes, tokens[i + 1])) {
                    ++i;
                    t.end = tokens[i].end;
                }
            }
        }
        if (angles && EndsWithMark(bytes, t)) {
            // "50° 5' 15\"": the minutes and seconds that follow with their marks.
            for (int more = 0; more < 2 && i + 1 < tokens.size() && !EndsWithSeconds(bytes, t); ++more) {
                FieldSpan next = tokens[i + 1];
                bool minutes = MarkAtEnd(bytes, t) == 'm';
                bool fits = IsDigit(bytes[next.begin]) &&
                            memchr(bytes + next.begin, 0xB0, next.end - next.begin) == nullptr &&
                            (minutes ? EndsWithSeconds(bytes, next)
                                     : MarkAtEnd(bytes, next) == 'm' || MarkAtEnd(bytes, next) == 's');
                if (!fits) break;
                t.end = next.end;
                ++i;
            }
        }
        fields.push_back(t);
        lastHasLetter = false;
        if (angles) {
            // A word that ends in a letter (51.4778N) has its letter.
            char last = bytes[t.end - 1];
            lastHasLetter = leadingLetter || ((IsAsciiLetter(last) || last == '.') && !IsNumberToken(bytes, t));
        }
    }
}

// --- Values -------------------------------------------------------------------

// A number of a grid (metres or host grid units): a decimal number, rounded
// half up to a whole one (floor(v + 0.5)) within the signed 32-bit range.
// The decimal text itself is rounded, digit by digit, not the double nearest
// it: 538883.49999999999 is 538883, though the nearest double is 538883.5.
bool ReadGridNumber(const char* text, int32_t* value)
{
    double v;
    const char* end = ScanDecimalNumber(text, kExponentMismatch, &v);
    if (end == nullptr || *end != '\0' || !isfinite(v)) return false;
    // The grammar holds: a sign, digits with at most one point, an exponent.
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    char digits[kTextSize];  // the significant digits, from the first nonzero one
    size_t count = 0;
    long long point = 0;  // where the point stands after digits[0..point)
    bool seenPoint = false, nonzeroDropped = false;
    for (; IsDigit(*p) || *p == '.'; ++p) {
        if (*p == '.') {
            seenPoint = true;
            continue;
        }
        if (count == 0 && *p == '0') {
            if (seenPoint) --point;  // a zero after the point before any other digit
            continue;
        }
        if (!seenPoint) ++point;
        if (count < sizeof digits)
            digits[count++] = *p;
        else if (*p != '0')
            nonzeroDropped = true;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool down = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        long long exponent = 0;
        for (; IsDigit(*p); ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        point += down ? -exponent : exponent;
    }
    // The whole part is digits[0..point) (zeros beyond the digits), the
    // fraction what follows; compared with one half, digit by digit.
    if (count > 0 && point > 10) return false;  // ten digits or more before the point: beyond int32
    long long whole = 0;
    for (long long i = 0; i < point; ++i) whole = whole * 10 + (i < (long long)count ? digits[i] - '0' : 0);
    int first = 0;               // the fraction's first digit
    bool rest = nonzeroDropped;  // a nonzero digit after it
    if (point >= 0 && point < (long long)count) {
        first = digits[point] - '0';
        for (size_t i = (size_t)point + 1; i < count; ++i) rest = rest || digits[i] != '0';
    } else if (point < 0 && count > 0) {
        first = 0;  // below a tenth
        rest = true;
    }
    // floor(v + 0.5): a half goes up, towards +infinity, on either side of 0.
    if (negative)
        whole = -(whole + (first > 5 || (first == 5 && rest) ? 1 : 0));
    else
        whole += first >= 5 ? 1 : 0;
    if (whole < INT32_MIN || whole > INT32_MAX) return false;
    *value = (int32_t)whole;
    return true;
}

// One angle as read from a field: its degrees (signed), the hemisphere
// letter it named ('N', 'S', 'E', 'W' or 0), and how many numbers it had.
struct Angle {
    double degrees;
    char hemisphere;
    int numbers;
};

// Skips blanks.
const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The hemisphere letter or label that begins at p, and its length.
char HemisphereAt(const char* p, size_t* length)
{
    if (IsAsciiLetter(p[0]) && p[1] != '\0' && p[2] != '\0' && HemisphereWord(p, 3) != 0) {
        *length = 3;
        return HemisphereWord(p, 3);
    }
    char c = HemisphereWord(p, 1);
    if (c != 0 && !IsAsciiLetter(p[1])) {
        *length = 1;
        return c;
    }
    return 0;
}

// The numbers of an angle as written: up to three (degrees, minutes,
// seconds), each with or without decimals.
struct AngleNumbers {
    double values[3] = {0, 0, 0};
    bool fraction[3] = {false, false, false};
    int count = 0;
};

// Reads the numbers of an angle from p on, each with its mark if any (a
// degree sign after the degrees, ' after the minutes, " or '' after the
// seconds), and leaves p after them. False with the reason when a number is
// too long or does not read.
bool ReadAngleNumbers(const char** at, const char* shown, AngleNumbers* got, std::string* scratch, char* reason,
                      size_t size)
{
    const char* p = *at;
    int& count = got->count;
    while (count < 3 && (IsDigit(*p) || ((*p == '.' || *p == ',') && IsDigit(p[1])))) {
        const char* start = p;
        while (IsDigit(*p)) ++p;
        if (*p == '.' || *p == ',') {
            got->fraction[count] = true;
            ++p;
            while (IsDigit(*p)) ++p;
        }
        if ((*p == 'e' || *p == 'E') && (IsDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && IsDigit(p[2])))) {
            got->fraction[count] = true;
            p += 2;
            while (IsDigit(*p)) ++p;
        }
        char number[kTextSize];
        size_t length = (size_t)(p - start);
        if (length >= sizeof number) {
            Refuse(scratch, reason, size, "\"%s\" is not an angle: a number is too long", shown);
            return false;
        }
        for (size_t i = 0; i < length; ++i) number[i] = start[i] == ',' ? '.' : start[i];
        number[length] = '\0';
        const char* end = ScanDecimalNumber(number, kExponentMismatch, &got->values[count]);
        if (end == nullptr || *end != '\0') {
            Refuse(scratch, reason, size, "\"%s\" is not an angle", shown);
            return false;
        }
        p = SkipBlanks(p);
        // The mark of this number's place, if any.
        if (count == 0 && (unsigned char)*p == kDegreeSign)
            p = SkipBlanks(p + 1);
        else if (count == 1 && *p == '\'')
            p = SkipBlanks(p + 1);
        else if (count == 2 && *p == '"')
            p = SkipBlanks(p + 1);
        else if (count == 2 && p[0] == '\'' && p[1] == '\'')
            p = SkipBlanks(p + 2);
        ++count;
    }
    *at = p;
    return true;
}

// The reason the numbers read make no angle (`decimalOnly`: one number
// only; decimals on the last number only; minutes and seconds below 60), or
// null.
const char* AngleNumbersRefusal(const AngleNumbers& got, bool decimalOnly)
{
    if (decimalOnly && got.count > 1) return "\"%s\" is not a decimal number of degrees";
    for (int i = 0; i + 1 < got.count; ++i)
        if (got.fraction[i]) return "\"%s\" is not an angle: only its last number may have decimals";
    for (int i = 1; i < got.count; ++i)
        if (!(got.values[i] < 60.0))
            return i == 1 ? "\"%s\" is not an angle: its minutes must be below 60"
                          : "\"%s\" is not an angle: its seconds must be below 60";
    return nullptr;
}

// Reads one angle (Windows-1250 text). False with the reason (which quotes
// the field) when it is not one. `decimalOnly`: one number only.
bool ReadAngle(const char* text, const char* shown, bool decimalOnly, Angle* angle, std::string* scratch, char* reason,
               size_t size)
{
    const char* p = SkipBlanks(text);
    char hemisphere = 0;
    size_t n = 0;
    if ((hemisphere = HemisphereAt(p, &n)) != 0) p = SkipBlanks(p + n);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    AngleNumbers got;
    if (!ReadAngleNumbers(&p, shown, &got, scratch, reason, size)) return false;
    const char* refusal = nullptr;
    if (got.count == 0) refusal = "\"%s\" is not an angle (decimal degrees, or degrees minutes seconds)";
    if (refusal == nullptr && *p != '\0') {
        char suffix = HemisphereAt(p, &n);
        if (suffix == 0 || hemisphere != 0) {
            refusal = "\"%s\" is not an angle (decimal degrees, or degrees minutes seconds)";
        } else {
            hemisphere = suffix;
            p = SkipBlanks(p + n);
            if (*p != '\0') refusal = "\"%s\" is not an angle: text after the hemisphere letter";
        }
    }
    if (refusal == nullptr && hemisphere != 0 && negative)
        refusal = "\"%s\" has both a minus sign and a hemisphere letter";
    if (refusal == nullptr) refusal = AngleNumbersRefusal(got, decimalOnly);
    if (refusal != nullptr) {
        Refuse(scratch, reason, size, refusal, shown);
        return false;
    }
    const double* numbers = got.values;
    double degrees;
    if (got.count == 1)
        degrees = numbers[0];
    else if (got.count == 2)
        degrees = (double)((Extended)numbers[0] + (Extended)numbers[1] * kInverse60);
    else
        degrees = (double)((Extended)numbers[0] + (Extended)numbers[1] * kInverse60 +
                           (Extended)numbers[2] * kInverse3600);
    if (negative || hemisphere == 'S' || hemisphere == 'W') degrees = -degrees;
    angle->degrees = degrees;
    angle->hemisphere = hemisphere;
    angle->numbers = got.count;
    return true;
}

// A grid reference of any precision (ExpandGridRef) into the library's form
// ("TQ 38800 77300"). False with the reason.
bool ReadGridReference(const char* text, const char* shown, char* out, std::string* scratch, char* reason, size_t size)
{
    int32_t code = 0;
    if (ExpandGridRef(text, out, &code) == 1) return true;
    const char* refusal;
    switch (code) {
    case VOSTREL_GRIDREF_LETTERS: refusal = "\"%s\" is not a grid reference: it begins with two letters"; break;
    case VOSTREL_GRIDREF_DIGITS:
        refusal = "\"%s\" is not a grid reference: it has 2, 4, 6, 8 or 10 digits, an even number";
        break;
    case VOSTREL_GRIDREF_GROUPS:
        refusal = "\"%s\" is not a grid reference: its easting and northing have one number of digits, 1 to 5";
        break;
    default: refusal = "\"%s\" is not a grid reference (two letters and 2, 4, 6, 8 or 10 digits, as TQ 388 773)";
    }
    Refuse(scratch, reason, size, refusal, shown);
    return false;
}

// A decimal comma in a grid number, where no delimiter is a comma: the one
// comma of a number without a point becomes its point, in place. False
// where the comma could as well group thousands ("538,883": one to three
// digits, not a lone 0, then three): that number is read one way of two.
bool TakeDecimalComma(char* text)
{
    char* comma = strchr(text, ',');
    if (comma == nullptr || strchr(comma + 1, ',') != nullptr || strchr(text, '.') != nullptr) return true;
    const char* digits = text + (text[0] == '-' || text[0] == '+' ? 1 : 0);
    const size_t before = (size_t)(comma - digits), after = strlen(comma + 1);
    bool grouped = before >= 1 && before <= 3 && !(before == 1 && digits[0] == '0') && after == 3;
    for (size_t i = 0; grouped && i < before; ++i) grouped = IsDigit(digits[i]);
    for (size_t i = 1; grouped && i <= after; ++i) grouped = IsDigit(comma[i]);
    if (grouped) return false;
    *comma = '.';
    return true;
}

// A number of a grid taken as it is, fractions and all: any finite decimal.
bool ReadRealGridNumber(const char* text, double* value)
{
    const char* end = ScanDecimalNumber(text, kExponentMismatch, value);
    return end != nullptr && *end == '\0' && isfinite(*value);
}

// Reads two grid numbers (Windows-1250 texts) as a point of `from`: the
// numbers as written, then in the library's order and signs; into the
// integers, or with `realGrid` unrounded into the reals; with
// `decimalComma` (no delimiter is a comma) a comma is the decimal point.
bool ReadGridValues(const ToolSystem& from, bool realGrid, bool decimalComma, char* texts[2], const char* shown[2],
                    PointValues* in, std::string* scratch, char* reason, size_t size)
{
    for (int i = 0; decimalComma && i < 2; ++i)
        if (!TakeDecimalComma(texts[i])) {
            Refuse(scratch, reason, size,
                   "\"%s\" reads as a decimal comma or as thousands grouped: write a point or no comma", shown[i]);
            return false;
        }
    if (realGrid) {
        double written[2];
        for (int i = 0; i < 2; ++i)
            if (!ReadRealGridNumber(texts[i], &written[i])) {
                Refuse(scratch, reason, size, "\"%s\" is not a number", shown[i]);
                return false;
            }
        ReadAxes(from.axes, written, in->reals);
        return true;
    }
    int32_t written[2];
    for (int i = 0; i < 2; ++i)
        if (!ReadGridNumber(texts[i], &written[i])) {
            Refuse(scratch, reason, size, "\"%s\" is not a number within the signed 32-bit range", shown[i]);
            return false;
        }
    if (!ReadAxes(from.axes, written, in->ints)) {
        // A negated value beyond the 32-bit range.
        int i = written[0] == INT32_MIN && from.axes.first < 0 ? 0 : 1;
        Refuse(scratch, reason, size, "\"%s\" is not a number within the signed 32-bit range", shown[i]);
        return false;
    }
    return true;
}

// Reads a latitude and a longitude (Windows-1250 texts, `decimalOnly`:
// decimal degrees only) into the reals, in radians. Hemisphere letters name
// the axes: a longitude given first with its letter ("14.4E 50.1N") is
// taken as such (texts and shown swapped with it). False with the reason.
bool ReadAnglePair(bool decimalOnly, char* texts[2], const char* shown[2], PointValues* in, std::string* scratch,
                   char* reason, size_t size)
{
    Angle angles[2];
    for (int i = 0; i < 2; ++i)
        if (!ReadAngle(texts[i], shown[i], decimalOnly, &angles[i], scratch, reason, size)) return false;
    bool eastFirst = angles[0].hemisphere == 'E' || angles[0].hemisphere == 'W';
    bool northSecond = angles[1].hemisphere == 'N' || angles[1].hemisphere == 'S';
    if (eastFirst && (northSecond || angles[1].hemisphere == 0)) {
        std::swap(angles[0], angles[1]);
        std::swap(texts[0], texts[1]);
        std::swap(shown[0], shown[1]);
    }
    if (angles[0].hemisphere == 'E' || angles[0].hemisphere == 'W' || angles[1].hemisphere == 'N' ||
        angles[1].hemisphere == 'S') {
        snprintf(reason, size, "the hemisphere letters name no latitude and longitude (%s and %s)",
                 angles[0].hemisphere != 0 ? std::string(1, angles[0].hemisphere).c_str() : "none",
                 angles[1].hemisphere != 0 ? std::string(1, angles[1].hemisphere).c_str() : "none");
        return false;
    }
    if (!(fabs(angles[0].degrees) <= 90.0)) {
        Refuse(scratch, reason, size, "the latitude \"%s\" lies outside -90 to 90 degrees", shown[0]);
        return false;
    }
    if (!(fabs(angles[1].degrees) <= 180.0)) {
        Refuse(scratch, reason, size, "the longitude \"%s\" lies outside -180 to 180 degrees", shown[1]);
        return false;
    }
    in->reals[0] = angles[0].degrees * kRadiansPerDegree;
    in->reals[1] = angles[1].degrees * kRadiansPerDegree;
    return true;
}

// Reads the coordinate fields (Windows-1250 texts) as a point of `from`.
bool ReadValues(const ToolSystem& from, bool realGrid, bool decimalComma, char* texts[2], const char* shown[2],
                PointValues* in, std::string* scratch, char* reason, size_t size)
{
    switch (from.read) {
    case kReadNumbers: return ReadGridValues(from, realGrid, decimalComma, texts, shown, in, scratch, reason, size);
    case kReadAngles:
    case kReadDecimal: return ReadAnglePair(from.read == kReadDecimal, texts, shown, in, scratch, reason, size);
    case kReadGridReference: return ReadGridReference(texts[0], shown[0], in->text, scratch, reason, size);
    }
    snprintf(reason, size, "no such system");
    return false;
}

// Whether a line holds a comma with a blank after it.
bool HasCommaBeforeBlank(const char* bytes, size_t length)
{
    for (size_t i = 0; i + 1 < length; ++i)
        if (bytes[i] == ',' && IsBlank(bytes[i + 1])) return true;
    return false;
}

// Whether two texts (ASCII) read as a latitude and a longitude.
bool ReadsAsAnglePair(const std::string& latitude, const std::string& longitude, std::string* scratch)
{
    Angle a, b;
    char ignored[kTextSize * 4];
    if (!ReadAngle(latitude.c_str(), latitude.c_str(), false, &a, scratch, ignored, sizeof ignored) ||
        !ReadAngle(longitude.c_str(), longitude.c_str(), false, &b, scratch, ignored, sizeof ignored))
        return false;
    return a.hemisphere != 'E' && a.hemisphere != 'W' && b.hemisphere != 'N' && b.hemisphere != 'S' &&
           fabs(a.degrees) <= 90.0 && fabs(b.degrees) <= 180.0;
}

// In a line split at blanks, a whole number followed by a bare number may be
// two fields or one angle in degrees and minutes ("50.5 14 30": 50.5 and 14
// with 30 after them, or 50.5 and 14°30'). Where the coordinate fields and
// the field after them read as another pair of angles too (the first two as
// one angle and the third, or the first and the last two as one), false
// with the reason: the line is not read one way of two.
bool ReadsOneWay(const char* bytes, const LineFields& where, size_t first, std::string* scratch, char* reason,
                 size_t size)
{
    const std::vector<FieldSpan>& f = where.fields;
    if (first + 2 >= f.size()) return true;
    auto text = [&](size_t k) { return std::string(bytes + f[k].begin, f[k].end - f[k].begin); };
    for (size_t k = first; k <= first + 2; ++k)
        for (size_t b = f[k].begin; b < f[k].end; ++b)
            if ((unsigned char)bytes[b] >= 0x80) return true;  // marks and labels: no bare numbers to join
    const char* joined = nullptr;
    std::string together;
    if (IsNumberToken(bytes, f[first]) && IsNumberToken(bytes, f[first + 1]) &&
        ReadsAsAnglePair(text(first) + " " + text(first + 1), text(first + 2), scratch)) {
        together = text(first) + " " + text(first + 1);
        joined = together.c_str();
    } else if (IsNumberToken(bytes, f[first + 1]) && IsNumberToken(bytes, f[first + 2]) &&
               ReadsAsAnglePair(text(first), text(first + 1) + " " + text(first + 2), scratch)) {
        together = text(first + 1) + " " + text(first + 2);
        joined = together.c_str();
    }
    if (joined == nullptr) return true;
    scratch->clear();
    AppendTerminalText(scratch, joined);
    snprintf(reason, size,
             "the line reads as more than one pair of angles (\"%s\" may be one angle, in degrees and minutes, "
             "or two fields): separate the coordinates by a tab or ';' (or give -d)",
             scratch->c_str());
    return false;
}

// Splits a line into its fields (see tools/pointline.h), filling
// where->fields and where->separator; at blanks, `joinWords` joins the words
// of one angle or grid reference. False with the reason when a quoted field
// is not closed.
bool SplitFields(const LineFormat& format, const char* bytes, size_t length, bool joinWords, LineFields* where,
                 char* reason, size_t size)
{
    where->fields.clear();
    where->separator = ' ';
    if (format.delimiter != 0) {
        where->separator = format.delimiter;
        return SplitDelimited(bytes, length, format.delimiter, format.delimiter == ',', &where->fields, reason, size);
    } else if (memchr(bytes, '\t', length) != nullptr || memchr(bytes, ';', length) != nullptr) {
        where->separator = memchr(bytes, '\t', length) != nullptr ? '\t' : ';';
        // Split at both, as a line mixing them was always read.
        where->fields.clear();
        size_t start = 0;
        for (size_t i = 0; i <= length; ++i)
            if (i == length || bytes[i] == '\t' || bytes[i] == ';') {
                where->fields.push_back(FieldSpan{start, i});
                start = i + 1;
            }
    } else if (HasCommaBeforeBlank(bytes, length)) {
        // "50.0903, 14.4003", as web maps copy a point: fields end at a comma
        // that a blank follows (a comma between digits is a decimal comma).
        where->separator = ',';
        size_t start = 0;
        for (size_t i = 0; i <= length; ++i)
            if (i == length || (bytes[i] == ',' && i + 1 < length && IsBlank(bytes[i + 1]))) {
                where->fields.push_back(FieldSpan{start, i});
                start = i + 1;
            }
    } else {
        where->separator = ' ';
        SplitWords(bytes, length, &where->tokens);
        if (joinWords)
            JoinWords(bytes, format.from->read, where);
        else
            where->fields = where->tokens;
    }
    return true;
}

}  // namespace

bool EndsInQuotedField(const char* bytes, size_t length, char delimiter)
{
    size_t i = 0;
    for (;;) {
        if (i < length && bytes[i] == '"') {
            i = SkipQuotedField(bytes, length, i);
            if (i > length) return true;
        }
        while (i < length && bytes[i] != delimiter) ++i;
        if (i >= length) return false;
        ++i;
    }
}

bool SplitHeaderLine(const LineFormat& format, const char* bytes, size_t length, LineFields* where,
                     std::vector<std::string>* names)
{
    char reason[160];
    const bool split = SplitFields(format, bytes, length, false, where, reason, sizeof reason);
    if (names != nullptr) {
        names->clear();
        for (const FieldSpan& f : where->fields) {
            std::string name;
            FieldText(bytes, f, format.delimiter == ',', &name);
            names->push_back(name);
        }
    }
    return split;
}

namespace {

// A word of a number whose thousands are grouped by blanks: the leading
// group (a sign, then 1 to 3 digits, not a lone 0) or a following group of
// exactly three digits, the last of which may carry a fraction ("883.4").
bool IsThousandsGroup(const char* bytes, FieldSpan span, bool leading, bool last)
{
    size_t i = span.begin;
    if (leading && i < span.end && (bytes[i] == '-' || bytes[i] == '+')) ++i;
    size_t digits = 0;
    while (i + digits < span.end && IsDigit(bytes[i + digits])) ++digits;
    const bool fraction = i + digits < span.end;
    if (fraction && (!last || !IsNumberToken(bytes, span))) return false;
    if (leading) return digits >= 1 && digits <= 3 && !(digits == 1 && bytes[i] == '0' && i == span.begin);
    return digits == 3;
}

// The number of words from `k` (before `end`) that read as one number with
// its thousands grouped by blanks, at least two ("1 042 496"), else 0.
size_t GroupedNumberLength(const char* bytes, const std::vector<FieldSpan>& f, size_t k, size_t end)
{
    if (k >= end || !IsThousandsGroup(bytes, f[k], true, false)) return 0;
    size_t n = 1;
    while (k + n < end && IsThousandsGroup(bytes, f[k + n], false, true)) {
        ++n;
        if (f[k + n - 1].end > f[k + n - 1].begin && !IsDigitToken(bytes, f[k + n - 1])) break;  // a fraction ends it
    }
    return n >= 2 ? n : 0;
}

// In a grid line split at blanks, the two coordinate words and the bare
// numbers after them may read as numbers whose thousands are grouped by
// blanks ("538 883 177 320": 538 and 883 with 177 320 after them, or 538883
// and 177320). Where either coordinate can be read so, false with the
// reason: the line is not read one way of two.
bool GridReadsOneWay(const char* bytes, const LineFields& where, size_t first, char* reason, size_t size)
{
    const std::vector<FieldSpan>& f = where.fields;
    size_t end = first;
    while (end < f.size() && IsNumberToken(bytes, f[end])) ++end;
    if (end - first < 3) return true;
    const size_t a = GroupedNumberLength(bytes, f, first, end);
    const size_t at = a != 0 ? first : first + 1;
    if (a == 0 && GroupedNumberLength(bytes, f, first + 1, end) == 0) return true;
    // The message shows the leading group and the next one ("1 042").
    const std::string joined(bytes + f[at].begin, f[at + 1].end - f[at].begin);
    snprintf(reason, size,
             "\"%s\" may be one number, its thousands grouped by a blank, or two fields: write numbers without "
             "blanks, or separate the fields by a tab or ';' (or give -d)",
             joined.c_str());
    return false;
}

}  // namespace

// The coordinate fields `columns` of a split line: false with the reason
// when the line has too few fields, or (without a delimiter) four or more
// bare numbers that cannot be told apart from angles written with blanks,
// unless both coordinate fields have a fraction: only the last number of an
// angle may have one, so each is a whole angle and the numbers after them
// (a height, an id) pass through.
bool CheckCoordinateFields(const LineFormat& format, const char* bytes, const LineFields& where,
                           const size_t columns[2], char* reason, size_t size)
{
    bool grid = format.from->read == kReadGridReference;
    size_t need = grid ? columns[0] + 1 : (columns[0] > columns[1] ? columns[0] : columns[1]) + 1;
    if (where.fields.size() < need) {
        snprintf(reason, size, "expected %s in field%s %zu%s%s, found %zu field%s",
                 grid ? "a grid reference" : "two values", grid ? "" : "s", columns[0] + 1, grid ? "" : " and ",
                 grid ? "" : std::to_string(columns[1] + 1).c_str(), where.fields.size(),
                 where.fields.size() == 1 ? "" : "s");
        return false;
    }
    if (format.delimiter == 0 && where.separator == ' ' && format.from->read == kReadAngles &&
        where.fields.size() >= 4) {
        size_t numbers = 0;
        for (const FieldSpan& f : where.fields) numbers += IsNumberToken(bytes, f) ? 1 : 0;
        const bool wholeAngles = HasFraction(bytes, where.fields[columns[0]]) &&
                                 HasFraction(bytes, where.fields[columns[1]]);
        if (numbers >= 4 && !wholeAngles) {
            snprintf(reason, size,
                     "%zu numbers on the line: separate angles that contain blanks by a tab or ';' (or give -d)",
                     numbers);
            return false;
        }
    }
    if (format.delimiter == 0 && where.separator == ' ' && format.from->read == kReadNumbers &&
        columns[1] == columns[0] + 1 && !GridReadsOneWay(bytes, where, columns[0], reason, size))
        return false;
    return true;
}

// Appends one coordinate field to `ansi` in Windows-1250, with a NUL after
// it. False with the reason when it is not UTF-8 or holds a NUL.
bool AppendAnsiField(const char* bytes, FieldSpan span, bool quotes, size_t column, std::string* ansi,
                     std::string* scratch, char* reason, size_t size)
{
    static thread_local std::string field;
    // ASCII, the common case, is its own Windows-1250 (no NUL: the line has none).
    size_t first = span.begin;
    while (first < span.end && IsBlank(bytes[first])) ++first;
    bool ascii = !(quotes && first < span.end && bytes[first] == '"');
    for (size_t k = span.begin; ascii && k < span.end; ++k) ascii = (unsigned char)bytes[k] < 0x80;
    if (ascii) {
        ansi->append(bytes + span.begin, span.end - span.begin);
    } else {
        FieldText(bytes, span, quotes, scratch);
        ReplacePrimes(scratch);
        if (!Utf8ToAnsi(scratch->data(), scratch->size(), &field)) {
            snprintf(reason, size, "field %zu is not UTF-8", column + 1);
            return false;
        }
        if (memchr(field.data(), '\0', field.size()) != nullptr) {
            snprintf(reason, size, "field %zu holds a NUL byte", column + 1);
            return false;
        }
        ansi->append(field);
    }
    ansi->push_back('\0');
    return true;
}

LineRead ReadPointLine(const LineFormat& format, const char* bytes, size_t length, std::string* ansi,
                       std::string* scratch, LineFields* where, PointValues* point, char* reason, size_t size)
{
    where->coordinates = 0;
    where->fields.clear();
    where->separator = ' ';
    size_t first = 0;
    while (first < length && IsBlank(bytes[first])) ++first;
    if (first == length || bytes[first] == '#') return LineRead::kSkipped;
    if (memchr(bytes, '\0', length) != nullptr) {
        snprintf(reason, size, "the line holds a NUL byte");
        return LineRead::kFailed;
    }
    bool quotes = format.delimiter == ',';
    if (!SplitFields(format, bytes, length, true, where, reason, size)) return LineRead::kFailed;

    bool grid = format.from->read == kReadGridReference;
    size_t wanted = grid ? 1 : 2;
    size_t columns[2] = {format.columnX, format.columnY};
    if (!CheckCoordinateFields(format, bytes, *where, columns, reason, size)) return LineRead::kFailed;
    where->coordinates = wanted;
    where->index[0] = columns[0];
    where->index[1] = grid ? columns[0] : columns[1];

    // The coordinate fields in Windows-1250, one after the other in `ansi`,
    // and as the input has them, for messages.
    static thread_local std::string originals[2];
    char* texts[2];
    const char* shown[2];
    size_t offsets[2];
    ansi->clear();
    for (size_t i = 0; i < wanted; ++i) {
        FieldSpan span = where->fields[columns[i]];
        FieldText(bytes, span, quotes, &originals[i]);
        shown[i] = originals[i].c_str();
        offsets[i] = ansi->size();
        if (!AppendAnsiField(bytes, span, quotes, columns[i], ansi, scratch, reason, size)) return LineRead::kFailed;
    }
    for (size_t i = 0; i < wanted; ++i) texts[i] = &(*ansi)[offsets[i]];
    if (wanted == 1) texts[1] = texts[0], shown[1] = shown[0];
    // Trim what blanks remain (fields split at tabs or ';').
    for (size_t i = 0; i < wanted; ++i) {
        char* t = texts[i];
        while (*t == ' ' || *t == '\t') ++t;
        size_t n = strlen(t);
        while (n > 0 && IsBlank(t[n - 1])) t[--n] = '\0';
        texts[i] = t;
        if (*t == '\0') {
            snprintf(reason, size, "field %zu is empty", columns[i] + 1);
            return LineRead::kFailed;
        }
    }
    if (!ReadValues(*format.from, format.realGrid, format.delimiter != ',', texts, shown, point, scratch, reason, size))
        return LineRead::kFailed;
    if (format.delimiter == 0 && where->separator == ' ' && format.from->read == kReadAngles &&
        columns[1] == columns[0] + 1 && !ReadsOneWay(bytes, *where, columns[0], scratch, reason, size))
        return LineRead::kFailed;
    return LineRead::kPoint;
}

void AppendQuoted(std::string* out, const char* bytes, size_t length, size_t limit)
{
    std::string utf8;
    size_t i = 0, characters = 0;
    while (i < length && characters < limit) {
        uint32_t cp;
        if (!DecodeUtf8(bytes, length, &i, &cp) || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = '?';
        AppendUtf8(&utf8, cp);
        ++characters;
    }
    AppendTerminalUtf8(out, utf8.data(), utf8.size());
    if (i < length) out->append("...");
}
