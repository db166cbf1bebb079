// Runs every step, model and configured chain over dense grids of the served
// territory (bench/territory.cpp), in two builds of the library's objects:
// ext_compare_fast with the library's own extended-precision functions
// (core/extended.h) and ext_compare_library with the C library's long double
// functions in their place (library_extended.h). The library build writes its
// results to a file; the fast build reads them case by case and compares:
//   - integer and text results (and whether each case succeeded) must be
//     identical, else the program fails;
//   - real results are counted where they are not bit-identical, with the
//     largest difference in units of the double's last place.
//
// Usage: ext_compare_library --dump=FILE [--density=N]   (binary results)
//        ext_compare_fast --against=FILE [--density=N]    (the same density)
// Exit status 0 when every integer and text result agrees, 1 when one
// differs, 2 when the results cannot be written or read.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "core/engine.h"
#include "core/state.h"
#include "core/types.h"
#include "territory.h"

namespace {

// One case as both sides see it.
struct CaseResult {
    int32_t ok;
    int32_t intX, intY;
    double realX, realY;
    char text[kTextSize];
};

CaseResult Current(int ok)
{
    CaseResult r;
    memset(&r, 0, sizeof r);
    r.ok = ok;
    r.intX = ThreadRegisters().intX;
    r.intY = ThreadRegisters().intY;
    r.realX = ThreadRegisters().realX;
    r.realY = ThreadRegisters().realY;
    memcpy(r.text, ThreadRegisters().text, sizeof r.text);
    r.text[kTextSize - 1] = '\0';
    return r;
}

// The group's name as a fixed record, so that both sides stay in step.
struct GroupMark {
    char name[64];
    uint16_t kind;
};

class DumpSink : public SweepSink {
public:
    explicit DumpSink(FILE* out) : out_(out) {}
    void BeginGroup(const char* name, uint16_t kind) override
    {
        GroupMark mark;
        memset(&mark, 0, sizeof mark);
        snprintf(mark.name, sizeof mark.name, "%s", name);
        mark.kind = kind;
        fwrite(&mark, sizeof mark, 1, out_);
    }
    void Result(int ok) override
    {
        CaseResult r = Current(ok);
        fwrite(&r, sizeof r, 1, out_);
    }

private:
    FILE* out_;
};

// Units in the last place of a double between two values.
double DoubleUlps(double a, double b)
{
    if (a == b || (isnan(a) && isnan(b))) return 0;
    if (!isfinite(a) || !isfinite(b)) return INFINITY;
    double scale = fmax(fabs(a), fabs(b));
    int exponent;
    frexp(scale, &exponent);
    return fabs(a - b) / ldexp(1.0, exponent - 53);
}

class CompareSink : public SweepSink {
public:
    explicit CompareSink(FILE* other) : other_(other) {}

    void BeginGroup(const char* name, uint16_t kind) override
    {
        Finish();
        GroupMark mark;
        if (fread(&mark, sizeof mark, 1, other_) != 1 || strcmp(mark.name, name) != 0 || mark.kind != kind) {
            fprintf(stderr, "the two builds sweep different groups at %s\n", name);
            exit(2);
        }
        name_ = name;
        kind_ = kind;
        cases_ = differing_ = 0;
        largest_ = 0;
    }

    void Result(int ok) override
    {
        CaseResult mine = Current(ok), theirs;
        if (fread(&theirs, sizeof theirs, 1, other_) != 1) {
            fprintf(stderr, "the library build's results end early in %s\n", name_.c_str());
            exit(2);
        }
        ++cases_;
        bool differs = mine.ok != theirs.ok;
        if (kind_ == kKindIntPair)
            differs = differs || mine.intX != theirs.intX || mine.intY != theirs.intY;
        else if (kind_ == kKindText)
            differs = differs || strcmp(mine.text, theirs.text) != 0;
        else {
            double ulps = fmax(DoubleUlps(mine.realX, theirs.realX), DoubleUlps(mine.realY, theirs.realY));
            if (ulps > 0) ++differing_;
            if (ulps > largest_) largest_ = ulps;
        }
        if (differs && kind_ != kKindRealPair) {
            if (differing_ < 5)
                fprintf(stderr,
                        "  %s: case %zu gives %d (%d, %d) \"%s\", the C library's functions %d (%d, %d) \"%s\"\n",
                        name_.c_str(), cases_, mine.ok, mine.intX, mine.intY, mine.text, theirs.ok, theirs.intX,
                        theirs.intY, theirs.text);
            ++differing_;
            ++failures_;
        }
    }

    void Finish()
    {
        if (name_.empty()) return;
        if (kind_ == kKindRealPair)
            printf("| %s | %zu | real | %zu | %.0f |\n", name_.c_str(), cases_, differing_, largest_);
        else
            printf("| %s | %zu | %s | %zu | |\n", name_.c_str(), cases_, kind_ == kKindText ? "text" : "integer",
                   differing_);
        name_.clear();
    }

    size_t failures() const { return failures_; }

private:
    FILE* other_;
    std::string name_;
    uint16_t kind_ = 0;
    size_t cases_ = 0, differing_ = 0, failures_ = 0;
    double largest_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    int density = 200;
    const char* against = nullptr;
    const char* dump = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--density=", 10) == 0)
            density = atoi(argv[i] + 10);
        else if (strncmp(argv[i], "--against=", 10) == 0)
            against = argv[i] + 10;
        else if (strncmp(argv[i], "--dump=", 7) == 0)
            dump = argv[i] + 7;
        else {
            fprintf(stderr, "usage: %s --against=FILE | --dump=FILE [--density=N]\n", argv[0]);
            return 2;
        }
    }
    if (density < 2) density = 2;
    if ((dump == nullptr) == (against == nullptr)) {
        fprintf(stderr, "%s: --against=FILE or --dump=FILE\n", argv[0]);
        return 2;
    }
    AttachBenchConfiguration();

    if (dump != nullptr) {
        FILE* out = fopen(dump, "wb");
        if (out == nullptr) {
            perror(dump);
            return 2;
        }
        // The density first, so that a comparison at another density stops
        // before it compares different points.
        const int32_t header = density;
        fwrite(&header, sizeof header, 1, out);
        DumpSink sink(out);
        SweepTerritory(density, sink);
        DetachBenchConfiguration();
        const bool written = ferror(out) == 0;
        return fclose(out) == 0 && written ? 0 : 2;
    }
    FILE* other = fopen(against, "rb");
    if (other == nullptr) {
        perror(against);
        return 2;
    }
    int32_t otherDensity = 0;
    if (fread(&otherDensity, sizeof otherDensity, 1, other) != 1 || otherDensity != density) {
        fprintf(stderr, "%s holds results of density %d, not %d\n", against, (int)otherDensity, density);
        fclose(other);
        return 2;
    }
    printf("| group | cases | results | differing | largest difference (double ulps) |\n|---|---:|---|---:|---:|\n");
    CompareSink sink(other);
    SweepTerritory(density, sink);
    sink.Finish();
    // The file must end where the sweep ends: a longer one comes from another
    // density or another configuration.
    const bool atEnd = fgetc(other) == EOF;
    fclose(other);
    DetachBenchConfiguration();
    if (!atEnd) {
        fprintf(stderr, "%s holds more results than this sweep\n", against);
        return 2;
    }
    if (sink.failures() != 0) {
        fprintf(stderr, "%zu integer or text results differ\n", sink.failures());
        return 1;
    }
    printf("\nEvery integer and text result is the same with both sets of functions.\n");
    return 0;
}
