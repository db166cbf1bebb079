// vostrel convert: converts points read line by line from files or standard
// input along one relation of a context, and writes one line per line read.
//
// Input lines (UTF-8): fields as tools/pointline.h describes, of which two
// (or one grid reference) are the point and the others pass through.
// Output, line for line: each data line gives one line, the coordinate
// fields replaced by the converted point (a placeholder "*" for each when
// the line fails; its reason goes to standard error); blank lines and '#'
// comments are echoed. The point is written in the library's bare formats
// (DisplayCoord), the labelled ones with --labelled, and by the tool itself
// for decimal degrees (fixed-point, --precision decimals), for degrees
// minutes seconds with --precision, for UTM33, and for grid references of
// fewer than 10 digits (--grid-digits, truncated).
//
// Streaming: a line is read into one buffer that is reused for every line,
// converted in fixed buffers, and written out before the next is read. A
// write to standard output that fails ends the run at once (see
// tools/output.cpp). A context or relation that is not there ends the run
// before any input is read.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <charconv>

#include "core/engine.h"
#include "core/exports.h"
#include "core/extended.h"
#include "core/fastpath.h"
#include "core/fpguard.h"
#include "core/names.h"
#include "core/state.h"
#include "core/types.h"
#include "platform/platform.h"
#include "text/text.h"
#include "tools/pointline.h"
#include "tools/tool.h"

namespace {

// Everything about one convert run that does not change from line to line.
struct Conversion {
    const ToolSystem* from;  // as given (tools/systems.h)
    const ToolSystem* to;
    uint16_t source;  // the relation's systems (FiLambdaDecimal's are FiLambda's)
    uint16_t target;
    uint16_t display;  // the system DisplayCoord formats
    bool labelled;
    bool decimalOut;  // the tool writes decimal degrees
    bool dmsOut;      // the tool writes degrees minutes seconds (--precision)
    int precision;
    int gridDigits;
    int gridPrecision;  // decimals of grid values; above 0 the real-valued path converts
    bool identity;      // one system (perhaps in its two forms) and no relation of it: the values pass through
    const Relation* relation;
    char context[kContextNameSize];
    char refusal[400];    // why every line fails (no relation), or ""
    std::string message;  // reused for the texts quoted in messages
};

// One value of the input and of the output, in the form of its kind.
using Values = PointValues;

// The step of the current point whose domain the point left: the first that
// failed (the engine fails a step whose latitude or longitude is no place),
// by its position from 0, or -1. Kept by the engine's run report while the
// tool converts a failed point again (the tool converts on one thread).
thread_local int t_leftStep = -1;

void NoteLeftStep(const Relation*, uint32_t position, int result, const WorkRegisters&)
{
    if (t_leftStep < 0 && result == 0) t_leftStep = (int)position;
}

void DescribeStepFailure(Conversion* conv, char* reason, size_t size)
{
    int step = t_leftStep;
    if (step < 0) {
        snprintf(reason, size, "the conversion failed");
        return;
    }
    char name[kModelNameSize + 16];
    FormatStep(conv->relation->steps[step], name, sizeof name);
    conv->message.clear();
    AppendTerminalText(&conv->message, name);
    if (StepValueKind(conv->relation->steps[step], 0) == kKindText)
        snprintf(reason, size, "step %d (%s) rejects the text: not a grid reference of a known 100 km square", step + 1,
                 conv->message.c_str());
    else
        snprintf(reason, size, "the point lies outside the domain of step %d (%s)", step + 1, conv->message.c_str());
}

bool AngleTextsSettled(const Conversion* conv, const Values* out);
bool GridTextsSettled(const Conversion* conv, const Values* out);

// One point through the real-valued batch, every value in the reals.
bool RecountReal(const Conversion* conv, const Values* in, Values* out)
{
    int32_t status = 0;
    return RecountCoordArrayReal(conv->context, MakeRecountTyp(conv->source, conv->target), 1, &in->reals[0],
                                 &in->reals[1], &out->reals[0], &out->reals[1], &status) == 1;
}

// Converts one point on the real-valued path (--grid-precision). Its fast
// kernels' grid values lie within kRealGridTolerance of the extended
// steps', its angles within kFastRealTolerance; where the text written could
// differ over that interval the point is converted again with the kernels
// off (the tool converts on one thread, so the mode may change between its
// points).
bool ConvertPointReal(Conversion* conv, const Values* in, Values* out)
{
    bool done = RecountReal(conv, in, out);
    const bool angles = ToolSystemKind(conv->target) == kKindRealPair;
    const bool settled = angles ? (conv->decimalOut || conv->dmsOut) && AngleTextsSettled(conv, out)
                                : GridTextsSettled(conv, out);
    if (done && !settled) {
        const uint32_t mode = g_module.fastPathMode;
        g_module.fastPathMode = kFastPathExact;
        done = RecountReal(conv, in, out);
        g_module.fastPathMode = mode;
    }
    return done;
}

// Converts one point. False with the reason when it fails.
bool ConvertPoint(Conversion* conv, const Values* in, Values* out, char* reason, size_t size)
{
    if (conv->refusal[0] != '\0') {
        snprintf(reason, size, "%s", conv->refusal);
        return false;
    }
    if (conv->identity) {
        *out = *in;
        return true;
    }
    if (conv->gridPrecision > 0) {
        t_leftStep = -1;
        if (ConvertPointReal(conv, in, out)) return true;
        g_runReport = NoteLeftStep;  // the run report sees the extended path alone, as below
        RecountReal(conv, in, out);
        g_runReport = nullptr;
        DescribeStepFailure(conv, reason, size);
        return false;
    }
    RecountRequest request;
    t_leftStep = -1;
    const bool built = BuildRecountRequest(&request, conv->context, MakeRecountTyp(conv->source, conv->target),
                                           ToolSystemKind(conv->source), in, ToolSystemKind(conv->target), out);
    bool done = built;
    // Grid values are identical on both paths. Angles are written as text
    // here, every digit the one the steps define: the fast path's reals lie
    // within kFastRealTolerance of the extended path's, so where the tool's
    // own formats give one text over that whole interval it is the extended
    // path's text too; elsewhere (and for the library's formats) the point is
    // converted again on the extended path.
    if (done && ToolSystemKind(conv->target) == kKindRealPair) {
        const bool ownFormat = conv->decimalOut || conv->dmsOut;
        if (ownFormat) done = RecountCoord(&request) != 0;
        if (done && !(ownFormat && AngleTextsSettled(conv, out))) {
            FpGuard guard;
            done = RecountCoordCore(&request, false) != 0;
        }
    } else if (done) {
        done = RecountCoord(&request) != 0;
    }
    if (done && ToolSystemKind(conv->target) == kKindRealPair && !(isfinite(out->reals[0]) && isfinite(out->reals[1])))
        done = false;
    if (!done) {
        // Which step the point leaves: the engine's run report, which sees
        // the extended path alone, over the failed point once more (a run
        // report on every point would keep the fast path from running).
        if (built) {
            g_runReport = NoteLeftStep;
            FpGuard guard;
            RecountCoordCore(&request, false);
            g_runReport = nullptr;
        }
        DescribeStepFailure(conv, reason, size);
    }
    return done;
}

// The degree sign and the hemisphere labels in Windows-1250, as the
// library's labelled formats end.
const char kDegreeSign[] = "\xB0";
const char* const kLabels[4] = {" s\x9A.", " j\x9A.", " vd.", " zd."};  // north, south, east, west

// One angle (radians) in decimal degrees with `precision` decimals, from the
// degrees the library's decimal form computes (v × 57.29577951308232), in
// a buffer of `size` bytes (at least 32). A negative zero is written as 0.
void WriteDecimalDegrees(double v, int precision, char* out, size_t size)
{
    double g = v * 57.29577951308232;
    if (g == 0.0) g = 0.0;
    // The exact decimal rounding that printf's %.*f gives, in a fraction of its time.
    std::to_chars_result written = std::to_chars(out, out + size - 1, g, std::chars_format::fixed, precision);
    if (written.ec != std::errc())
        snprintf(out, size, "%.*f", precision, g);
    else
        *written.ptr = '\0';
}

// One angle (radians) in degrees, minutes and seconds with `precision`
// decimals of the seconds, rounded once and carried into the minutes and
// degrees, in the library's degree pattern: a '-' before a negative bare
// angle, a label after a labelled one. False when the angle is not finite.
bool WriteDegrees(double v, bool latitude, bool labelled, int precision, char* out, size_t size)
{
    if (!isfinite(v)) return false;
    static const Extended kScales[10] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    Extended scale = kScales[precision];
    Extended units = ExtFloor((Extended)(fabs(v) * 206264.80624709636) * scale + 0.5L);
    Extended degrees = ExtFloor(units / (3600.0L * scale));
    units -= degrees * 3600.0L * scale;
    Extended minutes = ExtFloor(units / (60.0L * scale));
    units -= minutes * 60.0L * scale;
    Extended seconds = ExtFloor(units / scale);
    units -= seconds * scale;
    int32_t d, m, sec, fraction;
    if (!ExtendedToInt32(degrees, &d) || !ExtendedToInt32(minutes, &m) || !ExtendedToInt32(seconds, &sec) ||
        !ExtendedToInt32(units, &fraction))
        return false;
    bool negative = v < 0.0;
    char number[48];
    if (precision > 0)
        snprintf(number, sizeof number, ".%0*d", precision, (int)fraction);
    else
        number[0] = '\0';
    snprintf(out, size, "%s%d%s%02d'%02d%s\"%s", negative && !labelled ? "-" : "", (int)d, kDegreeSign, (int)m,
             (int)sec, number, labelled ? kLabels[(latitude ? 0 : 2) + (negative ? 1 : 0)] : "");
    return true;
}

// True when each angle of the pair gives the same text in the tool's own
// format (decimal degrees or degrees, minutes and seconds) at both ends of
// the fast path's tolerance about it, widened by the rounding of the ends
// themselves. Both formats are monotone step functions of the angle, so the
// extended path's angle, which lies between the ends, gives that text too.
bool AngleTextsSettled(const Conversion* conv, const Values* out)
{
    const double reach = 1.5 * kFastRealTolerance;
    for (int i = 0; i < 2; ++i) {
        const double v = out->reals[i];
        if (!isfinite(v)) return false;
        char low[kTextSize * 2], high[kTextSize * 2];
        if (conv->decimalOut) {
            WriteDecimalDegrees(v - reach, conv->precision, low, sizeof low);
            WriteDecimalDegrees(v + reach, conv->precision, high, sizeof high);
        } else if (!WriteDegrees(v - reach, i == 0, conv->labelled, conv->precision, low, sizeof low) ||
                   !WriteDegrees(v + reach, i == 0, conv->labelled, conv->precision, high, sizeof high)) {
            return false;
        }
        if (strcmp(low, high) != 0) return false;
    }
    return true;
}

// One grid value with `decimals` decimals (fixed-point, a point), the
// exact decimal rounding of the double; a negative zero is written as 0.
void WriteGridDecimal(double v, int decimals, char* out, size_t size)
{
    std::to_chars_result written = std::to_chars(out, out + size - 1, v, std::chars_format::fixed, decimals);
    if (written.ec != std::errc())
        snprintf(out, size, "%.*f", decimals, v);
    else
        *written.ptr = '\0';
    if (out[0] == '-' && strspn(out + 1, "0.") == strlen(out + 1)) memmove(out, out + 1, strlen(out));
}

// How far the real-valued path's fast kernels may put a grid value from the
// extended steps' (metres or host grid units).
const double kRealGridTolerance = 1e-6;

// True when each grid value of the pair gives the same text at both ends of
// the fast kernels' tolerance about it, widened by half (as
// AngleTextsSettled for angles).
bool GridTextsSettled(const Conversion* conv, const Values* out)
{
    for (int i = 0; i < 2; ++i) {
        const double v = out->reals[i], reach = 1.5 * kRealGridTolerance;
        if (!isfinite(v)) return false;
        char low[64], high[64];
        WriteGridDecimal(v - reach, conv->gridPrecision, low, sizeof low);
        WriteGridDecimal(v + reach, conv->gridPrecision, high, sizeof high);
        if (strcmp(low, high) != 0) return false;
    }
    return true;
}

// Cuts a grid reference in the library's form ("TQ 15783 25731") to `digits`
// digits, keeping the first half of them of each number as the Ordnance
// Survey truncates; any other text is left as it is.
void CutGridReference(char* text, int digits)
{
    if (digits >= 10 || strlen(text) != 14 || text[2] != ' ' || text[8] != ' ') return;
    for (int i = 3; i < 14; ++i)
        if (i != 8 && (text[i] < '0' || text[i] > '9')) return;
    int k = digits / 2;
    char cut[kTextSize];
    snprintf(cut, sizeof cut, "%.2s %.*s %.*s", text, k, text + 3, k, text + 9);
    memcpy(text, cut, strlen(cut) + 1);
}

// One grid value's text (`number`) in the labelled format of its axis (0:
// x, 1: y) as the name `name` writes it: the library's labelled format with
// the number in place of its integer ("X = %d"), or, for a name whose axis
// rule is not the library's (UTM33, EPSG:5514), the tool's own "x = ", "y = ".
void LabelGridValue(const ToolSystem* name, int axis, const char* number, char* out, size_t size)
{
    char format[kTextSize] = "";
    if (!AxesAreLibrary(name->axes)) {
        snprintf(format, sizeof format, "%s", axis == 0 ? "x = %d" : "y = %d");
    } else {
        const SystemText* text = FindSystemText(name->system);
        if (text != nullptr && text->format != 0)
            PlatformLoadString(g_module.moduleHandle, text->format + kLabelledOffset + (uint32_t)axis, format,
                               (int)sizeof format);
    }
    const char* place = strstr(format, "%d");
    if (place == nullptr) {
        snprintf(out, size, "%s", number);
        return;
    }
    snprintf(out, size, "%.*s%s%s", (int)(place - format), format, number, place + 2);
}

// Formats the converted point as its output fields (one for a grid
// reference, else two), in the terminal's encoding. False when it cannot be
// formatted.
bool FormatPoint(const Conversion* conv, Values* out, std::string texts[2], size_t* count)
{
    char x[kTextSize * 2], y[kTextSize * 2];
    x[0] = y[0] = '\0';
    *count = ToolSystemKind(conv->target) == kKindText ? 1 : 2;
    if (conv->decimalOut) {
        if (!isfinite(out->reals[0]) || !isfinite(out->reals[1])) return false;
        WriteDecimalDegrees(out->reals[0], conv->precision, x, sizeof x);
        WriteDecimalDegrees(out->reals[1], conv->precision, y, sizeof y);
    } else if (conv->dmsOut) {
        if (!WriteDegrees(out->reals[0], true, conv->labelled, conv->precision, x, sizeof x) ||
            !WriteDegrees(out->reals[1], false, conv->labelled, conv->precision, y, sizeof y))
            return false;
    } else if (ToolSystemKind(conv->target) == kKindIntPair && conv->gridPrecision > 0) {
        double values[2];
        WriteAxes(conv->to->axes, out->reals, values);
        char* texts[2] = {x, y};
        for (int i = 0; i < 2; ++i) {
            char number[kTextSize];
            WriteGridDecimal(values[i], conv->gridPrecision, number, sizeof number);
            if (conv->labelled)
                LabelGridValue(conv->to, i, number, texts[i], kTextSize * 2);
            else
                snprintf(texts[i], kTextSize * 2, "%s", number);
        }
    } else if (ToolSystemKind(conv->target) == kKindIntPair && !conv->labelled) {
        // The library's bare integer formats are "%d" (strings 1021, 1027 and
        // 1029 for every integer system): the same digits, written directly,
        // in the order and signs of the target's axis rule.
        long long values[2];
        WriteAxes(conv->to->axes, out->ints, values);
        char* texts[2] = {x, y};
        for (int i = 0; i < 2; ++i) *std::to_chars(texts[i], texts[i] + kTextSize, values[i]).ptr = '\0';
    } else if (ToolSystemKind(conv->target) == kKindIntPair && !AxesAreLibrary(conv->to->axes)) {
        // Labelled, in another order or signs than the library's formats
        // describe: the axes as written, x and y.
        long long values[2];
        WriteAxes(conv->to->axes, out->ints, values);
        snprintf(x, sizeof x, "x = %lld", values[0]);
        snprintf(y, sizeof y, "y = %lld", values[1]);
    } else {
        const void *px, *py;
        switch (ToolSystemKind(conv->target)) {
        case kKindIntPair: px = &out->ints[0], py = &out->ints[1]; break;
        case kKindRealPair: px = &out->reals[0], py = &out->reals[1]; break;
        default:
            CutGridReference(out->text, conv->gridDigits);
            px = out->text, py = out->text;
            break;
        }
        if (!DisplayCoord(conv->display, px, py, x, y, conv->labelled ? 1 : 0)) return false;
    }
    texts[0].clear();
    AppendTerminalText(&texts[0], x);
    texts[1].clear();
    if (*count == 2) AppendTerminalText(&texts[1], y);
    return true;
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Appends one output field, quoted as CSV quotes when the delimiter is ','
// and the text holds a comma, a quote or a line end.
void AppendField(std::string* line, const std::string& text, char delimiter)
{
    if (delimiter != ',' || text.find_first_of(",\"\r\n") == std::string::npos) {
        line->append(text);
        return;
    }
    line->push_back('"');
    for (char c : text) {
        if (c == '"') line->push_back('"');
        line->push_back(c);
    }
    line->push_back('"');
}

// What separates two output fields that stand where the line had one (or
// follow it, with --append): the delimiter, or the line's own separator
// (", " for a line split at commas and blanks; a blank between the texts of
// a line split at blanks, a tab between labelled ones, which hold blanks).
const char* OutputSeparator(char separator, char delimiter, bool labelled, char buffer[4])
{
    if (delimiter == 0 && separator == ' ') return labelled ? "\t" : " ";
    if (delimiter == 0 && separator == ',') return ", ";
    buffer[0] = delimiter != 0 ? delimiter : separator;
    buffer[1] = '\0';
    return buffer;
}

// The output line of --append: the input line as it is, then the output
// fields after it.
void AppendResults(const char* bytes, size_t length, const LineFields& where, char delimiter, bool labelled,
                   const std::string texts[2], size_t count, std::string* line)
{
    char sepText[4];
    const char* sep = OutputSeparator(where.separator, delimiter, labelled, sepText);
    line->assign(bytes, length);
    for (size_t i = 0; i < count; ++i) {
        line->append(sep);
        AppendField(line, texts[i], delimiter);
    }
    line->push_back('\n');
}

// Builds the output line: the input line with its coordinate fields replaced
// by the output fields (one or two), so that the line keeps its fields. In a
// line split at blanks, two fields side by side are written as one run, "x y"
// (a tab between labelled texts, which hold blanks); a line split at tabs or
// ';' keeps its separators as a delimited one does. A grid reference as
// output takes the first coordinate field and the second goes with its
// separator; a grid reference as input gives both output fields in its one
// field, with the line's separator between them. A line whose fields were
// not found gives the output fields alone.
void AssembleLine(const char* bytes, size_t length, const LineFields& where, char delimiter, bool labelled,
                  const std::string texts[2], size_t count, std::string* line)
{
    line->clear();
    const bool blankSplit = delimiter == 0 && where.separator == ' ';
    char sepText[4];
    const char* sep = OutputSeparator(where.separator, delimiter, labelled, sepText);
    if (where.coordinates == 0) {
        AppendField(line, texts[0], delimiter);
        if (count == 2) {
            line->append(sep);
            AppendField(line, texts[1], delimiter);
        }
        line->push_back('\n');
        return;
    }
    // A field's blanks around its text stay in the line.
    auto trimmed = [&](FieldSpan f) {
        while (f.begin < f.end && IsBlankByte(bytes[f.begin])) ++f.begin;
        while (f.end > f.begin && IsBlankByte(bytes[f.end - 1])) --f.end;
        return f;
    };
    FieldSpan fx = trimmed(where.fields[where.index[0]]), fy = trimmed(where.fields[where.index[1]]);
    bool adjacent = where.coordinates == 1 || where.index[1] == where.index[0] + 1;
    // The replacements in the order of the line: (span, text, with separator).
    struct Piece {
        size_t begin, end;
        int text;  // 0, 1, or 2 for both joined; -1: removed
    } pieces[2];
    size_t n = 0;
    if (adjacent && (blankSplit || where.coordinates == 1)) {
        pieces[n++] = Piece{fx.begin, where.coordinates == 1 ? fx.end : fy.end, count == 2 ? 2 : 0};
    } else {
        Piece px{fx.begin, fx.end, 0}, py{fy.begin, fy.end, count == 2 ? 1 : -1};
        if (py.text == -1) {
            // The second field goes with the separator before it (or after it, when first).
            if (where.index[1] > 0)
                py.begin = where.fields[where.index[1] - 1].end;
            else if (where.fields.size() > 1)
                py.end = where.fields[1].begin;
        }
        if (py.begin < px.begin) {
            pieces[n++] = py;
            pieces[n++] = px;
        } else {
            pieces[n++] = px;
            pieces[n++] = py;
        }
    }
    // Blanks around a line split at blanks are no field.
    size_t at = 0, end = length;
    if (blankSplit) at = where.fields.front().begin, end = where.fields.back().end;
    for (size_t i = 0; i < n; ++i) {
        line->append(bytes + at, pieces[i].begin - at);
        if (pieces[i].text == 2) {
            AppendField(line, texts[0], delimiter);
            line->append(sep);
            AppendField(line, texts[1], delimiter);
        } else if (pieces[i].text >= 0) {
            AppendField(line, texts[pieces[i].text], delimiter);
        }
        at = pieces[i].end;
    }
    line->append(bytes + at, end - at);
    line->push_back('\n');
}

// The reason every line fails when the context has no fitting relation, or
// its relation's chain does not read and give the systems' kinds.
void FindRelationFor(Conversion* conv, const std::string& context)
{
    conv->refusal[0] = '\0';
    conv->relation = nullptr;
    char name[48];
    FormatRelationName(MakeRecountTyp(conv->source, conv->target), name, sizeof name);
    std::string shown = TerminalText(context.c_str());
    if (context.size() >= kContextNameSize) {
        snprintf(conv->refusal, sizeof conv->refusal,
                 "no relation %s: the context name \"%s\" is longer than 8 characters", name, shown.c_str());
        return;
    }
    conv->relation = FindRelation(conv->context, MakeRecountTyp(conv->source, conv->target));
    // One system at both ends: its relation (a datum shift) converts when the
    // context has one; without one the values pass through, in a context the
    // configuration has (an unknown context is refused as for any other pair).
    if (conv->identity && conv->relation == nullptr && HasContext(conv->context)) return;
    conv->identity = false;
    if (conv->relation == nullptr) {
        if (!HasContext(conv->context))
            snprintf(conv->refusal, sizeof conv->refusal,
                     "no relation %s: the configuration has no context \"%s\" (see vostrel relations; a context "
                     "whose every relation was dropped has none: vostrel check tells why)",
                     name, shown.c_str());
        else
            snprintf(conv->refusal, sizeof conv->refusal,
                     "no relation %s in context %s (see vostrel relations; "
                     "vostrel check tells why a configured one is missing)",
                     name, shown.c_str());
        return;
    }
    uint16_t wantIn = ToolSystemKind(conv->source), wantOut = ToolSystemKind(conv->target);
    if (conv->relation->inputKind != wantIn || conv->relation->outputKind != wantOut)
        snprintf(conv->refusal, sizeof conv->refusal,
                 "relation %s in context %s is misconfigured: its chain reads %s and gives %s, "
                 "where %s values are %s and %s values %s (see vostrel check)",
                 name, shown.c_str(), ToolKindName(conv->relation->inputKind), ToolKindName(conv->relation->outputKind),
                 ToolSystemWord(conv->source), ToolKindName(wantIn), ToolSystemWord(conv->target),
                 ToolKindName(wantOut));
    // The real-valued conversion fails at every point of a chain through a
    // grid reference (whole metres): one usage error, not a failure a line.
    char step[kModelNameSize + 32];
    if (conv->refusal[0] == '\0' && conv->gridPrecision > 0 && DescribeTextStep(conv->relation, step, sizeof step))
        snprintf(conv->refusal, sizeof conv->refusal,
                 "--grid-precision: relation %s in context %s passes through a grid reference (%s), "
                 "which holds whole metres: convert it without --grid-precision",
                 name, shown.c_str(), TerminalText(step).c_str());
}

}  // namespace

namespace {

// The grids' areas, from the systems table (resources/systems.def): a pair
// outside its grid's area is none of the grid's points, and a result outside
// it comes from a point far from the grid (as latitude and longitude given
// in the wrong order are). Indexed by system code.
struct GridArea {
    int32_t x0, x1, y0, y1;
    const char* text;  // null: no area
    const char* axes;  // "Y and X"
    bool Holds(double x, double y) const { return x >= x0 - 0.5 && x < x1 + 0.5 && y >= y0 - 0.5 && y < y1 + 0.5; }
};
const GridArea kGridAreas[] = {
#define SYSTEM(code, word, relation, kind, via, then, name, model, form, format, x0, x1, y0, y1, area, axes, show) \
    {x0, x1, y0, y1, area, axes},
#include "resources/systems.def"
#undef SYSTEM
};

// The names of the columns --append adds after a header's own: the target
// system's word and its axes from the systems table (Krovak_X, Krovak_Y),
// or the word alone for a grid reference.
void AppendedColumnNames(const ToolSystem* to, uint16_t target, std::string names[2])
{
    const char* axes = target < sizeof kGridAreas / sizeof kGridAreas[0] ? kGridAreas[target].axes : nullptr;
    const std::string word = to->name;
    const char* middle = axes != nullptr ? strstr(axes, " and ") : nullptr;
    if (middle == nullptr) {
        names[0] = word;
        names[1] = word + "_2";
        return;
    }
    // The axes in the order the name writes them (EPSG:5514: Y, then X).
    const std::string axis[2] = {std::string(axes, (size_t)(middle - axes)), std::string(middle + 5)};
    const bool swapped = abs(to->axes.first) == 2;
    names[0] = word + "_" + axis[swapped ? 1 : 0];
    names[1] = word + "_" + axis[swapped ? 0 : 1];
}

const GridArea* FindGridArea(uint16_t system)
{
    if (system >= sizeof kGridAreas / sizeof kGridAreas[0] || kGridAreas[system].text == nullptr) return nullptr;
    return &kGridAreas[system];
}

// False with the reason when a pair of a relation system lies outside its
// grid's area: `what` is "point" for an input, "result" for an output, and
// the pair (whole units, or the reals of the real-valued path) is shown as
// the name `shown` writes it (UTM33's northing positive, EPSG:5514's
// easting and northing). A real value is in the area where its whole unit,
// rounded half up, is. An input whose two values, the other way round, lie
// in the area is most likely given in the wrong order (the commonest slip
// with grids): the reason says so.
bool CheckArea(const Conversion* conv, uint16_t system, const ToolSystem* shown, const Values* v, const char* what,
               char* reason, size_t size)
{
    const GridArea* area = FindGridArea(system);
    if (area == nullptr) return true;
    const bool real = conv->gridPrecision > 0;
    const double x = real ? v->reals[0] : v->ints[0], y = real ? v->reals[1] : v->ints[1];
    if (area->Holds(x, y)) return true;
    char texts[2][64];
    const double library[2] = {x, y};
    double shownValues[2];
    WriteAxes(shown->axes, library, shownValues);
    for (int i = 0; i < 2; ++i) {
        if (real)
            WriteGridDecimal(shownValues[i], conv->gridPrecision, texts[i], sizeof texts[i]);
        else
            snprintf(texts[i], sizeof texts[i], "%lld", (long long)shownValues[i]);
    }
    const bool result = strcmp(what, "result") == 0;
    // The pair as written, the other way round, in the library's values
    // (UTM33's northing is negated in them, EPSG:5514's two swapped).
    const double otherWay[2] = {shownValues[1], shownValues[0]};
    double otherLibrary[2];
    ReadAxes(shown->axes, otherWay, otherLibrary);
    const bool swapped = !result && area->Holds(otherLibrary[0], otherLibrary[1]);
    char hint[64] = "";
    if (result)
        snprintf(hint, sizeof hint, "; latitude and longitude in the wrong order?");
    else if (swapped)
        snprintf(hint, sizeof hint, "; swapped %s?", area->axes);
    snprintf(reason, size, "the %s %s %s lies outside %s%s", what, texts[0], texts[1], area->text, hint);
    return false;
}

// False with the reason for a result outside its grid's area.
bool CheckGridArea(const Conversion* conv, const Values* out, char* reason, size_t size)
{
    return CheckArea(conv, conv->target, conv->to, out, "result", reason, size);
}

// False with the reason for an input point outside its grid's area.
bool CheckInputArea(const Conversion* conv, const Values* in, char* reason, size_t size)
{
    return CheckArea(conv, conv->source, conv->from, in, "point", reason, size);
}

// The coordinate fields of --columns by name, from the header line of an
// input: the field whose text is the name (or, failing that, the only one
// that is it but for letter case). False after a message naming the
// header's fields when one is not there.
bool FindNamedColumns(const ConvertOptions& options, const char* bytes, size_t length, const char* file,
                      LineFormat* format, LineFields* where, std::string* scratch)
{
    std::vector<std::string> names;
    SplitHeaderLine(*format, bytes, length, where, &names);
    uint32_t found[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& wanted = options.columnNames[i];
        size_t exact = names.size(), folded = names.size(), foldedCount = 0;
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k] == wanted && exact == names.size()) exact = k;
            if (CompareNoCase(names[k].c_str(), wanted.c_str()) == 0) folded = k, ++foldedCount;
        }
        const size_t at = exact < names.size() ? exact : foldedCount == 1 ? folded : names.size();
        if (at == names.size()) {
            scratch->clear();
            AppendQuoted(scratch, bytes, length, 80);
            fprintf(stderr, "vostrel convert: %s%sno field \"%s\" in the header line (\"%s\")\n", file ? file : "",
                    file ? ": " : "", wanted.c_str(), scratch->c_str());
            return false;
        }
        found[i] = (uint32_t)at;
    }
    if (found[0] == found[1]) {
        fprintf(stderr, "vostrel convert: %s%s\"%s\" and \"%s\" name one field of the header line\n", file ? file : "",
                file ? ": " : "", options.columnNames[0].c_str(), options.columnNames[1].c_str());
        return false;
    }
    format->columnX = found[0];
    format->columnY = found[1];
    return true;
}

// The longest CSV record that a quoted field continues over several lines.
const size_t kRecordLimit = 1 << 20;

// Writes one line's failure to standard error: where it is, the reason and
// at most the first 80 characters of the line.
void ReportLine(const char* file, unsigned long lineNumber, const char* bytes, size_t length, const char* reason,
                std::string* message)
{
    message->clear();
    AppendQuoted(message, bytes, length, 80);
    if (file != nullptr)
        fprintf(stderr, "vostrel convert: %s: line %lu: %s (line: \"%s\")\n", file, lineNumber, reason,
                message->c_str());
    else
        fprintf(stderr, "vostrel convert: line %lu: %s (line: \"%s\")\n", lineNumber, reason, message->c_str());
}

// Writes `text` and a line end; with `flush`, at once. False once output fails.
bool WriteLine(const char* text, size_t length, bool flush)
{
    return WriteOut(text, length) && WriteOut("\n", 1) && (!flush || FlushOut());
}

// Refuses, after a message, the options that no input could make sense of
// beyond what the command line's own checks refuse (tools/main.cpp): an
// unknown system name, decimals of a grid reference, or one field for both
// coordinates.
bool CheckConvertOptions(const ConvertOptions& options)
{
    for (const auto* word : {&options.from, &options.to})
        if (FindToolSystem(word->c_str()) == nullptr) {
            fprintf(stderr, "vostrel convert: %s\n", UnknownSystemMessage(word->c_str()).c_str());
            return false;
        }
    const char* refusal = nullptr;
    if (options.gridPrecision > 0 && (FindToolSystem(options.from.c_str())->kind == kKindText ||
                                      FindToolSystem(options.to.c_str())->kind == kKindText))
        refusal = "--grid-precision: a grid reference holds whole metres (OrdSurv takes and gives no decimals)";
    else if (options.columnX < 1 || options.columnY < 1 || options.columnX == options.columnY)
        refusal = "--columns takes two different field numbers from 1, as 2,3";
    if (refusal == nullptr) return true;
    fprintf(stderr, "vostrel convert: %s\n", refusal);
    return false;
}

// Everything of a run that does not come from the line: the systems and
// their output forms, from checked options; the context name as the
// configuration holds it (Windows-1250). False after a message when the
// context name is not UTF-8.
bool SetUpConversion(const ConvertOptions& options, Conversion* conv, std::string* context)
{
    conv->from = FindToolSystem(options.from.c_str());
    conv->to = FindToolSystem(options.to.c_str());
    // The systems of the relation: FiLambdaDecimal travels as FiLambda, UTM33 as WGS84.
    conv->source = conv->from->relation;
    conv->target = conv->to->relation;
    bool geographic = ToolSystemKind(conv->target) == kKindRealPair;
    conv->decimalOut = geographic && (FindSystemText(conv->to->system)->form == kFormDecimal || options.decimal);
    conv->dmsOut = geographic && !conv->decimalOut && options.precision >= 0;
    conv->precision = options.precision >= 0 ? options.precision : (conv->decimalOut ? 7 : 1);
    conv->gridDigits = options.gridDigits;
    conv->display = conv->to->system;
    conv->labelled = options.labelled;
    conv->identity = conv->source == conv->target;
    conv->gridPrecision = options.gridPrecision;
    if (!Utf8ToAnsi(options.context.data(), options.context.size(), context)) {
        fprintf(stderr, "vostrel convert: the context name is not UTF-8\n");
        return false;
    }
    memset(conv->context, 0, sizeof conv->context);
    if (context->size() < kContextNameSize) memcpy(conv->context, context->data(), context->size());
    return true;
}

// One convert run over its inputs: the conversion, the line layout, the
// buffers every line reuses and the counts for the closing summary.
struct ConvertRun {
    const ConvertOptions* options;
    Conversion* conv;
    LineFormat format;
    bool flush;
    unsigned long points = 0, failures = 0;
    char* buffer = nullptr;  // the line buffer, grown by getline and reused
    size_t capacity = 0;
    std::string record;  // a CSV record over several lines, reused
    std::string ansi, output, texts[2];
    LineFields where;
    std::string appendedNames[2];
};

// Reads the next line of `input` into the run's buffer without its line
// end. False at the end of the input or on a read error.
bool ReadLine(ConvertRun* run, FILE* input, size_t* length)
{
    ssize_t read = getline(&run->buffer, &run->capacity, input);
    if (read < 0) return false;
    size_t n = (size_t)read;
    if (n > 0 && run->buffer[n - 1] == '\n') --n;
    if (n > 0 && run->buffer[n - 1] == '\r') --n;
    *length = n;
    return true;
}

// The header line with --header: the named columns looked up, then the line
// echoed (with --append, with the names of the appended columns after its
// own). Sets *status and returns false when the run stops at this input.
bool WriteHeaderLine(ConvertRun* run, const char* shownName, size_t length, int* status)
{
    const ConvertOptions& options = *run->options;
    if (!options.columnNames[0].empty() &&
        !FindNamedColumns(options, run->buffer, length, shownName, &run->format, &run->where, &run->conv->message)) {
        *status = kExitUsage;
        return false;
    }
    if (!options.append) return WriteLine(run->buffer, length, run->flush);
    SplitHeaderLine(run->format, run->buffer, length, &run->where, nullptr);
    AppendResults(run->buffer, length, run->where, options.delimiter, false, run->appendedNames,
                  ToolSystemKind(run->conv->target) == kKindText ? 1 : 2, &run->output);
    return WriteOut(run->output) && (!run->flush || FlushOut());
}

// With -d ',', a quoted field may hold line ends: its record goes on over
// the lines that follow until the field is closed (or the input or
// kRecordLimit ends it, and it fails as unclosed). The record's text, the
// line itself when it is whole.
const char* ReadRecord(ConvertRun* run, FILE* input, size_t* length, unsigned long* lineNumber)
{
    if (run->options->delimiter != ',' || !EndsInQuotedField(run->buffer, *length, ',')) return run->buffer;
    run->record.assign(run->buffer, *length);
    size_t n = 0;
    while (EndsInQuotedField(run->record.data(), run->record.size(), ',') && run->record.size() < kRecordLimit &&
           ReadLine(run, input, &n)) {
        ++*lineNumber;
        run->record.push_back('\n');
        run->record.append(run->buffer, n);
    }
    *length = run->record.size();
    return run->record.data();
}

// Converts one data line (a record) and writes its output line; a failure
// is counted and reported with `firstLine`. False once output fails.
bool ConvertLine(ConvertRun* run, const char* shownName, unsigned long firstLine, const char* text, size_t length)
{
    Conversion* conv = run->conv;
    const ConvertOptions& options = *run->options;
    char reason[640];
    Values in, out;
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    LineRead got = ReadPointLine(run->format, text, length, &run->ansi, &conv->message, &run->where, &in, reason,
                                 sizeof reason);
    if (got == LineRead::kSkipped) return WriteLine(text, length, run->flush);
    bool ok = got == LineRead::kPoint;
    size_t count = ToolSystemKind(conv->target) == kKindText ? 1 : 2;
    if (ok) {
        if (!conv->identity) ok = CheckInputArea(conv, &in, reason, sizeof reason);
        if (ok) ok = ConvertPoint(conv, &in, &out, reason, sizeof reason);
        if (ok && !conv->identity) ok = CheckGridArea(conv, &out, reason, sizeof reason);
        if (ok && !FormatPoint(conv, &out, run->texts, &count)) {
            snprintf(reason, sizeof reason, "the result cannot be formatted");
            ok = false;
        }
    }
    if (!ok) run->texts[0] = run->texts[1] = "*";
    if (options.append)
        AppendResults(text, length, run->where, options.delimiter, conv->labelled, run->texts, count, &run->output);
    else
        AssembleLine(text, length, run->where, options.delimiter, conv->labelled, run->texts, count, &run->output);
    if (!WriteOut(run->output)) return false;
    ++run->points;
    if (ok) return !run->flush || FlushOut();
    ++run->failures;
    if (!FlushOut()) return false;
    ReportLine(shownName, firstLine, text, length, reason, &conv->message);
    return true;
}

// Converts one input, line by line, until its end, a failed write or a
// header without the named columns. The run's status for this input.
int ConvertStream(ConvertRun* run, FILE* input, const char* shownName)
{
    int status = kExitOk;
    unsigned long lineNumber = 0;
    size_t length = 0;
    while (ReadLine(run, input, &length)) {
        ++lineNumber;
        // A UTF-8 byte order mark before a file's first line is no part of it.
        if (lineNumber == 1 && length >= 3 && memcmp(run->buffer, "\xEF\xBB\xBF", 3) == 0) {
            length -= 3;
            memmove(run->buffer, run->buffer + 3, length);
        }
        if (run->options->header && lineNumber == 1) {
            if (!WriteHeaderLine(run, shownName, length, &status)) break;
            continue;
        }
        const unsigned long firstLine = lineNumber;
        const char* text = ReadRecord(run, input, &length, &lineNumber);
        if (!ConvertLine(run, shownName, firstLine, text, length)) break;
    }
    if (ferror(input)) {
        fprintf(stderr, "vostrel convert: error reading %s\n", shownName == nullptr ? "standard input" : shownName);
        status = kExitUsage;
    }
    return status;
}

}  // namespace

int RunConvert(const ConvertOptions& options, const std::string& registryPath)
{
    Conversion conv;
    std::string context;
    if (!CheckConvertOptions(options) || !SetUpConversion(options, &conv, &context)) return kExitUsage;
    if (!IsReadableFile(registryPath))
        fprintf(stderr, "vostrel convert: warning: cannot read the configuration %s; no relations are loaded\n",
                registryPath.c_str());
    RegStore* store = AttachLibrary(registryPath);
    FindRelationFor(&conv, context);
    if (conv.refusal[0] != '\0') {
        fprintf(stderr, "vostrel convert: %s\n", conv.refusal);
        DetachLibrary(store);
        return kExitUsage;
    }

    ConvertRun run;
    run.options = &options;
    run.conv = &conv;
    run.format.from = conv.from;
    run.format.delimiter = options.delimiter;
    run.format.columnX = options.columnX - 1;
    run.format.columnY = options.columnY - 1;
    run.format.realGrid = options.gridPrecision > 0;
    run.flush = options.flush || isatty(STDOUT_FILENO);
    run.ansi.reserve(256);
    run.output.reserve(256);
    AppendedColumnNames(conv.to, conv.target, run.appendedNames);
    std::vector<std::string> files = options.files;
    if (files.empty()) files.push_back("-");
    int status = kExitOk;
    for (const std::string& file : files) {
        bool standardInput = file == "-";
        FILE* input = standardInput ? stdin : fopen(file.c_str(), "rb");
        if (input == nullptr) {
            fprintf(stderr, "vostrel convert: cannot open %s: %s\n", file.c_str(), strerror(errno));
            status = kExitUsage;
            continue;
        }
        if (ConvertStream(&run, input, standardInput ? nullptr : file.c_str()) != kExitOk) status = kExitUsage;
        if (!standardInput) fclose(input);
        if (OutputFailed()) break;
    }
    free(run.buffer);
    if (FlushOut() && run.failures > 0) {
        fprintf(stderr, "vostrel convert: %lu of %lu points failed\n", run.failures, run.points);
        if (status == kExitOk) status = kExitFailed;
    }
    DetachLibrary(store);
    return status;
}
