// Fuzzes the tool's line parser (tools/pointline.cpp): the first byte picks
// the source system, the second the delimiter, the coordinate columns and
// (bit 6) the real-valued grid numbers of --grid-precision,
// the rest is one input line, any bytes, in a block of exactly its size with
// no terminator. The parser must read no byte past the line, leave a
// terminated reason of at most its buffer when it fails, fields that lie
// within the line, and on success a point of the system's kind: a terminated
// grid-reference text in the library's form, a latitude within ±90° and
// a longitude within ±180°, or real grid numbers that are finite; and the
// header splitter and the record reader's quote scan over the same line.
#include <math.h>

#include "fuzz_support.h"
#include "tools/pointline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char kDelimiters[] = {0, ',', ';', '\t'};
    if (size < 2) return 0;
    size_t systems;
    const ToolSystem* table = ToolSystems(&systems);  // every word and EPSG name of the systems table
    LineFormat format;
    format.from = &table[data[0] % systems];
    format.delimiter = kDelimiters[data[1] & 3];
    format.columnX = (data[1] >> 2) & 3;
    format.columnY = (data[1] >> 4) & 3;
    if (format.columnY == format.columnX) format.columnY = format.columnX + 1;
    format.realGrid = (data[1] & 0x40) != 0;
    size_t length = size - 2;
    char* line = (char*)malloc(length != 0 ? length : 1);
    if (length != 0) memcpy(line, data + 2, length);

    static std::string ansi, scratch;  // reused, as the tool reuses them
    static LineFields where;
    PointValues* point = (PointValues*)malloc(sizeof(PointValues));
    memset(point, 0, sizeof *point);
    const size_t kReasonSize = 640;
    char* reason = (char*)malloc(kReasonSize);
    memset(reason, 'X', kReasonSize);
    LineRead read = ReadPointLine(format, line, length, &ansi, &scratch, &where, point, reason, kReasonSize);
    if (read == LineRead::kFailed && memchr(reason, '\0', kReasonSize) == nullptr) __builtin_trap();
    for (const FieldSpan& field : where.fields)
        if (field.begin > field.end || field.end > length) __builtin_trap();
    if (where.coordinates > 0 && (where.index[0] >= where.fields.size() || where.index[1] >= where.fields.size()))
        __builtin_trap();
    if (read == LineRead::kPoint) {
        if (where.coordinates == 0) __builtin_trap();
        const ToolRead reads = format.from->read;
        if (reads == kReadGridReference && memchr(point->text, '\0', sizeof point->text) == nullptr) __builtin_trap();
        if (reads == kReadGridReference && strlen(point->text) != 14) __builtin_trap();
        if ((reads == kReadAngles || reads == kReadDecimal) && !(fabs(point->reals[0]) <= 1.5707963267948966 + 1e-15 &&
                                                                 fabs(point->reals[1]) <= 3.141592653589793 + 1e-15))
            __builtin_trap();
        const bool grid = reads == kReadNumbers;
        if (grid && format.realGrid && !(isfinite(point->reals[0]) && isfinite(point->reals[1]))) __builtin_trap();
    }
    // The record reader's quote scan and the header splitter read the same bytes.
    EndsInQuotedField(line, length, format.delimiter != 0 ? format.delimiter : ',');
    static std::vector<std::string> names;
    SplitHeaderLine(format, line, length, &where, &names);
    if (names.size() != where.fields.size()) __builtin_trap();
    for (const FieldSpan& field : where.fields)
        if (field.begin > field.end || field.end > length) __builtin_trap();
    // The quoting of messages stops at its limit and at the line's end.
    std::string quoted;
    AppendQuoted(&quoted, line, length, 80);
    if (quoted.size() > 80 * 4 + 3) __builtin_trap();
    free(reason);
    free(point);
    free(line);
    return 0;
}
