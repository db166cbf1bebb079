// The case-file reader and runner of support/step_cases.h.
#include "support/step_cases.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <vector>

#include "builtin/builtin.h"
#include "core/lifecycle.h"
#include "core/names.h"
#include "platform/platform.h"
#include "platform/posix/regstore.h"
#include "support/library_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDegree = kPi / 180;

// The one-step relations the runner adds to the fixture store: the case's
// step, and for a round trip the step back. Their names only give codes;
// the kinds come from the steps.
const char kCaseContext[] = "Case";
const char kStepRelation[] = "Krovak_Krovak";
const uint32_t kStepCode = 3u << 22 | 3;
const char kBackRelation[] = "Sevrinka_Sevrinka";
const uint32_t kBackCode = 1u << 22 | 1;

// A step as a case file names it: a built-in step (family empty) or a model.
struct StepName {
    std::string family, name;
    std::string Text() const { return family.empty() ? name : family + " " + name; }
    std::string Value() const { return (family.empty() ? "Special" : family) + "," + name; }
};

struct IntRange {
    int32_t from, to, step;
};

struct Case {
    std::string file;
    int line = 0;
    std::string id, text, source;
    std::string models;
    StepName step;
    double tolerance[2] = {0, 0};
    std::vector<std::string> accept;  // tokens; a quoted text keeps its quotes off, see acceptText
    bool acceptText = false;
    enum { kNone, kValues, kOk, kFail } expect = kNone;
    std::vector<std::string> values;  // of expect, or of expect fail
    bool expectText = false;
    bool roundtrip = false;
    StepName back;
    bool keep = false;
    double keepBounds[4] = {0, 0, 0, 0};
    long keepMinimum = 0;
};

// The bytes of a file; *ok false (and the text empty) when it cannot be
// opened.
std::string ReadWholeFile(const std::string& path, bool* ok)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    *ok = f != nullptr;
    if (f == nullptr) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

// Splits a line into tokens at blanks; a token in double quotes may hold
// blanks and the escapes \t \n \r \v \f \" \\ and \xHH. Quoted tokens are
// marked by a leading '\1' in the result.
bool Tokenize(const std::string& line, std::vector<std::string>* tokens)
{
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string token;
        if (line[i] == '"') {
            token = "\1";
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                char c = line[i++];
                if (c == '"') break;
                if (c != '\\') {
                    token += c;
                    continue;
                }
                if (i >= line.size()) return false;
                c = line[i++];
                switch (c) {
                case 't': token += '\t'; break;
                case 'n': token += '\n'; break;
                case 'r': token += '\r'; break;
                case 'v': token += '\v'; break;
                case 'f': token += '\f'; break;
                case 'x': {
                    if (i + 2 > line.size()) return false;
                    token += (char)strtol(line.substr(i, 2).c_str(), nullptr, 16);
                    i += 2;
                    break;
                }
                default: token += c; break;
                }
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token += line[i++];
        }
        tokens->push_back(token);
    }
    return true;
}

bool IsQuoted(const std::string& token) { return !token.empty() && token[0] == '\1'; }
std::string Unquoted(const std::string& token) { return IsQuoted(token) ? token.substr(1) : token; }

// A real: a number as strtod reads it (hexadecimal included), "nan", "inf",
// "-inf", or a number followed by "deg" (times π/180, in double).
bool ParseReal(const std::string& token, double* value)
{
    if (token == "nan") return *value = NAN, true;
    if (token == "inf") return *value = INFINITY, true;
    if (token == "-inf") return *value = -INFINITY, true;
    std::string digits = token;
    bool degrees = digits.size() > 3 && digits.compare(digits.size() - 3, 3, "deg") == 0;
    if (degrees) digits.resize(digits.size() - 3);
    char* end = nullptr;
    double v = strtod(digits.c_str(), &end);
    if (digits.empty() || *end != '\0') return false;
    *value = degrees ? v * kDegree : v;
    return true;
}

// A decimal integer within the 32-bit range, the whole token.
bool ParseInt(const std::string& token, int32_t* value)
{
    char* end = nullptr;
    long long v = strtoll(token.c_str(), &end, 10);
    if (token.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *value = (int32_t)v;
    return true;
}

// An integer or a range FROM..TO/STEP.
bool ParseIntRange(const std::string& token, IntRange* range)
{
    size_t dots = token.find(".."), slash = token.find('/');
    if (dots == std::string::npos) {
        if (!ParseInt(token, &range->from)) return false;
        range->to = range->from;
        range->step = 1;
        return true;
    }
    if (slash == std::string::npos || slash < dots) return false;
    return ParseInt(token.substr(0, dots), &range->from) &&
           ParseInt(token.substr(dots + 2, slash - dots - 2), &range->to) &&
           ParseInt(token.substr(slash + 1), &range->step) && range->step > 0;
}

// The text of a line after its first `count` blank-separated words.
std::string RestAfter(const std::string& line, int count)
{
    size_t at = 0;
    for (int k = 0; k <= count; ++k) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) return "";
        if (k == count) break;
        at = line.find_first_of(" \t\r", at);
    }
    size_t end = line.find_last_not_of(" \t\r");
    return line.substr(at, end + 1 - at);
}

// Reads a case file. Syntax errors are test failures naming the line.
std::vector<Case> ReadCases(const std::string& name)
{
    std::vector<Case> cases;
    bool ok = false;
    const std::string text = ReadWholeFile(CasePath(name), &ok);
    if (!ok) {
        ADD_FAILURE() << CasePath(name) << ": cannot be read";
        return cases;
    }
    Case header;
    header.file = name;
    Case* current = nullptr;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> t;
        if (!Tokenize(line, &t)) {
            ADD_FAILURE() << name << ":" << number << ": unterminated text";
            continue;
        }
        if (t.empty() || t[0][0] == '#') continue;
        const std::string& word = t[0];
        auto bad = [&]() { ADD_FAILURE() << name << ":" << number << ": cannot read \"" << line << "\""; };
        if (word == "models" && t.size() == 2) {
            header.models = t[1] == "none" ? "" : t[1];
            current = nullptr;
        } else if (word == "step" && (t.size() == 2 || t.size() == 3)) {
            header.step = t.size() == 2 ? StepName{"", t[1]} : StepName{t[1], t[2]};
            header.tolerance[0] = header.tolerance[1] = 0;
            current = nullptr;
        } else if (word == "tolerance" && (t.size() == 2 || t.size() == 3)) {
            if (!ParseReal(t[1], &header.tolerance[0]) || !ParseReal(t.back(), &header.tolerance[1])) bad();
            current = nullptr;
        } else if (word == "case" && t.size() >= 2) {
            if (header.step.name.empty()) bad();
            cases.push_back(header);
            current = &cases.back();
            current->line = number;
            current->id = t[1];
            current->text = RestAfter(line, 2);
        } else if (current == nullptr) {
            bad();
        } else if (word == "source") {
            current->source = RestAfter(line, 1);
        } else if (word == "accept" && (t.size() == 3 || (t.size() == 2 && IsQuoted(t[1])))) {
            current->acceptText = t.size() == 2;
            current->accept.assign(t.begin() + 1, t.end());
        } else if (word == "expect" && t.size() >= 2) {
            size_t first = 1;
            if (t[1] == "ok" && t.size() == 2) {
                current->expect = Case::kOk;
            } else if (t[1] == "fail") {
                current->expect = Case::kFail;
                first = 2;
            } else {
                current->expect = Case::kValues;
            }
            if (current->expect != Case::kOk) current->values.assign(t.begin() + first, t.end());
            current->expectText = current->values.size() == 1 && IsQuoted(current->values[0]);
            if (!current->values.empty() && !current->expectText && current->values.size() != 2) bad();
            if (current->expect == Case::kValues && current->values.empty()) bad();
        } else if (word == "roundtrip" && (t.size() == 2 || t.size() == 3)) {
            current->roundtrip = true;
            current->back = t.size() == 2 ? StepName{"", t[1]} : StepName{t[1], t[2]};
        } else if (word == "keep" && t.size() == 6) {
            current->keep = true;
            for (int k = 0; k < 4; ++k)
                if (!ParseReal(t[1 + k], &current->keepBounds[k])) bad();
            current->keepMinimum = strtol(t[5].c_str(), nullptr, 10);
        } else {
            bad();
        }
    }
    for (const Case& c : cases) {
        if (c.source.empty()) ADD_FAILURE() << name << ":" << c.line << ": case " << c.id << " names no source";
        if (c.accept.empty()) ADD_FAILURE() << name << ":" << c.line << ": case " << c.id << " has no input";
        if ((c.expect == Case::kNone) == !c.roundtrip)
            ADD_FAILURE() << name << ":" << c.line << ": case " << c.id << " needs one expect or one roundtrip";
    }
    return cases;
}

// The store of a case: the fixture's text with the case's relations added.
std::string StoreText(const Case& c, bool* ok)
{
    *ok = true;
    std::string text = "Windows Registry Editor Version 5.00\n";
    if (!c.models.empty()) text = ReadWholeFile(FixturePath(c.models), ok);
    const std::string data = "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\";
    text += data + kCaseContext + "\\" + kStepRelation + "]\n\"1\"=\"" + c.step.Value() + "\"\n";
    if (c.roundtrip) text += data + kCaseContext + "\\" + kBackRelation + "]\n\"1\"=\"" + c.back.Value() + "\"\n";
    return text;
}

// The library attached over the store of the cases being run; attached
// again only when the store changes.
class CaseLibrary {
public:
    ~CaseLibrary() { Detach(); }
    bool Attach(const std::string& text)
    {
        if (store_ != nullptr && text == text_) return true;
        Detach();
        store_ = RegStoreParse(text.data(), text.size());
        if (store_ == nullptr) return false;
        text_ = text;
        PlatformUseRegStore(store_);
        LibraryEntry(nullptr, 1, nullptr);
        return true;
    }
    void Detach()
    {
        if (store_ == nullptr) return;
        LibraryEntry(nullptr, 0, nullptr);
        PlatformUseRegStore(nullptr);
        RegStoreFree(store_);
        store_ = nullptr;
        text_.clear();
    }

private:
    RegStore* store_ = nullptr;
    std::string text_;
};

// The step of the loaded one-step relation `code` of the case context, or
// kNoCode when the loader dropped it (an unknown step or model).
uint32_t LoadedStep(uint32_t code)
{
    const Relation* relation = FindRelation(kCaseContext, code);
    return relation == nullptr || relation->stepCount != 1 ? kNoCode : relation->steps[0];
}

// A value of a kind, read from the registers or from a caller's buffers.
struct Output {
    int32_t i[2] = {0, 0};
    double r[2] = {0, 0};
    std::string text;
};

// The values of a kind the registers hold.
Output FromRegisters(const WorkRegisters& reg, uint16_t kind)
{
    Output o;
    if (kind == kKindIntPair) o.i[0] = reg.intX, o.i[1] = reg.intY;
    if (kind == kKindRealPair) o.r[0] = reg.realX, o.r[1] = reg.realY;
    if (kind == kKindText) o.text.assign(reg.text, strnlen(reg.text, sizeof reg.text));
    return o;
}

// A value of a kind as a failure message shows it: reals with all 17 digits.
std::string Show(const Output& o, uint16_t kind)
{
    char buffer[128] = "";
    if (kind == kKindIntPair) snprintf(buffer, sizeof buffer, "(%d, %d)", o.i[0], o.i[1]);
    if (kind == kKindRealPair) snprintf(buffer, sizeof buffer, "(%.17g, %.17g)", o.r[0], o.r[1]);
    if (kind == kKindText) return "\"" + o.text + "\"";
    return buffer;
}

// Tokens as the case file writes them.
std::string ShowTokens(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& t : tokens) out += (out.empty() ? "" : " ") + (IsQuoted(t) ? "\"" + Unquoted(t) + "\"" : t);
    return out;
}

// Compares an output with the expected tokens; returns "" or what differs.
std::string Compare(const Output& o, uint16_t kind, const std::vector<std::string>& expected, const double* tolerance,
                    bool writtenMeansMoved)
{
    if (kind == kKindText) {
        if (expected.size() != 1 || !IsQuoted(expected[0])) return "a text output needs a quoted expected text";
        return o.text == Unquoted(expected[0]) ? "" : "text differs";
    }
    if (expected.size() != 2) return "the output is a pair";
    for (int k = 0; k < 2; ++k) {
        const std::string& e = expected[k];
        if (kind == kKindIntPair) {
            int32_t want;
            if (e == "*") {
                if (writtenMeansMoved && o.i[k] == kUntouchedInt) return "a value was not written";
                continue;
            }
            if (!ParseInt(e, &want)) return "\"" + e + "\" is no integer";
            if (o.i[k] != want) return k == 0 ? "X differs" : "Y differs";
            continue;
        }
        const double v = o.r[k];
        if (e == "*") {
            if (writtenMeansMoved && v == kUntouchedReal) return "a value was not written";
        } else if (e == "nan") {
            if (!isnan(v)) return k == 0 ? "X is not NaN" : "Y is not NaN";
        } else if (e == "finite") {
            if (!isfinite(v)) return k == 0 ? "X is not finite" : "Y is not finite";
        } else {
            double want;
            if (!ParseReal(e, &want)) return "\"" + e + "\" is no number";
            const bool same = tolerance[k] == 0 ? v == want : fabs(v - want) <= tolerance[k];
            if (!same) return k == 0 ? "X differs" : "Y differs";
        }
    }
    return "";
}

// A case's single input, of the step's input kind.
struct Input {
    int32_t i[2] = {0, 0};
    double r[2] = {0, 0};
    char text[256] = "";
};

// Reads a case's input as the step's input kind; false when the tokens are
// not of that kind.
bool ReadInput(const Case& c, uint16_t kind, Input* in)
{
    if (kind == kKindText) {
        if (!c.acceptText) return false;
        snprintf(in->text, sizeof in->text, "%s", Unquoted(c.accept[0]).c_str());
        return true;
    }
    if (c.acceptText) return false;
    for (int k = 0; k < 2; ++k) {
        if (kind == kKindIntPair && !ParseInt(c.accept[k], &in->i[k])) return false;
        if (kind == kKindRealPair && !ParseReal(c.accept[k], &in->r[k])) return false;
    }
    return true;
}

// Sets every register to its marker, in whole mode.
void Preset(WorkRegisters& reg)
{
    reg.gridMode = kGridWhole;
    reg.intX = reg.intY = kUntouchedInt;
    reg.realX = reg.realY = kUntouchedReal;
    memset(reg.text, 0, sizeof reg.text);
    memcpy(reg.text, kUntouchedText, sizeof kUntouchedText);
}

// Writes an input into the registers of its kind, as the engine does.
void Load(WorkRegisters& reg, uint16_t kind, const Input& in)
{
    if (kind == kKindIntPair) reg.intX = in.i[0], reg.intY = in.i[1];
    if (kind == kKindRealPair) reg.realX = in.r[0], reg.realY = in.r[1];
    if (kind == kKindText) {
        memset(reg.text, 0, sizeof reg.text);
        memcpy(reg.text, in.text, strnlen(in.text, sizeof reg.text - 1));
    }
}

// The registers a step must not change: all but those of its output kind.
std::string ChangedOtherRegisters(const WorkRegisters& before, const WorkRegisters& after, uint16_t outputKind)
{
    std::string changed;
    if (outputKind != kKindIntPair && (before.intX != after.intX || before.intY != after.intY)) changed += " intX/intY";
    if (outputKind != kKindRealPair && (memcmp(&before.realX, &after.realX, sizeof before.realX) != 0 ||
                                        memcmp(&before.realY, &after.realY, sizeof before.realY) != 0))
        changed += " realX/realY";
    if (outputKind != kKindText && memcmp(before.text, after.text, sizeof before.text) != 0) changed += " text";
    return changed;
}

// The file, line, id and way of running that every failure of a case names.
std::string Where(const Case& c, const char* how)
{
    return c.file + ":" + std::to_string(c.line) + ": " + c.id + " (" + how + ")";
}

// One case with a single input, on the step.
void RunOnStep(const Case& c, uint32_t step, uint16_t inKind, uint16_t outKind, const Input& in)
{
    WorkRegisters reg;
    Preset(reg);
    Load(reg, inKind, in);
    const WorkRegisters before = reg;
    const int result = RunStepOnRegisters(step, reg);
    const Output out = FromRegisters(reg, outKind);
    const std::string input = ShowTokens(c.accept);
    const bool wantSuccess = c.expect != Case::kFail;
    if ((result == 1) != wantSuccess) {
        ADD_FAILURE() << Where(c, "step") << ": input " << input << " gave " << result << " with " << Show(out, outKind)
                      << ", expected " << (wantSuccess ? "success" : "failure");
        return;
    }
    const std::string others = ChangedOtherRegisters(before, reg, outKind);
    if (!others.empty()) ADD_FAILURE() << Where(c, "step") << ": input " << input << " changed" << others;
    std::string differs;
    if (c.expect == Case::kValues) differs = Compare(out, outKind, c.values, c.tolerance, true);
    if (c.expect == Case::kFail && !c.values.empty()) differs = Compare(out, outKind, c.values, c.tolerance, false);
    if (c.expect == Case::kFail && c.values.empty() && !ChangedOtherRegisters(before, reg, kKindNone).empty())
        differs = "a failing step wrote its output";
    if (!differs.empty()) {
        ADD_FAILURE() << Where(c, "step") << ": " << differs << ": input " << input << ", expected "
                      << (c.values.empty() ? "the registers as they were" : ShowTokens(c.values)) << ", actual "
                      << Show(out, outKind) << (c.expect == Case::kFail ? " (failed)" : "");
    }
}

// The caller's side of a request: input and output buffers of a kind.
struct Buffers {
    int32_t i[2] = {kUntouchedInt, kUntouchedInt};
    double r[2] = {kUntouchedReal, kUntouchedReal};
    char text[kTextSize + 8];
    Buffers() { snprintf(text, sizeof text, "%s", kUntouchedText); }
    void* X(uint16_t kind) { return kind == kKindIntPair ? (void*)&i[0] : kind == kKindRealPair ? (void*)&r[0] : text; }
    void* Y(uint16_t kind)
    {
        return kind == kKindIntPair ? (void*)&i[1] : kind == kKindRealPair ? (void*)&r[1] : nullptr;
    }
    Output Read() const
    {
        Output o;
        o.i[0] = i[0], o.i[1] = i[1], o.r[0] = r[0], o.r[1] = r[1];
        o.text = text;
        return o;
    }
};

// RecountCoord over the relation `code` of the case context, from the
// buffers of the input kind into those of the output kind.
int Recount(uint32_t code, uint16_t inKind, uint16_t outKind, Buffers& in, Buffers& out)
{
    RecountRequest request = MakeRecountRequest(kCaseContext, code, in.X(inKind), in.Y(inKind), out.X(outKind),
                                                out.Y(outKind));
    return RecountCoord(&request);
}

// One case with a single input, through RecountCoord.
// A conversion whose real outputs are no place (not finite, a latitude beyond
// ±90° or a longitude beyond ±180°) fails, with the caller's outputs
// unwritten, even where the step itself succeeds with them (a NaN case of
// the step, or one far beyond its grid, is a failure case of the relation);
// so does one whose input is a latitude beyond ±90° (a longitude of more
// than a turn is still a place, which the steps reduce).
void RunThroughRelation(const Case& c, uint32_t step, uint16_t inKind, uint16_t outKind, const Input& input)
{
    bool noPlace = inKind == kKindRealPair && !(fabs(input.r[0]) <= 1.5707963267948966);
    if (outKind == kKindRealPair) {
        WorkRegisters probe;
        Preset(probe);
        Load(probe, inKind, input);
        noPlace = noPlace || (RunStepOnRegisters(step, probe) == 1 &&
                              !(fabs(probe.realX) <= 1.5707963267948966 && fabs(probe.realY) <= 3.141592653589793));
    }
    Buffers in, out;
    in.i[0] = input.i[0], in.i[1] = input.i[1], in.r[0] = input.r[0], in.r[1] = input.r[1];
    snprintf(in.text, sizeof in.text, "%s", input.text);
    // The registers as the engine will hold them before the step: the input
    // over markers.
    Preset(ThreadRegisters());
    Load(ThreadRegisters(), inKind, input);
    const WorkRegisters before = ThreadRegisters();
    const int result = Recount(kStepCode, inKind, outKind, in, out);
    const Output got = out.Read();
    const std::string shown = ShowTokens(c.accept);
    const bool wantSuccess = c.expect != Case::kFail && !noPlace;
    if ((result == 1) != wantSuccess) {
        ADD_FAILURE() << Where(c, "RecountCoord") << ": input " << shown << " gave " << result << " with "
                      << Show(got, outKind) << ", expected " << (wantSuccess ? "success" : "failure");
        return;
    }
    std::string differs;
    if (c.expect == Case::kValues && !noPlace) differs = Compare(got, outKind, c.values, c.tolerance, true);
    if (noPlace) {
        Buffers untouched;
        if (Show(got, outKind) != Show(untouched.Read(), outKind)) differs = "a conversion that failed wrote";
    } else if (c.expect == Case::kFail) {
        Buffers untouched;
        if (Show(got, outKind) != Show(untouched.Read(), outKind)) differs = "a failed conversion wrote";
        // The registers hold what the failing step left in them.
        const Output left = FromRegisters(ThreadRegisters(), outKind);
        if (differs.empty() && !c.values.empty() && !Compare(left, outKind, c.values, c.tolerance, false).empty())
            differs = "the registers differ: " + Show(left, outKind);
        if (differs.empty() && c.values.empty() && !ChangedOtherRegisters(before, ThreadRegisters(), kKindNone).empty())
            differs = "the failing step wrote the registers: " + Show(left, outKind);
    }
    if (!differs.empty())
        ADD_FAILURE() << Where(c, "RecountCoord") << ": " << differs << ": input " << shown << ", expected "
                      << (c.values.empty() ? "outputs left alone" : ShowTokens(c.values)) << ", actual "
                      << Show(got, outKind);
}

// Whether an intermediate point lies within a case's keep bounds.
bool Kept(const Case& c, const double* r)
{
    return r[0] >= c.keepBounds[0] && r[0] <= c.keepBounds[1] && r[1] >= c.keepBounds[2] && r[1] <= c.keepBounds[3];
}

// A round trip over the ranges of a case's input, on the steps or through
// the two relations.
void RunRoundTrip(const Case& c, bool onSteps, uint32_t step, uint32_t back, uint16_t inKind, uint16_t midKind)
{
    const char* how = onSteps ? "step" : "RecountCoord";
    if (inKind != kKindIntPair || midKind != kKindRealPair || StepValueKind(back, 1) != kKindIntPair ||
        StepValueKind(back, 0) != kKindRealPair) {
        ADD_FAILURE() << Where(c, how) << ": round trips run from an integer pair over a real pair";
        return;
    }
    IntRange rx, ry;
    if (!ParseIntRange(c.accept[0], &rx) || !ParseIntRange(c.accept[1], &ry)) {
        ADD_FAILURE() << Where(c, how) << ": cannot read the ranges " << ShowTokens(c.accept);
        return;
    }
    long failures = 0, count = 0;
    for (int64_t x = rx.from; x <= rx.to; x += rx.step) {
        for (int64_t y = ry.from; y <= ry.to; y += ry.step) {
            Buffers in, mid, out;
            in.i[0] = (int32_t)x, in.i[1] = (int32_t)y;
            int there, again = 0;
            if (onSteps) {
                there = RunGridToGeo(step, in.i[0], in.i[1], &mid.r[0], &mid.r[1]);
            } else {
                there = Recount(kStepCode, kKindIntPair, kKindRealPair, in, mid);
            }
            if (there == 1 && c.keep && !Kept(c, mid.r)) continue;
            ++count;
            if (there == 1) {
                again = onSteps ? RunGeoToGrid(back, mid.r[0], mid.r[1], &out.i[0], &out.i[1])
                                : Recount(kBackCode, kKindRealPair, kKindIntPair, mid, out);
            }
            if (there == 1 && again == 1 && out.i[0] == x && out.i[1] == y) continue;
            if (++failures <= 5)
                ADD_FAILURE() << Where(c, how) << ": (" << x << ", " << y << ") came back as (" << out.i[0] << ", "
                              << out.i[1] << ") over (" << mid.r[0] << ", " << mid.r[1] << ")"
                              << (there != 1   ? ", the first step failed"
                                  : again != 1 ? ", the step back failed"
                                               : "");
        }
    }
    EXPECT_EQ(failures, 0) << Where(c, how) << ": " << failures << " of " << count << " pairs";
    if (c.keep) {
        EXPECT_GE(count, c.keepMinimum) << Where(c, how) << ": pairs kept";
    }
}

// Attaches the case's store (when it differs from the last case's) and runs
// the case on the step and through RecountCoord.
void RunCase(const Case& c, CaseLibrary& library)
{
    bool ok = false;
    const std::string store = StoreText(c, &ok);
    if (!ok || !library.Attach(store)) {
        ADD_FAILURE() << Where(c, "load") << ": the fixture " << c.models << " cannot be read";
        return;
    }
    const uint32_t step = LoadedStep(kStepCode);
    const uint32_t back = c.roundtrip ? LoadedStep(kBackCode) : 0;
    if (step == kNoCode || back == kNoCode) {
        ADD_FAILURE() << Where(c, "load") << ": no one-step relation for " << c.step.Text()
                      << (c.roundtrip ? " and " + c.back.Text() : "") << "; loaded:\n"
                      << DumpRelations();
        return;
    }
    const uint16_t inKind = StepValueKind(step, 0), outKind = StepValueKind(step, 1);
    if (c.roundtrip) {
        RunRoundTrip(c, true, step, back, inKind, outKind);
        RunRoundTrip(c, false, step, back, inKind, outKind);
        return;
    }
    Input input;
    if (!ReadInput(c, inKind, &input)) {
        ADD_FAILURE() << Where(c, "load") << ": the input " << ShowTokens(c.accept) << " is not of the step's kind";
        return;
    }
    RunOnStep(c, step, inKind, outKind, input);
    RunThroughRelation(c, step, inKind, outKind, input);
}

}  // namespace

std::string CasePath(const std::string& name) { return std::string(VOSTREL_CASES) + "/" + name; }

void RunCaseFile(const std::string& name)
{
    const std::vector<Case> cases = ReadCases(name);
    EXPECT_FALSE(cases.empty()) << name << " holds no case";
    CaseLibrary library;
    for (const Case& c : cases) RunCase(c, library);
}

int RunStepOnRegisters(uint32_t step, WorkRegisters& reg)
{
    ResolvedStep resolved;
    ResolveStep(step, &resolved);
    return resolved.run(resolved.record, reg);
}

uint32_t BuiltinStepCode(const char* name)
{
    for (uint32_t i = 1; i <= kSpecialStepCount; ++i)
        if (strcmp(kSpecialSteps[i].name, name) == 0) return MakeStepCode(kFamilySpecial, i);
    return kNoCode;
}

int RunGeoToGrid(uint32_t step, double phi, double lambda, int32_t* x, int32_t* y)
{
    WorkRegisters reg;
    Preset(reg);
    reg.realX = phi;
    reg.realY = lambda;
    const int result = RunStepOnRegisters(step, reg);
    *x = reg.intX;
    *y = reg.intY;
    return result;
}

int RunGridToGeo(uint32_t step, int32_t x, int32_t y, double* phi, double* lambda)
{
    WorkRegisters reg;
    Preset(reg);
    reg.intX = x;
    reg.intY = y;
    const int result = RunStepOnRegisters(step, reg);
    *phi = reg.realX;
    *lambda = reg.realY;
    return result;
}

void ExpectGeographicPointsComeBack(uint32_t forward, uint32_t inverse, const GeoRange& range, double earthRadius,
                                    double limitMetres)
{
    const double kMetre = 1 / earthRadius;  // radian of arc on the ground
    int failures = 0;
    for (double lat = range.lat0; lat <= range.lat1; lat += range.latStep) {
        for (double lon = range.lon0; lon <= range.lon1; lon += range.lonStep) {
            int32_t x = kUntouchedInt, y = kUntouchedInt;
            double phi = kUntouchedReal, lambda = kUntouchedReal;
            ASSERT_EQ(RunGeoToGrid(forward, lat * kDegree, lon * kDegree, &x, &y), 1)
                << range.id << ": " << lat << "° " << lon << "°";
            ASSERT_EQ(RunGridToGeo(inverse, x, y, &phi, &lambda), 1)
                << range.id << ": (" << x << ", " << y << ") from " << lat << "° " << lon << "°";
            const double north = fabs(phi - lat * kDegree) / kMetre;
            const double east = fabs(lambda - lon * kDegree) * cos(lat * kDegree) / kMetre;
            if ((north > limitMetres || east > limitMetres) && ++failures <= 5)
                ADD_FAILURE() << range.id << ": " << lat << "° " << lon << "° came back as (" << phi << ", " << lambda
                              << "), off by " << north << " m north, " << east << " m east";
        }
    }
}

void ExpectRoundTripRelation(const char* context, uint32_t code, const GridRange& r)
{
    int failures = 0, count = 0;
    for (int32_t x = r.x0; x <= r.x1; x += r.xStep) {
        for (int32_t y = r.y0; y <= r.y1; y += r.yStep) {
            int32_t backX = kUntouchedInt, backY = kUntouchedInt;
            RecountRequest request = MakeRecountRequest(context, code, &x, &y, &backX, &backY);
            const int result = RecountCoord(&request);
            ++count;
            if (result == 1 && backX == x && backY == y) continue;
            if (++failures <= 5)
                ADD_FAILURE() << r.id << " (" << context << "): (" << x << ", " << y << ") -> " << result << " ("
                              << backX << ", " << backY << ")";
        }
    }
    EXPECT_EQ(failures, 0) << r.id << " (" << context << "): " << failures << " of " << count << " pairs";
}
