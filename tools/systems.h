// The tool's systems: the WORD rows of resources/systems.def (the words
// `vostrel convert` takes, how it reads and writes each, and the EPSG codes
// of each) and the names that resolve to them: a word,
// matched whole and ignoring case, or "EPSG:<code>" for a code of a row.
// Nothing in the tool tests a system's code to decide how to read, write or
// check its values: it reads these rows.
#ifndef VOSTREL_TOOLS_SYSTEMS_H
#define VOSTREL_TOOLS_SYSTEMS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// How a line's coordinates are read (the `read` column).
enum ToolRead : uint8_t {
    kReadNumbers,        // two numbers, decimals rounded half up to whole units
    kReadAngles,         // latitude and longitude in any of the angle forms
    kReadDecimal,        // latitude and longitude in decimal degrees only
    kReadGridReference,  // one grid reference, expanded to the library's form
};

// An axis rule: the first and second value as written, each the system's x
// (1) or y (2), negated when the sign is minus. {1, 2} writes the pair as the
// library has it.
struct ToolAxes {
    int8_t first, second;
};

// One name a system is given by: a word row, or one of its EPSG codes (the
// row's columns with the EPSG axis rule).
struct ToolSystem {
    std::string name;   // as listed: "Krovak", "EPSG:5514"
    size_t row;         // its WORD row, from 0
    uint16_t system;    // the CoordSystem of its values and texts
    uint32_t nameId;    // string id of its own display name, 0: the system's
    bool ownWord;       // the word is its CoordSystem's own
    uint16_t relation;  // the CoordSystem whose relations carry them
    uint16_t kind;      // the ValueKind of its values
    ToolRead read;
    ToolAxes axes;
    uint32_t epsg;         // the EPSG code of an EPSG name, 0 for a word
    const char* epsgList;  // the row's EPSG codes, "" for none
    ToolAxes epsgAxes;
    const char* epsgNote;
    const char* english;
    const char* line;
};

// The word rows in table order, then an EPSG name for every code of each.
const ToolSystem* ToolSystems(size_t* count);
// The name (a word, or EPSG:<code>, ignoring case), or null.
const ToolSystem* FindToolSystem(const char* name);
// The name a relation system (a CoordSystem of relation names) is given
// where one is needed without being asked for (the pipeline export, the
// accuracy benchmark): its first EPSG name (EPSG:4326 for FiLambda,
// EPSG:5514 for Krovak, EPSG:32633 for WGS84), else its own word; null for
// a code with neither.
const ToolSystem* DefaultExportName(uint16_t relationSystem);
// The words, comma-separated, for messages; the EPSG names likewise.
const char* ToolSystemWordList(void);
// The words (not the EPSG names) that read a form, comma-separated.
std::string ToolWordsReading(ToolRead read);
const char* ToolEpsgList(void);
// The message for a name that resolves to nothing (no such word, or an EPSG
// code served by no row), listing the words or the codes.
std::string UnknownSystemMessage(const char* name);

// True when the axis rule writes the pair as the library has it.
inline bool AxesAreLibrary(ToolAxes axes) { return axes.first == 1 && axes.second == 2; }
// The pair as written from the library's pair (wide enough for any negated
// value), and back; ReadAxes is false, nothing written, when a written value
// cannot be negated within 32 bits.
void WriteAxes(ToolAxes axes, const int32_t library[2], long long written[2]);
bool ReadAxes(ToolAxes axes, const int32_t written[2], int32_t library[2]);
void WriteAxes(ToolAxes axes, const double library[2], double written[2]);
void ReadAxes(ToolAxes axes, const double written[2], double library[2]);

#endif  // VOSTREL_TOOLS_SYSTEMS_H
