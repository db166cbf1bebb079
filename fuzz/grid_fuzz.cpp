// Fuzzes NTv2 grid files: the input is the file's bytes, served to the
// library by the platform's read-file operation in place of a file (an
// exact-size copy, so that AddressSanitizer sees any read past it). The
// attach loads one Forward and one Inverse Grid model of it with their
// FiLambda_FiLambda relations; whatever the bytes (counts that disagree with
// the size, extents and increments of any value, NaN shifts, parents that
// loop or do not exist) the loading must refuse or accept without a crash,
// an over-read or an unbounded allocation, and every conversion of an
// accepted grid, at each subgrid's corners, middle and just beyond its
// edges, and at points read from the input, must end with a latitude and
// longitude or a failure.
#include "fuzz_support.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/grid.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "platform/platform.h"

namespace {

const uint8_t* g_bytes;
size_t g_size;

int32_t ServeFile(const char*, void* buffer, size_t capacity, size_t* size)
{
    *size = g_size;
    if (g_size > capacity) return kStoreMoreData;
    if (g_size > 0) memcpy(buffer, g_bytes, g_size);
    return kStoreOk;
}

const char kStore[] = "REGEDIT4\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Grid]\n"
                      "\"F\"=\"/fuzz.gsb,Forward\"\n"
                      "\"I\"=\"/fuzz.gsb,Inverse\"\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\F\\FiLambda_FiLambda]\n"
                      "\"1\"=\"Grid,F\"\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\I\\FiLambda_FiLambda]\n"
                      "\"1\"=\"Grid,I\"\n";

void ConvertAt(double phi, double lambda)
{
    for (const char* context : {"F", "I"}) {
        double in[2] = {phi, lambda}, out[2];
        RecountRequest request;
        memset(&request, 0, sizeof request);
        memcpy(request.contextName, context, 2);
        request.recountTyp = 2u << 22 | 2u;
        request.inX = &in[0];
        request.inY = &in[1];
        request.outX = &out[0];
        request.outY = &out[1];
        if (RecountCoord(&request) == 1 && !(fabs(out[0]) <= 1.5707963267948966 && fabs(out[1]) <= 3.141592653589793))
            abort();  // a success must be a latitude and longitude
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* copy = (uint8_t*)malloc(size > 0 ? size : 1);
    memcpy(copy, data, size);
    g_bytes = copy;
    g_size = size;
    g_platform.readFile = ServeFile;
    FuzzAttachText(kStore);
    if (g_module.models[kFamilyGrid].count > 0) {
        GridSummary s;
        SummarizeGridFile(*((const GridModel*)ModelRecord(kFamilyGrid, 0))->file, &s);
        const double d = 3.141592653589793 / 180;
        const double south = s.south * d, north = s.north * d, west = s.west * d, east = s.east * d;
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) ConvertAt(south + (north - south) * i / 4, west + (east - west) * j / 4);
        ConvertAt(south - 1e-9, west);
        ConvertAt(north + 1e-9, east);
        // Points from the input's last bytes.
        for (size_t at = 0; at + 16 <= size && at < 16 * 8; at += 16) {
            double p[2];
            memcpy(p, data + size - 16 - at, 16);
            ConvertAt(p[0], p[1]);
        }
    }
    FuzzDetach();
    g_platform = kPlatformDefaultOps;
    free(copy);
    return 0;
}
