// The tool's input lines: how `vostrel convert` splits one line of its input
// into fields and reads the coordinate fields as the point of a source
// system. Kept apart from the conversion so that the line parser can be
// fuzzed alone (fuzz/toolline_fuzz.cpp).
//
// Fields. With a delimiter (-d), a line is split at every delimiter; with
// ',' a field may be quoted as CSV does ("a ""b"", c" is one field, and a
// quoted field may hold line ends: the tool hands over the whole record). Without
// one, a line that holds a tab or ';' is split at those (so that angles
// written with blanks, "50 5 15;14 25 17", are two fields), any other line
// at runs of blanks. The coordinates are the fields named by --columns
// (default the first two); every other field passes through unchanged.
// Blank lines and lines whose first non-blank character is '#' are passed
// over (the tool echoes them).
//
// What each system reads (the `read` column of its row, tools/systems.h):
//   kReadNumbers     two numbers, decimals rounded half up to whole units
//                    (floor(v + 0.5)) as written, or with realGrid taken as
//                    they are into the reals; a decimal comma where no
//                    delimiter is a comma (538883,4), but not one that could
//                    group thousands (538,883); in the order and signs of
//                    the name's axis rule (UTM33's northing counts
//                    northwards)
//   kReadAngles      two angles, latitude then longitude: decimal degrees,
//                    degrees and decimal minutes, or degrees minutes
//                    seconds, with or without the marks ° ' " (or ''), a
//                    sign or a hemisphere letter (N S E W, or the library's
//                    labels sš. jš. vd. zd.) before or after
//   kReadDecimal     the same in decimal degrees only
//   kReadGridReference one grid reference: two letters and 2, 4, 6, 8 or 10
//                    digits, with or without blanks (TQ 388 773, TQ388773),
//                    naming the south-west corner of the square it gives
// Without a delimiter, an angle written with marks and blanks (50° 5' 15")
// is one field, a hemisphere letter or label standing alone joins the angle
// beside it, and a grid reference takes the digit groups after its letters
// (two groups of unequal lengths are refused, never read as a reference and
// a field). Four or more bare numbers on a FiLambda line fail: they cannot
// be told from angles written with blanks; so does a line whose coordinates
// and the field after them read as another pair of angles too ("50.5 14 30":
// 50.5 and 14, or 50.5 and 14°30').
#ifndef VOSTREL_TOOLS_POINTLINE_H
#define VOSTREL_TOOLS_POINTLINE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/types.h"
#include "tools/systems.h"

// One point of the input or the output, in the form of its system's kind:
// whole numbers, radians, or a text (the engine's request value).
typedef CoordValue PointValues;

enum class LineRead {
    kSkipped,  // a blank line or a comment
    kPoint,    // *point holds the line's point
    kFailed,   // the reason is written
};

// How the fields of every line are found.
struct LineFormat {
    const ToolSystem* from = nullptr;   // the source system (tools/systems.h)
    char delimiter = 0;                 // 0: white space (or tab and ';')
    uint32_t columnX = 0, columnY = 1;  // the coordinate fields, from 0
    bool realGrid = false;              // grid numbers unrounded, in the reals (the real-valued path)
};

// The bytes of one field of a line, quotes included.
struct FieldSpan {
    size_t begin, end;
};

// Where a line's fields are, filled by ReadPointLine for a point and, as far
// as it got, for a failure.
struct LineFields {
    std::vector<FieldSpan> fields;  // every field of the line, in order
    std::vector<FieldSpan> tokens;  // scratch: the blank-separated words
    char separator = ' ';           // what separates fields: ' ', '\t', ';' or the delimiter
    size_t coordinates = 0;         // 0 (not found), 1 (a grid reference) or 2
    size_t index[2] = {0, 0};       // positions in `fields` of the coordinate fields
};

// Reads one input line of `length` bytes (any bytes, its line end already
// taken off) as a point of the format's source system; values come out in
// the kinds, order and signs the library takes (radians; UTM33's northing
// negated). `ansi`
// and `scratch` are buffers reused from line to line, so that reading
// allocates only while they grow. On kFailed the reason (in the terminal's
// encoding, quoting at most 80 characters of a field) is in `reason`, and
// *point is unspecified.
LineRead ReadPointLine(const LineFormat& format, const char* bytes, size_t length, std::string* ansi,
                       std::string* scratch, LineFields* where, PointValues* point, char* reason, size_t size);

// Whether a line of CSV fields at `delimiter` ends inside a quoted field
// (its record goes on over the next line), as ReadPointLine splits it.
bool EndsInQuotedField(const char* bytes, size_t length, char delimiter);

// Splits a header line into its fields as ReadPointLine splits a line (at
// blanks, word by word), filling where->fields and where->separator and, when
// `names` is given, the fields' texts (blanks around them and CSV quotes
// taken off). False when a quoted field is not closed on the line.
bool SplitHeaderLine(const LineFormat& format, const char* bytes, size_t length, LineFields* where,
                     std::vector<std::string>* names);

// Appends the first `limit` characters (UTF-8 characters; invalid bytes
// count one each and show as '?', as control characters do) of a text, with
// "..." when it is longer, in the terminal's encoding: the input's own
// characters where the terminal has them.
void AppendQuoted(std::string* out, const char* bytes, size_t length, size_t limit);

#endif  // VOSTREL_TOOLS_POINTLINE_H
