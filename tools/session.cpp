// The tool's shared services: the coordinate system words, the names of
// relations and steps, finding and attaching the configuration, and the
// conversion between the library's Windows-1250 texts and the terminal.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "builtin/builtin.h"
#include "core/lifecycle.h"
#include "core/names.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/systems.h"
#include "core/types.h"
#include "platform/posix/backend.h"
#include "platform/posix/codepage.h"
#include "platform/posix/regstore.h"
#include "tools/tool.h"

// --- Coordinate system words ------------------------------------------------

// The word of a CoordSystem (relation names, messages), "?" for none.
const char* ToolSystemWord(uint16_t code)
{
    const SystemInfo* system = FindSystem(code);
    return system != nullptr && system->word != nullptr ? system->word : "?";
}

uint16_t ToolSystemKind(uint16_t code)
{
    const SystemInfo* system = FindSystem(code);
    return system != nullptr ? system->kind : (uint16_t)kKindNone;
}

const char* ToolKindName(uint16_t kind)
{
    switch (kind) {
    case kKindIntPair: return "an integer pair";
    case kKindRealPair: return "a latitude/longitude pair";
    case kKindText: return "a text";
    }
    return "no value";
}

void FormatRelationName(uint32_t recountTyp, char* buffer, size_t size)
{
    snprintf(buffer, size, "%s_%s", ToolSystemWord((uint16_t)RecountSource(recountTyp)),
             ToolSystemWord((uint16_t)RecountTarget(recountTyp)));
}

void FormatStep(uint32_t step, char* buffer, size_t size)
{
    uint32_t family = StepFamily(step), index = StepIndex(step);
    if (family == kFamilySpecial) {
        const char* name = index >= 1 && index <= kSpecialStepCount ? kSpecialSteps[index].name : "?";
        snprintf(buffer, size, "Special,%s", name);
    } else if (family < kFamilyCount && index < g_module.models[family].count) {
        const char* name = (const char*)ModelRecord(family, index);  // each record begins with its name
        snprintf(buffer, size, "%s,%.*s", kModelFamilies[family].word, (int)kModelNameSize - 1, name);
    } else {
        snprintf(buffer, size, "(step code %#x)", step);
    }
}

bool HasContext(const char* context)
{
    for (uint32_t i = 0; i < g_module.relationCount; ++i)
        if (CompareNoCase(g_module.relations[i].contextName, context) == 0) return true;
    return false;
}

bool DescribeTextStep(const Relation* relation, char* buffer, size_t size)
{
    for (uint32_t i = 0; i < relation->stepCount; ++i)
        if (StepValueKind(relation->steps[i], 1) == kKindText) {
            char step[kModelNameSize + 16];
            FormatStep(relation->steps[i], step, sizeof step);
            snprintf(buffer, size, "step %u, %s", i + 1, step);
            return true;
        }
    return false;
}

// --- Configuration ----------------------------------------------------------

// The option, else the file the POSIX store itself reads.
std::string ResolveRegistryPath(const std::string& option)
{
    if (!option.empty()) return option;
    return PosixRegistryPath();
}

bool IsReadableFile(const std::string& path) { return RegStoreCanRead(path.c_str(), nullptr); }

RegStore* AttachLibrary(const std::string& path)
{
    RegStore* store = RegStoreLoadFile(path.c_str());
    PlatformUseRegStore(store);
    LibraryEntry(nullptr, 1, nullptr);
    return store;
}

void DetachLibrary(RegStore* store)
{
    LibraryEntry(nullptr, 0, nullptr);
    PlatformUseRegStore(nullptr);
    RegStoreFree(store);
}

// --- Text encoding ----------------------------------------------------------

// Null: write UTF-8. Otherwise a converter from Windows-1250 to the locale's
// codeset. The C locale's codeset ("ANSI_X3.4-1968") tells nothing about the
// terminal and would turn every Czech letter into "?": the tool writes UTF-8
// then, as the terminals it meets use.
static iconv_t g_toTerminal = (iconv_t)-1;
static iconv_t g_utf8ToTerminal = (iconv_t)-1;  // the same from UTF-8

void InitTerminalEncoding(void)
{
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0') return;
    if (CompareNoCase(codeset, "UTF-8") == 0 || CompareNoCase(codeset, "UTF8") == 0 ||
        CompareNoCase(codeset, "ANSI_X3.4-1968") == 0 || CompareNoCase(codeset, "ASCII") == 0)
        return;
    std::string target = std::string(codeset) + "//TRANSLIT";
    g_toTerminal = iconv_open(target.c_str(), "CP1250");
    if (g_toTerminal != (iconv_t)-1) g_utf8ToTerminal = iconv_open(target.c_str(), "UTF-8");
}

void CloseTerminalEncoding(void)
{
    if (g_toTerminal != (iconv_t)-1) iconv_close(g_toTerminal);
    if (g_utf8ToTerminal != (iconv_t)-1) iconv_close(g_utf8ToTerminal);
    g_toTerminal = g_utf8ToTerminal = (iconv_t)-1;
}

// Converts through an open converter, a '?' for each character it cannot.
static void AppendConverted(iconv_t converter, std::string* out, const char* text, size_t length)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = (char*)text;
    size_t inLeft = length;
    while (inLeft > 0) {
        char chunk[256];
        char* next = chunk;
        size_t outLeft = sizeof chunk;
        size_t done = iconv(converter, &in, &inLeft, &next, &outLeft);
        out->append(chunk, (size_t)(next - chunk));
        if (done == (size_t)-1 && errno != E2BIG) {
            // A character the terminal cannot show, or a byte the code page
            // leaves unassigned (of a UTF-8 character, its first byte; the
            // rest follow as they come).
            out->push_back('?');
            ++in;
            --inLeft;
        }
    }
}

void AppendTerminalUtf8(std::string* out, const char* utf8, size_t length)
{
    if (g_toTerminal == (iconv_t)-1) {
        out->append(utf8, length);
        return;
    }
    if (g_utf8ToTerminal != (iconv_t)-1) {
        AppendConverted(g_utf8ToTerminal, out, utf8, length);
        return;
    }
    std::string ansi;
    Utf8ToAnsi(utf8, length, &ansi);
    AppendTerminalText(out, ansi.data(), ansi.size());
}

void AppendTerminalText(std::string* out, const char* ansi, size_t length)
{
    if (g_toTerminal == (iconv_t)-1) {
        for (size_t i = 0; i < length;) {
            // Runs of ASCII, the same in both, are copied whole.
            size_t run = i;
            while (run < length && (unsigned char)ansi[run] < 0x80) ++run;
            out->append(ansi + i, run - i);
            if (run < length) AppendUtf8(out, AnsiToUnicode((unsigned char)ansi[run++]));
            i = run;
        }
        return;
    }
    AppendConverted(g_toTerminal, out, ansi, length);
}

void AppendTerminalText(std::string* out, const char* ansi) { AppendTerminalText(out, ansi, strlen(ansi)); }

std::string TerminalText(const char* ansi)
{
    std::string out;
    AppendTerminalText(&out, ansi);
    return out;
}

bool Utf8ToAnsi(const char* utf8, size_t length, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < length;) {
        uint32_t cp;
        if (!DecodeUtf8(utf8, length, &i, &cp)) return false;
        out->push_back(UnicodeToAnsi(cp));
    }
    return true;
}
