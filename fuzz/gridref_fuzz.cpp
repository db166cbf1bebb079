// Fuzzes the grid-reference steps over the default configuration: the
// first eight bytes are an easting and a northing for "NatGrid_OrdSurv", the
// rest is a grid-reference text for "OrdSurv_NatGrid", both on the registers
// and through RecountCoordTxt and CoordToSevrinka (the text in a block of
// exactly its size). The default configuration offers no host grid in
// Great Britain, so a context GBHOST adds the two host-grid relations.
#include "builtin/builtin.h"
#include "core/engine.h"
#include "core/state.h"
#include "core/types.h"
#include "fuzz_support.h"

static const char kHostRelations[] =
    "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\GBHOST\\OrdSurv_Sevrinka]\n"
    "\"1\"=\"Special,OrdSurv_NatGrid\"\n\"2\"=\"Special,NatGrid_FiLambda\"\n\"3\"=\"Helmert,OSGB36_WGS84\"\n"
    "\"4\"=\"Special,Cr_FiLambda_Sevrinka\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\GBHOST\\Sevrinka_OrdSurv]\n"
    "\"1\"=\"Special,Cr_Sevrinka_FiLambda\"\n\"2\"=\"Helmert,WGS84_OSGB36\"\n\"3\"=\"Special,FiLambda_NatGrid\"\n"
    "\"4\"=\"Special,NatGrid_OrdSurv\"\n";

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzAttachText(ReadWholeFile(VOSTREL_CONFIG_FILE) + kHostRelations);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t pair[2] = {0, 0};
    memcpy(pair, data, size < sizeof pair ? size : sizeof pair);
    size_t skip = size < sizeof pair ? size : sizeof pair;
    const uint8_t* text = data + skip;
    size_t length = size - skip;

    WorkRegisters& reg = ThreadRegisters();
    reg.intX = pair[0];
    reg.intY = pair[1];
    RunNatGridOrdSurv(reg);
    size_t inRegister = length < kTextSize - 1 ? length : kTextSize - 1;
    memcpy(reg.text, text, inRegister);
    reg.text[inRegister] = '\0';
    RunOrdSurvNatGrid(reg);

    char* x = ExactCopy(text, length);
    char* y = ExactCopy(nullptr, 0);
    char* xOut = (char*)malloc(kTextSize);
    char* yOut = (char*)malloc(kTextSize);
    RecountCoordTxt("GB", VOSTREL_RECOUNT_TYP(VOSTREL_ORDSURV, VOSTREL_NATGRID), x, y, xOut, yOut);
    int32_t* host = (int32_t*)malloc(2 * sizeof(int32_t));
    CoordToSevrinka("GBHOST", VOSTREL_ORDSURV, x, nullptr, host);
    host[0] = pair[0];
    host[1] = pair[1];
    DisplaySevrinka("GBHOST", VOSTREL_ORDSURV, host, xOut, yOut, (int32_t)(size & 1));
    free(host);
    free(x);
    free(y);
    free(xOut);
    free(yOut);
    return 0;
}
