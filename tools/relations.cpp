// vostrel relations and vostrel systems: what the loaded configuration
// offers, and the coordinate systems with the library's own names for them.
//
// relations: the contexts in the library's order of names (ASCII letters
// compared ignoring case, as the registry orders keys), each with its
// relations in the order of the library's relation table (ascending
// relation code), each with its chain of steps as configuration writes them.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/state.h"
#include "core/types.h"
#include "tools/tool.h"

namespace {

// The relations of one context: a run of the listing's order.
struct ContextRun {
    const char* name;  // as the first of its relations in the table spells it
    size_t first;
    size_t count;
};

// The relation table in the listing's order: by context name, and within a
// context in the table's own order (a stable sort of a table that is in
// code order). One sort, n log n in the number of relations.
std::vector<const Relation*> ListingOrder(void)
{
    std::vector<const Relation*> order;
    order.reserve(g_module.relationCount);
    for (uint32_t i = 0; i < g_module.relationCount; ++i) order.push_back(&g_module.relations[i]);
    std::stable_sort(order.begin(), order.end(), [](const Relation* a, const Relation* b) {
        return CompareNoCase(a->contextName, b->contextName) < 0;
    });
    return order;
}

// The distinct contexts of the listing, in name order.
std::vector<ContextRun> ListContexts(const std::vector<const Relation*>& order)
{
    std::vector<ContextRun> contexts;
    for (size_t i = 0; i < order.size(); ++i) {
        if (contexts.empty() || CompareNoCase(contexts.back().name, order[i]->contextName) != 0)
            contexts.push_back(ContextRun{order[i]->contextName, i, 0});
        ++contexts.back().count;
    }
    return contexts;
}

// Writes a context and its relations. False when a write failed.
bool PrintContext(const std::vector<const Relation*>& order, const ContextRun& context)
{
    std::string line;
    line = TerminalText(context.name);
    if (!PrintOut("%s\n", line.c_str())) return false;
    for (size_t i = context.first; i < context.first + context.count; ++i) {
        const Relation& relation = *order[i];
        char name[48];
        FormatRelationName(relation.recountTyp, name, sizeof name);
        line.clear();
        for (uint32_t k = 0; k < relation.stepCount && k < kMaxSteps; ++k) {
            char step[kModelNameSize + 16];
            FormatStep(relation.steps[k], step, sizeof step);
            if (k > 0) line += " -> ";
            AppendTerminalText(&line, step);
        }
        if (!PrintOut("  %-18s %s\n", name, line.c_str())) return false;
    }
    return true;
}

}  // namespace

int RunRelations(const std::string* context, const std::string& registryPath)
{
    if (!IsReadableFile(registryPath)) {
        fprintf(stderr, "vostrel relations: cannot read the configuration %s\n", registryPath.c_str());
        return kExitUsage;
    }
    RegStore* store = AttachLibrary(registryPath);
    std::vector<const Relation*> order = ListingOrder();
    std::vector<ContextRun> contexts = ListContexts(order);
    int status = kExitOk;
    if (contexts.empty()) {
        fprintf(stderr, "vostrel relations: %s holds no relations (vostrel check %s tells why)\n", registryPath.c_str(),
                registryPath.c_str());
        status = kExitFailed;
    } else if (context != nullptr) {
        const ContextRun* found = nullptr;
        std::string wanted;  // as the configuration holds it: Windows-1250
        if (!Utf8ToAnsi(context->data(), context->size(), &wanted)) wanted.clear();
        for (const ContextRun& known : contexts)
            if (found == nullptr && CompareNoCase(known.name, wanted.c_str()) == 0) found = &known;
        if (found != nullptr) {
            PrintContext(order, *found);
        } else {
            // The first few contexts, the rest counted.
            const size_t named = 8;
            std::string list;
            for (size_t i = 0; i < contexts.size() && i < named; ++i)
                list += (i > 0 ? ", " : "") + TerminalText(contexts[i].name);
            if (contexts.size() > named) list += " and " + std::to_string(contexts.size() - named) + " more";
            fprintf(stderr, "vostrel relations: no context \"%s\" (contexts: %s)\n", context->c_str(), list.c_str());
            status = kExitFailed;
        }
    } else {
        for (const ContextRun& known : contexts)
            if (!PrintContext(order, known)) break;
    }
    DetachLibrary(store);
    return status;
}

// The systems in code order, each with the library's display name and
// input description (string table, Windows-1250), what it is in English and
// the tool's line form; then the tool's own word UTM33, with its Czech name
// (Windows-1250) beside the English.
int RunSystems(void)
{
    static const struct {
        uint16_t code;
        const char* english;
        const char* line;
    } kLines[] = {
        {kSystemSevrinka, "the host application's internal grid; its unit is about 10 m",
         "x y (host grid units, decimals rounded)"},
        {kSystemFiLambda, "latitude and longitude in degrees, minutes and seconds",
         "latitude longitude (degrees minutes seconds, degrees and decimal minutes, or decimal degrees; "
         "N S E W before or after)"},
        {kSystemKrovak, "the Krovak grid (S-JTSK), X southwards and Y westwards, in metres",
         "X Y (metres, decimals rounded)"},
        {kSystemNatGrid, "the British National Grid (OSGB36), easting and northing in metres",
         "easting northing (metres, decimals rounded)"},
        {kSystemOrdSurv, "an Ordnance Survey grid reference: two letters and 2 to 10 digits",
         "one grid reference, such as TQ 388 773 or TQ 15783 25731"},
        {kSystemFiLambdaDecimal, "latitude and longitude in decimal degrees",
         "latitude longitude (decimal degrees; N S E W before or after)"},
        {kSystemWgs84, "UTM zone 33 on WGS84 with the northing negated (growing southwards)",
         "easting -northing (metres, decimals rounded): 457102 -5548843"},
    };
    for (const auto& system : kLines) {
        char name[256] = "", model[256] = "";
        LoadCoordString(system.code, name, sizeof name);
        LoadCoordModel(system.code, model, sizeof model);
        if (!PrintOut("%u %-16s %s\n", system.code, ToolSystemWord(system.code), TerminalText(name).c_str()) ||
            (model[0] != '\0' && !PrintOut("  %-16s %s\n", "", TerminalText(model).c_str())) ||
            !PrintOut("  %-16s is: %s\n", "", system.english) || !PrintOut("  %-16s line: %s\n", "", system.line))
            return kExitOk;
    }
    // "souřadnice UTM, zóna 33 (sever kladně)" in Windows-1250.
    const char* utmName = "sou\xF8"
                          "adnice UTM, z\xF3na 33 (sever kladn\xEC)";
    if (PrintOut("- %-16s %s\n", "UTM33", TerminalText(utmName).c_str()))
        if (PrintOut("  %-16s is: UTM zone 33 on WGS84 with the northing positive, as UTM is usually written: "
                     "the system WGS84 with its northing's sign turned (the tool's word, in no relation name)\n",
                     ""))
            PrintOut("  %-16s line: easting northing (metres, decimals rounded): 457102 5548843\n", "");
    return kExitOk;
}
