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
#include "platform/platform.h"
#include "text/text.h"
#include "tools/pipeline.h"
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

// relations --proj / --projjson: each relation's PROJ pipeline, or the step
// that has none. With a context and both names, the one relation's pipeline
// alone, so that a shell can hand it on (ogr2ogr -ct "$(vostrel ...)").
int RunPipelines(const PipelineOptions& options, const std::string& registryPath)
{
    const ToolSystem *from = nullptr, *to = nullptr;
    for (const std::string* name : {&options.from, &options.to}) {
        if (name->empty()) continue;
        const ToolSystem* found = FindToolSystem(name->c_str());
        if (found == nullptr) {
            fprintf(stderr, "vostrel relations: %s\n", UnknownSystemMessage(name->c_str()).c_str());
            return kExitUsage;
        }
        (name == &options.from ? from : to) = found;
    }
    if (!IsReadableFile(registryPath)) {
        fprintf(stderr, "vostrel relations: cannot read the configuration %s\n", registryPath.c_str());
        return kExitUsage;
    }
    RegStore* store = AttachLibrary(registryPath);
    std::vector<const Relation*> order = ListingOrder();
    std::string wanted;
    if (options.context != nullptr && !Utf8ToAnsi(options.context->data(), options.context->size(), &wanted))
        wanted = "\\";  // matches no context
    const bool alone = options.context != nullptr && from != nullptr;
    int status = kExitFailed;  // until a pipeline is written
    const char* lastContext = nullptr;
    size_t listed = 0;
    for (const Relation* relation : order) {
        if (options.context != nullptr && CompareNoCase(relation->contextName, wanted.c_str()) != 0) continue;
        uint16_t source = (uint16_t)RecountSource(relation->recountTyp);
        uint16_t target = (uint16_t)RecountTarget(relation->recountTyp);
        if (from != nullptr && (from->relation != source || to->relation != target)) continue;
        const ToolSystem* in = from != nullptr ? from : DefaultExportName(source);
        const ToolSystem* out = to != nullptr ? to : DefaultExportName(target);
        PipelineExport exported;
        if (in != nullptr && out != nullptr) exported = ExportPipeline(*relation, *in, *out);
        if (in == nullptr || out == nullptr) exported.missing = "a system of it has no word";
        ++listed;
        std::string text = options.json ? PipelineJson(exported.pipeline) : exported.pipeline;
        char name[48];
        FormatRelationName(relation->recountTyp, name, sizeof name);
        if (alone) {
            if (!exported.ok) {
                fprintf(stderr, "vostrel relations: %s in context %s: no PROJ pipeline: %s\n", name,
                        TerminalText(relation->contextName).c_str(), exported.missing.c_str());
                break;
            }
            if (PrintOut("%s\n", text.c_str())) status = kExitOk;
            break;
        }
        if (lastContext == nullptr || CompareNoCase(lastContext, relation->contextName) != 0) {
            lastContext = relation->contextName;
            if (!PrintOut("%s\n", TerminalText(relation->contextName).c_str())) break;
        }
        bool written = exported.ok ? PrintOut("  %-18s %s -> %s\n    %s\n", name, in->name.c_str(), out->name.c_str(),
                                              text.c_str())
                                   : PrintOut("  %-18s no PROJ pipeline: %s\n", name, exported.missing.c_str());
        if (!written) break;
        if (exported.ok) status = kExitOk;
    }
    if (listed == 0) {
        std::string what = from != nullptr ? " " + options.from + " to " + options.to : "";
        if (options.context != nullptr)
            fprintf(stderr, "vostrel relations: context %s has no relation%s (see vostrel relations)\n",
                    options.context->c_str(), what.c_str());
        else
            fprintf(stderr, "vostrel relations: no relation%s (see vostrel relations)\n", what.c_str());
    }
    DetachLibrary(store);
    return status;
}

// The names of the systems table in its order: each word with its
// CoordSystem code ("-" for a word that names none of its own), the
// library's display name and input description (string table,
// Windows-1250), what it is in English, the tool's line form and its EPSG
// codes with their axis rule, or why it has none.
int RunSystems(void)
{
    size_t count;
    const ToolSystem* systems = ToolSystems(&count);
    for (size_t i = 0; i < count; ++i) {
        const ToolSystem& system = systems[i];
        if (system.epsg != 0) continue;  // listed with its word
        char name[256] = "", model[256] = "";
        if (system.nameId != 0) {
            if (PlatformLoadString(g_module.moduleHandle, system.nameId, name, (int)sizeof name) <= 0) name[0] = '\0';
        } else {
            LoadCoordString(system.system, name, sizeof name);
            LoadCoordModel(system.system, model, sizeof model);
        }
        std::string code = system.ownWord ? std::to_string(system.system) : "-";
        std::string epsg;
        for (size_t k = 0; k < count; ++k)
            if (systems[k].epsg != 0 && systems[k].row == system.row)
                epsg += (epsg.empty() ? "" : ", ") + systems[k].name;
        epsg += (epsg.empty() ? "" : ": ") + std::string(system.epsgNote);
        if (!PrintOut("%s %-16s %s\n", code.c_str(), system.name.c_str(), TerminalText(name).c_str()) ||
            (model[0] != '\0' && !PrintOut("  %-16s %s\n", "", TerminalText(model).c_str())) ||
            !PrintOut("  %-16s is: %s\n", "", system.english) || !PrintOut("  %-16s line: %s\n", "", system.line) ||
            !PrintOut("  %-16s EPSG: %s\n", "", epsg.c_str()))
            return kExitOk;
    }
    return kExitOk;
}
