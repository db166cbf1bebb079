// Fuzzes the model values of each family: the first byte picks the family,
// then come up to eight values, each a name (up to 40 bytes, so also names
// too long for the loader's buffer) and data of up to 255 arbitrary bytes
// (with or without a NUL, also longer than the loader's 192-byte buffer).
// Every value also gets a relation of its own naming it, and every relation
// runs over ordinary and degenerate inputs: loading, the scanner, the
// derived constants and the step must neither crash nor overrun, whatever
// the numbers (zero axes, negative eccentricities, n = 0, NaN).
#include "fuzz_support.h"

static const char* const kFamilies[] = {"Linear", "Helmert", "Delta", "Cone", "ConeAlb", "Krovak"};
// The relation names whose kinds fit each family's step.
static const char* const kRelations[][2] = {
    {"Sevrinka_Sevrinka", nullptr},           {"FiLambda_FiLambda", nullptr},
    {"FiLambda_FiLambda", nullptr},           {"FiLambda_NatGrid", "NatGrid_FiLambda"},
    {"FiLambda_NatGrid", "NatGrid_FiLambda"}, {"FiLambda_Krovak", "Krovak_FiLambda"},
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in{data, size};
    int family = in.Byte() % (int)(sizeof kFamilies / sizeof kFamilies[0]);
    std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\";
    text += kFamilies[family];
    text += "]\n";
    std::string relations;
    for (int value = 0; value < 8 && !in.Done(); ++value) {
        const uint8_t *name, *bytes;
        size_t nameLength = in.Piece(&name, 40);
        size_t dataLength = in.Piece(&bytes, 255);
        text += RegQuoted(name, nameLength) + "=" + RegHex(bytes, dataLength) + "\n";
        // "Family,name" as a step value.
        std::string step = std::string(kFamilies[family]) + "," + std::string((const char*)name, nameLength);
        for (int r = 0; r < 2 && kRelations[family][r] != nullptr; ++r) {
            char key[160];
            snprintf(key, sizeof key, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\F%d\\%s]\n", value,
                     kRelations[family][r]);
            relations += key;
            relations += "\"1\"=" + RegHex((const uint8_t*)step.c_str(), step.size() + 1) + "\n";
        }
    }
    FuzzAttachText(text + relations);
    RunEveryRelation();
    FuzzDetach();
    return 0;
}
