// vostrel check: loads a configuration as the library does and reports
// everything the loaders drop without a word: relations (with the reason),
// model values that do not parse or cannot be read, keys whose names are too
// long for the loader's buffers, and lines of the file that do not parse.
//
// The decisions are the loaders' own: the tool installs the loader's report
// hook (g_loadReport) before attaching, exactly as a process load would run,
// and only turns each report into a sentence with the file's line. Beside
// the drops it warns of relations that load but cannot convert properly
// (a chain whose steps do not fit together, or two keys of one context with
// the same code); warnings do not change the exit status.
//
// The report grows linearly with the file (or as n log n): keys are listed
// once per parent, the loaded models and the keys of one code are named up
// to kNamedAtMost and the rest counted, and a group of relations of one code
// is reported once; the store finds the line of each of many dropped values
// of one key (thousands of models of one family that do not parse) through
// their names in order.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "builtin/builtin.h"
#include "core/loader.h"
#include "core/names.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/systems.h"
#include "core/types.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/grid.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "platform/platform.h"
#include "platform/posix/codepage.h"
#include "platform/posix/regstore.h"
#include "tools/tool.h"

namespace {

const char* const kDataRoot = kRelationRootPath;
const char* const kModelRoot = kModelRootPath;

// How many names a message lists before it counts the rest ("and 3992 more").
const size_t kNamedAtMost = 8;

// One report of the loaders, copied as it came.
struct Drop {
    LoadDropReason reason;
    std::string keyPath;
    bool hasValue;
    std::string valueName;
    bool hasDetail;
    std::string detail;
    unsigned ordinal;  // earlier reports of this reason and key without a value name
};

std::vector<Drop>* g_drops;
// The reports without a value name so far, by reason and key: the next one's ordinal.
std::map<std::pair<int, std::string>, unsigned>* g_unnamedDrops;

// The report hook: keeps every report, in the loaders' order.
void CollectDrop(LoadDropReason reason, const char* keyPath, const char* valueName, const char* detail)
{
    Drop drop{reason,
              keyPath ? keyPath : "",
              valueName != nullptr,
              valueName ? valueName : "",
              detail != nullptr,
              detail ? detail : "",
              0};
    if (!drop.hasValue) drop.ordinal = (*g_unnamedDrops)[std::make_pair((int)reason, drop.keyPath)]++;
    g_drops->push_back(drop);
}

// Upper-case ASCII letters, as the library's names are compared.
std::string Fold(const std::string& name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z') c = (char)(c - ('a' - 'A'));
    return folded;
}

// "a, b, c and 12 more": the first kNamedAtMost names, the rest counted.
std::string NameSome(const std::vector<std::string>& names)
{
    std::string list;
    for (size_t i = 0; i < names.size() && i < kNamedAtMost; ++i) list += (i > 0 ? ", " : "") + names[i];
    if (names.size() > kNamedAtMost) list += " and " + std::to_string(names.size() - kNamedAtMost) + " more";
    return list;
}

// One line of the report.
struct Finding {
    uint32_t line;
    bool warning;
    std::string text;  // in the terminal's encoding
    bool note;         // what a loaded model is: neither a problem nor a warning
};

// A long name of a model value, and whether its name (else its text) is too long.
struct LongModelValue {
    std::string name;
    bool longName;
};

struct Checker {
    const RegStore* store = nullptr;
    std::vector<Finding> findings;
    // What the explanations look up, each built once on first use.
    std::map<std::pair<std::string, size_t>, std::vector<std::string>> longSubkeys;  // by parent and limit
    std::unordered_map<std::string, std::vector<LongModelValue>> longModelValues;    // by family key
    bool failedModelsIndexed = false;
    std::unordered_map<std::string, size_t> failedModels;  // folded model name: its first drop
    std::vector<size_t> failedModelLengths;                // the distinct lengths of those names
    std::unordered_map<std::string, std::unordered_map<uint32_t, std::vector<std::string>>> keysByCode;

    void Add(uint32_t line, bool warning, const std::string& ansiText)
    {
        findings.push_back(Finding{line, warning, TerminalText(ansiText.c_str()), false});
    }
    void Note(uint32_t line, const std::string& ansiText)
    {
        findings.push_back(Finding{line, false, TerminalText(ansiText.c_str()), true});
    }
};

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// "CZ\Krovak_FiLambda" for a key below the relation root, "Helmert" below the
// model root, else the path itself.
std::string ShortPath(const std::string& path)
{
    for (const char* root : {kDataRoot, kModelRoot}) {
        size_t n = strlen(root);
        if (path.size() > n && path.compare(0, n, root) == 0 && path[n] == '\\') return path.substr(n + 1);
    }
    return path;
}

std::string LastPart(const std::string& path)
{
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The data of a value of the store, whole, however long. False when the key
// or the value does not exist.
bool ReadStoreValue(const std::string& keyPath, const char* name, std::string* data)
{
    PlatformKey key;
    if (PlatformOpenKey(keyPath.c_str(), &key) != kStoreOk) return false;
    uint32_t length = 0;
    bool found = PlatformQueryValue(key, name, nullptr, &length) == kStoreOk;
    if (found) {
        data->assign(length, '\0');
        found = PlatformQueryValue(key, name, (uint8_t*)&(*data)[0], &length) == kStoreOk;
        data->resize(length);
    }
    PlatformCloseKey(key);
    return found;
}

// The text of a value's data: up to its first NUL.
std::string ValueText(const std::string& data) { return std::string(data.c_str()); }

// The number of values of a key (0 when it cannot be opened).
uint32_t CountValues(const std::string& keyPath)
{
    PlatformKey key;
    uint32_t values = 0;
    if (PlatformOpenKey(keyPath.c_str(), &key) != kStoreOk) return 0;
    if (PlatformQueryInfoKey(key, nullptr, &values) != kStoreOk) values = 0;
    PlatformCloseKey(key);
    return values;
}

// The names of a key's subkeys, however long, in the store's order.
std::vector<std::string> ListSubkeys(const std::string& keyPath)
{
    std::vector<std::string> names;
    PlatformKey key;
    if (PlatformOpenKey(keyPath.c_str(), &key) != kStoreOk) return names;
    for (uint32_t index = 0;; ++index) {
        char name[4096];
        uint32_t length = sizeof name;
        int32_t status = PlatformEnumKey(key, index, name, &length);
        if (status == kStoreNoMoreItems) break;
        names.push_back(status == kStoreOk ? std::string(name) : std::string("(a name of 4096 or more characters)"));
    }
    PlatformCloseKey(key);
    return names;
}

// The loader reports a key whose name does not fit its buffer without the
// name (the buffer holds none): the n-th such report of a parent is its n-th
// subkey, in enumeration order, whose name is longer than the limit. The
// parent's long names are listed once.
std::string FindLongSubkey(Checker* checker, const std::string& parent, size_t limit, unsigned ordinal)
{
    auto found = checker->longSubkeys.find(std::make_pair(parent, limit));
    if (found == checker->longSubkeys.end()) {
        std::vector<std::string> names;
        for (const std::string& name : ListSubkeys(parent))
            if (name.size() > limit) names.push_back(name);
        found = checker->longSubkeys.emplace(std::make_pair(parent, limit), std::move(names)).first;
    }
    return ordinal < found->second.size() ? found->second[ordinal] : "";
}

// The values of a model family key whose name or data is too long, in the
// order the model loader reads them: from the highest index down.
std::vector<LongModelValue> ListLongModelValues(const std::string& keyPath)
{
    std::vector<LongModelValue> list;
    PlatformKey key;
    if (PlatformOpenKey(keyPath.c_str(), &key) != kStoreOk) return list;
    uint32_t values = 0;
    if (PlatformQueryInfoKey(key, nullptr, &values) != kStoreOk) values = 0;
    std::vector<uint8_t> data(1 << 16);
    for (uint32_t index = values; index-- > 0;) {
        char valueName[4096];
        uint32_t nameLength = sizeof valueName, dataLength = (uint32_t)data.size();
        int32_t status = PlatformEnumValue(key, index, valueName, &nameLength, data.data(), &dataLength);
        if (status == kStoreMoreData) {  // too long even for these buffers
            snprintf(valueName, sizeof valueName, "(a value of index %u)", index);
            nameLength = sizeof valueName;
        } else if (status != kStoreOk) {
            continue;
        }
        bool tooLongName = nameLength > kModelNameSize - 1, tooLongData = dataLength > kValueDataSize;
        if (tooLongName || tooLongData) list.push_back(LongModelValue{valueName, tooLongName});
    }
    PlatformCloseKey(key);
    return list;
}

// Likewise for a model value whose name or data is too long: the n-th report
// of a family is its n-th long value.
bool FindLongModelValue(Checker* checker, const std::string& keyPath, unsigned ordinal, std::string* name,
                        bool* longName)
{
    auto found = checker->longModelValues.find(keyPath);
    if (found == checker->longModelValues.end())
        found = checker->longModelValues.emplace(keyPath, ListLongModelValues(keyPath)).first;
    if (ordinal >= found->second.size()) return false;
    *name = found->second[ordinal].name;
    *longName = found->second[ordinal].longName;
    return true;
}

// The first report of a model value that did not load whose name the text
// begins with (ignoring case), or null. The names are indexed once, so each
// look-up tries only the lengths that some such name has.
const Drop* FindFailedModel(Checker* checker, const std::string& text)
{
    const std::vector<Drop>& drops = *g_drops;
    if (!checker->failedModelsIndexed) {
        checker->failedModelsIndexed = true;
        for (size_t i = 0; i < drops.size(); ++i) {
            const Drop& model = drops[i];
            if (model.reason != kDropModelValueUnparsed && model.reason != kDropModelValueUnreadable &&
                model.reason != kDropModelRefused)
                continue;
            if (!model.hasValue || model.valueName.empty()) continue;
            if (checker->failedModels.emplace(Fold(model.valueName), i).second)
                checker->failedModelLengths.push_back(model.valueName.size());
        }
        std::sort(checker->failedModelLengths.begin(), checker->failedModelLengths.end());
        checker->failedModelLengths.erase(std::unique(checker->failedModelLengths.begin(),
                                                      checker->failedModelLengths.end()),
                                          checker->failedModelLengths.end());
    }
    std::string folded = Fold(text);
    size_t first = drops.size();
    for (size_t length : checker->failedModelLengths) {
        if (length > folded.size()) break;
        auto found = checker->failedModels.find(folded.substr(0, length));
        if (found != checker->failedModels.end()) first = std::min(first, found->second);
    }
    return first < drops.size() ? &drops[first] : nullptr;
}

// What a model value of the family must hold, for the message about one
// that does not parse: "6 numbers separated by commas (m11, ...)", from the
// family's value format and the names of its items.
std::string FamilyFormat(const std::string& family)
{
    for (uint32_t code = kFamilySpecial + 1; code < kFamilyCount; ++code) {
        const ModelFamilyInfo& info = kModelFamilies[code];
        if (CompareNoCase(family.c_str(), info.word) != 0) continue;
        size_t numbers = 0, words = 0, paths = 0;
        for (const char* item = info.format; *item != '\0'; ++item)
            (*item == 'f' ? numbers : *item == 'p' ? paths : words) += 1;
        std::string parts = numbers > 0 ? std::to_string(numbers) + " numbers" : "";
        if (paths > 0) parts += std::string(parts.empty() ? "" : ", ") + "a file path (without a comma)";
        if (words > 0) parts += std::string(parts.empty() ? "" : " and ") + "a direction word";
        return parts + " separated by commas (" + info.items + ")";
    }
    return "the family's format";
}

// The relation-name words of the systems table in its order, comma-separated.
std::string RelationWordList(void)
{
    std::string list;
    for (const SystemInfo& system : kSystems)
        if (system.relationWord) list += (list.empty() ? "" : ", ") + std::string(system.word);
    return list;
}

// The family words as step texts try them, comma-separated.
std::string FamilyList(void)
{
    std::string list;
    for (uint32_t code = kFamilySpecial + 1; code < kFamilyCount; ++code)
        list += std::string(kModelFamilies[code].word) + ", ";
    return list + kModelFamilies[kFamilySpecial].word;
}

// The names of the built-in steps, comma-separated.
std::string SpecialStepList(void)
{
    std::string list;
    for (uint32_t index = 1; index <= kSpecialStepCount; ++index)
        list += std::string(index > 1 ? ", " : "") + kSpecialSteps[index].name;
    return list;
}

// The loaded models of the family whose word the family text is (ignoring
// case), for a hint; empty when the text is no whole family word.
std::string ModelList(const std::string& familyText)
{
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family) {
        if (CompareNoCase(familyText.c_str(), kModelFamilies[family].word) != 0) continue;
        uint32_t count = g_module.models[family].count;
        if (count == 0) return "none is loaded";
        std::string list;
        for (uint32_t index = 0; index < count && index < kNamedAtMost; ++index)
            list += std::string(index > 0 ? ", " : "") + (const char*)ModelRecord(family, index);
        if (count > kNamedAtMost) list += " and " + std::to_string(count - kNamedAtMost) + " more";
        return "loaded: " + list;
    }
    return "";
}

// Explains a relation dropped because of one of its step values: reads the
// value's text back from the store to quote it, and names the part that
// failed. The loader's reason decides; the text only serves the sentence.
void ExplainStep(Checker* checker, const Drop& drop, const std::string& prefix)
{
    const char* k = drop.valueName.c_str();
    uint32_t keyLine = RegStoreKeyLine(checker->store, drop.keyPath.c_str());
    uint32_t valueLine = RegStoreValueLine(checker->store, drop.keyPath.c_str(), k);
    std::string data;
    bool exists = ReadStoreValue(drop.keyPath, k, &data);
    std::string text = ValueText(data);
    std::string step = std::string("step ") + Quote(k) + " " + Quote(text);
    size_t comma = text.find(',');
    std::string familyText = text.substr(0, comma == std::string::npos ? 0 : comma);
    std::string nameText = comma == std::string::npos ? "" : text.substr(comma + 1);
    switch (drop.reason) {
    case kDropValueUnreadable:
        if (!exists)
            checker->Add(keyLine, false,
                         prefix + "there is no value " + Quote(k) + ": the key has " +
                             std::to_string(CountValues(drop.keyPath)) +
                             " values, which must be named 1, 2, ... up to that number");
        else if (data.size() > kValueDataSize)
            checker->Add(valueLine, false,
                         prefix + "step " + Quote(k) + " is too long (" + std::to_string(data.size()) +
                             " bytes; a step text holds at most " + std::to_string(kValueDataSize - 1) +
                             " characters)");
        else
            checker->Add(valueLine, false, prefix + "step " + Quote(k) + " is not text (no terminating NUL)");
        return;
    case kDropNoComma:
        checker->Add(valueLine, false, prefix + step + " has no comma between the family and the name");
        return;
    case kDropUnknownFamily:
        checker->Add(valueLine, false,
                     prefix + step + ": unknown family " + Quote(familyText) + " (families: " + FamilyList() + ")");
        return;
    case kDropUnknownModel:
    case kDropUnknownSpecialStep: {
        if (!nameText.empty() && (nameText[0] == ' ' || nameText[0] == '\t')) {
            checker->Add(valueLine, false,
                         prefix + step + ": a blank follows the comma (the name is taken as written, untrimmed)");
            return;
        }
        if (drop.reason == kDropUnknownSpecialStep) {
            checker->Add(valueLine, false,
                         prefix + step + ": no built-in step " + Quote(nameText) +
                             " (built-in steps: " + SpecialStepList() + ")");
            return;
        }
        std::string message = prefix + step + ": no " + familyText + " model whose name the text " + Quote(nameText) +
                              " begins with";
        // A model of that name that did not load explains it best.
        if (const Drop* model = FindFailedModel(checker, nameText)) {
            uint32_t line = RegStoreValueLine(checker->store, model->keyPath.c_str(), model->valueName.c_str());
            message += "; the model " + Quote(model->valueName) + (line ? " at line " + std::to_string(line) : "") +
                       " did not load";
        } else {
            std::string models = ModelList(familyText);
            if (!models.empty()) message += " (" + models + ")";
        }
        checker->Add(valueLine, false, message);
        return;
    }
    default:
        checker->Add(valueLine ? valueLine : keyLine, false, prefix + step + ": the step has no value kind");
        return;
    }
}

// Turns one report of the loaders into a finding with the file's line: the
// line of the value concerned where there is one, else of the key.
void ExplainDrop(Checker* checker, const Drop& drop)
{
    const RegStore* store = checker->store;
    const std::string& path = drop.keyPath;
    uint32_t keyLine = RegStoreKeyLine(store, path.c_str());
    std::string relation = "relation " + ShortPath(path) + " dropped: ";
    switch (drop.reason) {
    case kDropContextNameTooLong: {
        std::string name = FindLongSubkey(checker, path, kContextNameSize - 1, drop.ordinal);
        checker->Add(RegStoreKeyLine(store, (path + "\\" + name).c_str()), false,
                     "context " + Quote(name) + " dropped with all its relations: its name is longer than " +
                         std::to_string(kContextNameSize - 1) + " characters");
        return;
    }
    case kDropRelationNameTooLong: {
        std::string name = FindLongSubkey(checker, path, kRelationNameSize - 1, drop.ordinal);
        checker->Add(RegStoreKeyLine(store, (path + "\\" + name).c_str()), false,
                     "relation " + ShortPath(path) + "\\" + name + " dropped: its name is longer than " +
                         std::to_string(kRelationNameSize - 1) + " characters");
        return;
    }
    case kDropContextNotOpened:
    case kDropRelationNotOpened:
        checker->Add(keyLine, false, "key " + ShortPath(path) + " cannot be opened: its relations are not loaded");
        return;
    case kDropNoValues: checker->Add(keyLine, false, relation + "the key has no step values"); return;
    case kDropNoOutputKind: checker->Add(keyLine, false, relation + "its last step gives no value"); return;
    case kDropTooManyValues:
        checker->Add(keyLine, false,
                     relation + "the key has " + std::to_string(CountValues(path)) + " values; a chain holds at most " +
                         std::to_string(kMaxSteps) + " steps");
        return;
    case kDropBadRelationName: {
        std::string name = drop.hasDetail ? drop.detail : LastPart(path);
        size_t underscore = name.find('_');
        std::string words = " (words: " + RelationWordList() + ")";
        if (underscore == std::string::npos)
            checker->Add(keyLine, false, relation + "its name has no underscore between the source and the target");
        else if (SystemFromName(name.c_str()) == kNoCode)
            checker->Add(keyLine, false, relation + "its name begins with no system word" + words);
        else
            checker->Add(keyLine, false,
                         relation + "the text after its first underscore, " + Quote(name.substr(underscore + 1)) +
                             ", begins with no system word" + words);
        return;
    }
    case kDropTableFull:
        if (path.compare(0, strlen(kModelRoot), kModelRoot) == 0)
            checker->Add(keyLine, false,
                         "family " + ShortPath(path) +
                             ": the model table is full (or out of memory); further models are not loaded");
        else
            checker->Add(keyLine, false,
                         "relation table full (out of memory) at " + ShortPath(path) +
                             ": further relations are not loaded");
        return;
    case kDropModelValueUnparsed: {
        std::string family = LastPart(path);
        checker->Add(RegStoreValueLine(store, path.c_str(), drop.valueName.c_str()), false,
                     family + " model " + Quote(drop.valueName) + " dropped: its text " + Quote(drop.detail) +
                         " is not " + FamilyFormat(family) +
                         (FamilyFormat(family).find("numbers") != std::string::npos
                              ? "; a comma must follow each number directly"
                              : ""));
        return;
    }
    case kDropModelRefused: {
        std::string family = LastPart(path);
        checker->Add(RegStoreValueLine(store, path.c_str(), drop.valueName.c_str()), false,
                     family + " model " + Quote(drop.valueName) + " dropped: " + drop.detail);
        return;
    }
    case kDropModelValueUnreadable: {
        std::string family = LastPart(path), name = drop.valueName;
        bool longName = false;
        if (!drop.hasValue && !FindLongModelValue(checker, path, drop.ordinal, &name, &longName)) {
            checker->Add(keyLine, false, family + " model dropped: a value that cannot be read");
            return;
        }
        if (drop.hasValue) {
            std::string data;
            longName = !ReadStoreValue(path, name.c_str(), &data) || data.size() <= kValueDataSize;
        }
        checker->Add(RegStoreValueLine(store, path.c_str(), name.c_str()), false,
                     family + " model " + Quote(name) + " dropped: " +
                         (longName ? "its name is longer than " + std::to_string(kModelNameSize - 1) + " characters"
                                   : "its text is longer than " + std::to_string(kValueDataSize - 1) + " characters"));
        return;
    }
    default:
        if (drop.hasValue)
            ExplainStep(checker, drop, relation);
        else
            checker->Add(keyLine, false, relation + "reason " + std::to_string((int)drop.reason));
        return;
    }
}

// The relation keys of a context whose names give a code, in enumeration
// order. The context's keys are listed once, on the first call for it.
const std::vector<std::string>& KeysOfCode(Checker* checker, const char* context, uint32_t code)
{
    auto known = checker->keysByCode.find(Fold(context));
    if (known == checker->keysByCode.end()) {
        std::unordered_map<uint32_t, std::vector<std::string>> byCode;
        std::string contextPath = std::string(kDataRoot) + "\\" + context;
        for (const std::string& name : ListSubkeys(contextPath))
            if (name.size() < kRelationNameSize)
                byCode[RecountTypFromName(name.c_str())].push_back(contextPath + "\\" + name);
        known = checker->keysByCode.emplace(Fold(context), std::move(byCode)).first;
    }
    return known->second[code];
}

// Warns of relations that load but cannot convert as their names promise:
// two or more of one code in a context (one warning for them all), steps
// that do not fit together, a chain that does not read or give its systems'
// values.
void WarnOfLoadedRelations(Checker* checker)
{
    for (uint32_t i = 0; i < g_module.relationCount; ++i) {
        const Relation& r = g_module.relations[i];
        // The table holds the relations of one code and context side by side.
        bool firstOfGroup = i == 0 || CompareRelations(&r, &g_module.relations[i - 1]) != 0;
        uint32_t group = 1;
        while (firstOfGroup && i + group < g_module.relationCount &&
               CompareRelations(&r, &g_module.relations[i + group]) == 0)
            ++group;
        uint16_t source = ToolSystemKind((uint16_t)RecountSource(r.recountTyp));
        uint16_t target = ToolSystemKind((uint16_t)RecountTarget(r.recountTyp));
        bool fits = r.inputKind == source && r.outputKind == target;
        for (uint32_t k = 0; k + 1 < r.stepCount; ++k)
            fits = fits && StepValueKind(r.steps[k], 1) == StepValueKind(r.steps[k + 1], 0);
        if (fits && !(firstOfGroup && group > 1)) continue;  // nothing to say: no need to find its key

        const std::vector<std::string>& keys = KeysOfCode(checker, r.contextName, r.recountTyp);
        std::string path = keys.empty() ? std::string(r.contextName) : keys[0];
        uint32_t line = RegStoreKeyLine(checker->store, path.c_str());
        std::string prefix = "relation " + ShortPath(path) + ": ";
        if (firstOfGroup && group > 1) {
            std::vector<std::string> names;
            for (const std::string& key : keys) names.push_back(ShortPath(key));
            std::string list = NameSome(names);
            checker->Add(line, true,
                         "context " + std::string(r.contextName) +
                             (group == 2 ? std::string(" holds more than one relation of one code (") + list +
                                               "): either may be used"
                                         : " holds " + std::to_string(group) + " relations of one code (" + list +
                                               "): any of them may be used"));
        }
        for (uint32_t k = 0; k + 1 < r.stepCount; ++k) {
            uint16_t gives = StepValueKind(r.steps[k], 1), reads = StepValueKind(r.steps[k + 1], 0);
            if (gives != reads)
                checker->Add(line, true,
                             prefix + "step " + std::to_string(k + 2) + " reads " + ToolKindName(reads) + " but step " +
                                 std::to_string(k + 1) + " gives " + ToolKindName(gives));
        }
        if (r.inputKind != source)
            checker->Add(line, true,
                         prefix + "the chain reads " + ToolKindName(r.inputKind) +
                             ", but the source system's values are " + ToolKindName(source));
        if (r.outputKind != target)
            checker->Add(line, true,
                         prefix + "the chain gives " + ToolKindName(r.outputKind) +
                             ", but the target system's values are " + ToolKindName(target));
    }
}

// Warns of a loaded model with an empty name (a key's default value): every
// model reference of its family begins with it, so a chain naming a model
// that did not load uses this one instead, without a word.
void WarnOfUnnamedModels(Checker* checker)
{
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family)
        for (uint32_t index = 0; index < g_module.models[family].count; ++index) {
            if (((const char*)ModelRecord(family, index))[0] != '\0') continue;
            std::string path = std::string(kModelRoot) + "\\" + kModelFamilies[family].word;
            checker->Add(RegStoreValueLine(checker->store, path.c_str(), ""), true,
                         std::string(kModelFamilies[family].word) +
                             " model with an empty name: every model name of its family begins with it, so a "
                             "step naming a model that is not loaded uses this one");
        }
}

// Notes what each loaded grid model reads: its file, the datums it shifts
// between, its subgrids and the extent of its top-level ones.
void NoteLoadedGrids(Checker* checker)
{
    const std::string path = std::string(kModelRoot) + "\\" + kModelFamilies[kFamilyGrid].word;
    for (uint32_t index = 0; index < g_module.models[kFamilyGrid].count; ++index) {
        const GridModel& model = *(const GridModel*)ModelRecord(kFamilyGrid, index);
        GridSummary s;
        SummarizeGridFile(*model.file, &s);
        char extent[160];
        snprintf(extent, sizeof extent, "latitude %.6g to %.6g, longitude %.6g to %.6g degrees", s.south, s.north,
                 s.west, s.east);
        checker->Note(RegStoreValueLine(checker->store, path.c_str(), model.name),
                      "Grid model " + Quote(model.name) + " (" + (model.forward ? "Forward" : "Inverse") + ") reads " +
                          GridModelPath(model) + ": " + (s.source[0] ? s.source : "?") + " to " +
                          (s.target[0] ? s.target : "?") + ", " + std::to_string(s.subgrids) +
                          (s.subgrids == 1 ? " subgrid" : " subgrids") + ", " + extent);
    }
}

// Warns of a file that the store reads as Windows-1250 text (a REGEDIT4
// file, with no UTF-16 byte-order mark) whose bytes are valid UTF-8 with
// characters beyond ASCII: an editor most likely saved it as UTF-8, and every
// such character loads as two or three others (a context "ČR" as "ÄŚR").
// The finding names the line of the first such character.
void WarnOfUtf8Text(Checker* checker, const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    std::string bytes;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
    fclose(file);
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (bytes.compare(start, 8, "REGEDIT4") != 0) return;  // UTF-16 and UTF-8 exports are read as such
    uint32_t line = 1, firstLine = 0;
    size_t firstAt = 0;
    for (size_t i = start; i < bytes.size();) {
        unsigned char c = (unsigned char)bytes[i];
        if (c < 0x80) {
            if (c == '\n') ++line;
            ++i;
            continue;
        }
        size_t at = i;
        uint32_t cp;
        if (!DecodeUtf8(bytes.data(), bytes.size(), &i, &cp)) return;  // not UTF-8: Windows-1250 as meant
        if (firstLine == 0) firstLine = line, firstAt = at;
    }
    if (firstLine == 0) return;
    size_t end = firstAt;
    while (end < bytes.size() && end - firstAt < 24 && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    // What the library makes of the text is its bytes as Windows-1250; what
    // was meant is the UTF-8 (both given to Add in Windows-1250).
    std::string loaded(bytes, firstAt, end - firstAt), meant;
    Utf8ToAnsi(loaded.data(), loaded.size(), &meant);
    checker->Add(firstLine, true,
                 "the file is REGEDIT4 text (read as Windows-1250) but its bytes are UTF-8 with characters beyond "
                 "ASCII, as an editor saving UTF-8 writes: \"" +
                     meant + "\" loads as \"" + loaded +
                     "\"; save it as \"Windows Registry Editor Version 5.00\" in UTF-16 or UTF-8, or as "
                     "Windows-1250");
}

}  // namespace

int RunCheck(const std::string& path)
{
    std::string reason;
    if (!RegStoreCanRead(path.c_str(), &reason)) {
        fprintf(stderr, "vostrel check: cannot read %s: %s\n", path.c_str(), reason.c_str());
        return kExitUsage;
    }

    std::vector<Drop> drops;
    std::map<std::pair<int, std::string>, unsigned> unnamedDrops;
    g_drops = &drops;
    g_unnamedDrops = &unnamedDrops;
    LoadReportProc previous = g_loadReport;
    g_loadReport = CollectDrop;
    RegStore* store = AttachLibrary(path);
    g_loadReport = previous;

    Checker checker;
    checker.store = store;
    if (const char* problem = RegStoreProblem(store))
        checker.Add(0, false, std::string("the file is not loaded whole: ") + problem);
    for (const Drop& drop : drops) ExplainDrop(&checker, drop);
    uint32_t firstSkipped = 0, skipped = RegStoreSkippedLines(store, &firstSkipped);
    if (skipped > 0)
        checker.Add(firstSkipped, false,
                    std::to_string(skipped) + (skipped == 1 ? " line does" : " lines do") +
                        " not parse as a key, a value or a comment and " + (skipped == 1 ? "is" : "are") +
                        " ignored (the first is this one)");
    PlatformKey root;
    if (PlatformOpenKey(kDataRoot, &root) == kStoreOk) {
        PlatformCloseKey(root);
    } else {
        PlatformKey software;
        bool empty = PlatformOpenKey("SOFTWARE", &software) != kStoreOk;
        if (!empty) PlatformCloseKey(software);
        checker.Add(0, false,
                    std::string("no key [HKEY_LOCAL_MACHINE\\") + kDataRoot + "]: no relations are loaded" +
                        (empty ? " (the file holds no keys: does it begin with REGEDIT4 or "
                                 "\"Windows Registry Editor Version 5.00\"?)"
                               : ""));
    }
    size_t problems = checker.findings.size();
    WarnOfUtf8Text(&checker, path);
    WarnOfLoadedRelations(&checker);
    WarnOfUnnamedModels(&checker);
    size_t warnings = checker.findings.size() - problems;
    NoteLoadedGrids(&checker);

    std::stable_sort(checker.findings.begin(), checker.findings.end(), [](const Finding& a, const Finding& b) {
        return (a.line == 0 ? UINT32_MAX : a.line) < (b.line == 0 ? UINT32_MAX : b.line);
    });
    for (const Finding& finding : checker.findings) {
        bool written = finding.line != 0 ? PrintOut("%s:%u: ", path.c_str(), finding.line)
                                         : PrintOut("%s: ", path.c_str());
        if (!written || !PrintOut("%s%s\n",
                                  finding.warning ? "warning: "
                                  : finding.note  ? "note: "
                                                  : "",
                                  finding.text.c_str()))
            break;
    }

    // The distinct context names (ignoring case): one sort of the names.
    std::vector<const char*> names;
    names.reserve(g_module.relationCount);
    for (uint32_t i = 0; i < g_module.relationCount; ++i) names.push_back(g_module.relations[i].contextName);
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return CompareNoCase(a, b) < 0; });
    uint32_t contexts = 0, models = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (i == 0 || CompareNoCase(names[i], names[i - 1]) != 0) ++contexts;
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family) models += g_module.models[family].count;
    auto count = [](size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string summary = count(g_module.relationCount, "relation", "relations") + " in " +
                          count(contexts, "context", "contexts") + " and " + count(models, "model", "models") +
                          " loaded; " + count(problems, "item", "items") + " dropped";
    if (warnings > 0) summary += ", " + count(warnings, "warning", "warnings");
    PrintOut("%s: %s\n", path.c_str(), summary.c_str());
    DetachLibrary(store);
    g_drops = nullptr;
    g_unnamedDrops = nullptr;
    return problems == 0 ? kExitOk : kExitFailed;
}
