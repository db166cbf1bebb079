// Fuzzes the step values of a relation: a context name (up to 12 bytes) and
// a relation key name (up to 40), then up to twelve values, each a flag byte
// (bit 0: a fuzzed value name instead of "1", "2", ...) and data of up to 255
// arbitrary bytes. One model of every family is configured, so that model
// names can resolve. Whatever the loader accepts then runs over ordinary and
// degenerate inputs, numerically and as text.
#include "core/state.h"
#include "core/types.h"
#include "fuzz_support.h"

static const char kModels[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear]\n"
    "\"L1\"=\"0.8660254,0.5,-0.5,0.8660254,1000.5,-2000.25\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Helmert]\n"
    "\"H1\"=\"6377397.155,6356078.962818,6378137,6356752.314245,570.8,85.7,462.8,3.56,4.998,1.587,5.261\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Delta]\n"
    "\"D1\"=\"6377397.155,6356078.962818,6378137,6356752.314245,589,76,480\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Cone]\n"
    "\"C1\"=\"6377397.155,6356078.962818,49.5,15,Forward\"\n"
    "\"C2\"=\"6377397.155,6356078.962818,49.5,15,Inverse\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\ConeAlb]\n"
    "\"A1\"=\"6380000,49,51,15,Forward\"\n"
    "\"A2\"=\"6380000,49,51,15,Inverse\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Krovak]\n"
    "\"K1\"=\"6377397.155,6356078.962818,49.5,24.8333333333,30.2881397528,78.5,0.9999,0,0,Forward\"\n"
    "\"K2\"=\"6377397.155,6356078.962818,49.5,24.8333333333,30.2881397528,78.5,0.9999,0,0,Inverse\"\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in{data, size};
    const uint8_t *context, *relation;
    size_t contextLength = in.Piece(&context, 12);
    size_t relationLength = in.Piece(&relation, 40);
    std::string text = std::string("REGEDIT4\n") + kModels;
    // Key names from fuzzed bytes: a backslash would open a subkey and a
    // bracket end the line's key, so both become '_'.
    std::string contextName((const char*)context, contextLength), relationName((const char*)relation, relationLength);
    for (std::string* s : {&contextName, &relationName})
        for (char& c : *s)
            if ((unsigned char)c < 0x20 || c == '\\' || c == ']' || c == '[') c = '_';
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\" + contextName + "\\" + relationName + "]\n";
    for (int value = 1; value <= 12 && !in.Done(); ++value) {
        uint8_t flags = in.Byte();
        std::string name = std::to_string(value);
        if (flags & 1) {
            const uint8_t* fuzzedName;
            size_t n = in.Piece(&fuzzedName, 16);
            name.assign((const char*)fuzzedName, n);
        }
        const uint8_t* bytes;
        size_t n = in.Piece(&bytes, 255);
        text += RegQuoted((const uint8_t*)name.data(), name.size()) + "=" + RegHex(bytes, n) + "\n";
    }
    FuzzAttachText(text);
    RunEveryRelation();
    // The same relations as text, with texts of their systems.
    for (uint32_t r = 0; r < g_module.relationCount; ++r) {
        static const char* const kPairs[][2] = {{"1050543", "568991"},
                                                {"50 12 32.442", "16 50 59.179"},
                                                {"TQ 15783 25731", ""},
                                                {"49,5", "15,25"}};
        for (const auto& pair : kPairs) {
            char* x = ExactCopy((const uint8_t*)pair[0], strlen(pair[0]));
            char* y = ExactCopy((const uint8_t*)pair[1], strlen(pair[1]));
            char* xOut = (char*)malloc(kTextSize);
            char* yOut = (char*)malloc(kTextSize);
            RecountCoordTxt(g_module.relations[r].contextName, g_module.relations[r].recountTyp, x, y, xOut, yOut);
            free(x);
            free(y);
            free(xOut);
            free(yOut);
        }
    }
    FuzzDetach();
    return 0;
}
