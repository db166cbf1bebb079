// The tool's systems: the WORD rows of resources/systems.def and their EPSG
// names (see tools/systems.h).
#include "tools/systems.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/names.h"
#include "core/systems.h"
#include "core/types.h"
#include "string_ids.h"

namespace {

// An axis rule as the table writes it: two of x, y, -x, -y separated by a
// blank. The table's rules are checked when the tool starts (a bad one is a
// fault of the table, reported and fatal).
ToolAxes ParseAxes(const char* rule)
{
    // Zero marks a slot not yet filled, so a letter other than x or y leaves it at 0 for the check
    // below to catch.
    ToolAxes axes = {0, 0};
    int8_t* slot[2] = {&axes.first, &axes.second};
    const char* p = rule;
    for (int i = 0; i < 2; ++i) {
        while (*p == ' ') ++p;
        int8_t sign = 1;
        if (*p == '-') sign = -1, ++p;
        if (*p == 'x') *slot[i] = sign;
        // The number is the axis and the sign its direction, so "-y -x" parses to {-2, -1}.
        if (*p == 'y') *slot[i] = (int8_t)(2 * sign);
        // Staying on the terminator lets a short rule such as "x" end the loop with its second
        // slot still 0.
        if (*p != '\0') ++p;
    }
    // Past this check the two values are 1 and 2 in some order, signs aside. WriteAxes and
    // ReadAxes index with abs(value) - 1 and rely on it. "x -x" is refused, and so is anything
    // after the second axis, even a blank.
    if (axes.first == 0 || axes.second == 0 || abs(axes.first) == abs(axes.second) || *p != '\0') {
        fprintf(stderr, "vostrel: resources/systems.def: the axis rule \"%s\" is not two of x, y, -x, -y\n", rule);
        abort();
    }
    return axes;
}

// The fields stand in the order the WORD macro below lists its values, because the rows are filled
// by position.
struct WordRow {
    const char* word;
    uint16_t system;
    uint32_t nameId;
    ToolRead read;
    const char* axes;
    const char* epsg;
    const char* epsgAxes;
    const char* epsgNote;
    const char* english;
    const char* line;
};

const WordRow kWordRows[] = {
#define WORD(word, system, name, read, axes, epsg, epsgAxes, epsgNote, english, line) \
    {word, system, name, read, axes, epsg, epsgAxes, epsgNote, english, line},
#include "resources/systems.def"
#undef WORD
};

struct Tables {
    std::vector<ToolSystem> systems;
    size_t words = 0;
    std::string wordList, epsgList;
};

// The tables are built on the first call and never change afterwards, so the ToolSystem pointers
// and list strings handed out below stay valid until the program exits.
const Tables& BuildTables(void)
{
    static const Tables tables = [] {
        Tables t;
        for (const WordRow& row : kWordRows) {
            const SystemInfo* info = FindSystem(row.system);
            ToolSystem s;
            s.name = row.word;
            // Taken before the push, this is the row's own index. The EPSG copies made below
            // inherit it, and RunSystems uses it to gather a word's codes.
            s.row = t.systems.size();
            s.system = row.system;
            s.nameId = row.nameId;
            s.ownWord = info->word != nullptr && strcmp(info->word, row.word) == 0;
            s.relation = info->via;
            s.kind = info->kind;
            s.read = row.read;
            s.axes = ParseAxes(row.axes);
            s.epsg = 0;
            s.epsgList = row.epsg;
            s.epsgAxes = ParseAxes(row.epsgAxes);
            s.epsgNote = row.epsgNote;
            s.english = row.english;
            s.line = row.line;
            t.systems.push_back(s);
            t.wordList += (t.wordList.empty() ? "" : ", ") + s.name;
        }
        t.words = t.systems.size();
        // The bound is the saved word count, not the growing size: EPSG entries carry their row's
        // epsgList too and would otherwise be expanded again.
        for (size_t i = 0; i < t.words; ++i) {
            const char* p = t.systems[i].epsgList;
            while (*p != '\0') {
                char* end;
                // The codes are separated by blanks: "5514 4326" would add EPSG:5514, then
                // EPSG:4326.
                unsigned long code = strtoul(p, &end, 10);
                ToolSystem s = t.systems[i];
                s.name = "EPSG:" + std::to_string(code);
                s.epsg = (uint32_t)code;
                // Code that reads axes then needs no test for whether the name was a word or a
                // code.
                s.axes = s.epsgAxes;
                t.systems.push_back(s);
                t.epsgList += (t.epsgList.empty() ? "" : ", ") + s.name;
                p = end;
                while (*p == ' ') ++p;
            }
        }
        return t;
    }();
    return tables;
}

}  // namespace

const ToolSystem* ToolSystems(size_t* count)
{
    const Tables& t = BuildTables();
    *count = t.systems.size();
    return t.systems.data();
}

const ToolSystem* FindToolSystem(const char* name)
{
    // The whole name is compared as text, so "epsg:5514" finds EPSG:5514 but "EPSG:05514" does
    // not.
    for (const ToolSystem& s : BuildTables().systems)
        if (CompareNoCase(name, s.name.c_str()) == 0) return &s;
    return nullptr;
}

const char* ToolSystemWordList(void) { return BuildTables().wordList.c_str(); }
std::string ToolWordsReading(ToolRead read)
{
    std::string list;
    for (const ToolSystem& s : BuildTables().systems)
        if (s.epsg == 0 && s.read == read) list += (list.empty() ? "" : ", ") + s.name;
    return list;
}

const char* ToolEpsgList(void) { return BuildTables().epsgList.c_str(); }

std::string UnknownSystemMessage(const char* name)
{
    // substr gives a name shorter than five characters back whole, so short names simply fall
    // through to the general message.
    if (CompareNoCase(std::string(name).substr(0, 5).c_str(), "EPSG:") == 0)
        return std::string("the EPSG code of \"") + name +
               "\" names no system served here (EPSG codes: " + ToolEpsgList() + ")";
    return std::string("unknown coordinate system \"") + name + "\" (systems: " + ToolSystemWordList() +
           "; EPSG codes: " + ToolEpsgList() + ")";
}

// The first pass compares relation, so a row of another CoordSystem carried by this one can supply
// the EPSG name; table order decides between several. The second pass compares system itself.
const ToolSystem* DefaultExportName(uint16_t relationSystem)
{
    size_t count;
    const ToolSystem* systems = ToolSystems(&count);
    for (size_t i = 0; i < count; ++i)
        if (systems[i].epsg != 0 && systems[i].relation == relationSystem) return &systems[i];
    for (size_t i = 0; i < count; ++i)
        if (systems[i].ownWord && systems[i].system == relationSystem) return &systems[i];
    return nullptr;
}

void WriteAxes(ToolAxes axes, const int32_t library[2], long long written[2])
{
    const int8_t rule[2] = {axes.first, axes.second};
    for (int i = 0; i < 2; ++i) {
        // Widened before the sign is applied, so negating INT32_MIN gives 2147483648. With {-2,
        // -1}, the library pair {100, 200} is written as {-200, -100}.
        long long v = library[abs(rule[i]) - 1];
        written[i] = rule[i] < 0 ? -v : v;
    }
}

// The inverse of WriteAxes: the rule picks the slot to store into, so {-200, -100} under {-2, -1}
// comes back as {100, 200}.
bool ReadAxes(ToolAxes axes, const int32_t written[2], int32_t library[2])
{
    const int8_t rule[2] = {axes.first, axes.second};
    int32_t out[2];
    for (int i = 0; i < 2; ++i) {
        // The negation would overflow int32_t. Results gather in out, so library is still
        // untouched on this return.
        if (rule[i] < 0 && written[i] == INT32_MIN) return false;
        out[abs(rule[i]) - 1] = rule[i] < 0 ? -written[i] : written[i];
    }
    library[0] = out[0];
    library[1] = out[1];
    return true;
}

void WriteAxes(ToolAxes axes, const double library[2], double written[2])
{
    const int8_t rule[2] = {axes.first, axes.second};
    // The temporary lets library and written be the same array, as a swapped rule would otherwise
    // overwrite a value before reading it.
    double out[2];
    for (int i = 0; i < 2; ++i) out[i] = rule[i] < 0 ? -library[abs(rule[i]) - 1] : library[abs(rule[i]) - 1];
    written[0] = out[0];
    written[1] = out[1];
}

// No failure to report here, unlike the integer form: negating a double only flips its sign.
void ReadAxes(ToolAxes axes, const double written[2], double library[2])
{
    const int8_t rule[2] = {axes.first, axes.second};
    double out[2];
    for (int i = 0; i < 2; ++i) out[abs(rule[i]) - 1] = rule[i] < 0 ? -written[i] : written[i];
    library[0] = out[0];
    library[1] = out[1];
}
