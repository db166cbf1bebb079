/*
 * A tiny program built against an installed vostrel, as another project
 * would build it: with find_package(vostrel) (CMakeLists.txt here), with
 * `pkg-config --cflags --libs vostrel`, and on Win32 against the dist/
 * folder's import library.
 *
 * Without arguments it uses only what needs no configuration; with
 * --convert it also converts a point of Prague through the default
 * configuration's context CZ (the caller points VOSTREL_REGISTRY at it).
 * Prints "consumer: ok" and exits 0 when every check holds.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vostrel.h>

static int g_failures;

static void Expect(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "consumer: failed: %s\n", what);
        ++g_failures;
    }
}

int main(int argc, char** argv)
{
    const double radiansPerDegree = 0.017453292519943295;
    char name[64], x[64], y[64];
    double angle = 0;
    int32_t pair[2] = {1113358, 710258};

    Expect(GetRecountTyp("Krovak_FiLambda") == 0xC00002u, "GetRecountTyp(\"Krovak_FiLambda\") is 0xC00002");
    Expect(GetRecountTyp("Krovak") == 0xffffu, "GetRecountTyp(\"Krovak\") is 0xffff");
    Expect(LoadCoordString(VOSTREL_KROVAK, name, sizeof name) == 1 && name[0] != '\0',
           "LoadCoordString gives the name of the Krovak grid");
    Expect(ScanFiLambda("50 30 0", &angle) == 1 && fabs(angle - 50.5 * radiansPerDegree) < 1e-12,
           "ScanFiLambda(\"50 30 0\") is 50.5 degrees");
    Expect(DisplayCoord(VOSTREL_KROVAK, &pair[0], &pair[1], x, y, 1) == 1 && strcmp(x, "X = 1113358") == 0 &&
               strcmp(y, "Y = 710258") == 0,
           "DisplayCoord writes the labelled Krovak pair");
    {
        /* The batch export links and pops its eight arguments: a context that
           holds no relation converts nothing and marks both points failed. */
        int32_t inX[2] = {1, 2}, inY[2] = {3, 4}, outX[2], outY[2], status[2] = {7, 7};
        Expect(RecountCoordArray("NONE", VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_SEVRINKA), 2, inX, inY, outX, outY,
                                 status) == 0 &&
                   status[0] == 0 && status[1] == 0,
               "RecountCoordArray converts nothing in a context without relations");
    }

    if (argc > 1 && strcmp(argv[1], "--convert") == 0) {
        /* Prague Castle, WGS84 latitude and longitude, to the Krovak grid. */
        double in[2] = {50.0903 * radiansPerDegree, 14.4003 * radiansPerDegree};
        int32_t out[2] = {0, 0};
        RecountRequest request;
        memset(&request, 0, sizeof request);
        strcpy(request.contextName, "CZ");
        request.recountTyp = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_KROVAK);
        request.inX = &in[0];
        request.inY = &in[1];
        request.outX = &out[0];
        request.outY = &out[1];
        Expect(IsRelation("CZ", request.recountTyp) == 1, "context CZ holds FiLambda_Krovak");
        Expect(RecountCoord(&request) == 1, "RecountCoord converts in context CZ");
        Expect(out[0] > 1040000 && out[0] < 1045000 && out[1] > 741000 && out[1] < 747000,
               "Prague Castle lies near X = 1042500, Y = 744250");
    }
    printf("consumer: %s\n", g_failures == 0 ? "ok" : "FAILED");
    return g_failures == 0 ? 0 : 1;
}
