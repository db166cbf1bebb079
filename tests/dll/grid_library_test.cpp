// The Grid family through the loaded library, with its grid file named by
// a relative path and no GridDirectory: the library finds it beside its
// configuration file on POSIX and beside vostrel.dll on Win32 (each build
// writes the file only in its own place), reads it through its platform
// back end, and converts through RecountCoord and RecountCoordArray.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "dll/library_loader.h"
#include "support/grid_files.h"

namespace {

typedef int32_t(VOSTREL_CALL* RecountCoordFn)(RecountRequest*);
typedef int32_t(VOSTREL_CALL* RecountCoordArrayFn)(const char*, uint32_t, int32_t, const void*, const void*, void*,
                                                   void*, int32_t*);

const double kDegree = 3.14159265358979323846 / 180;
const char kGridName[] = "vostrel-library-test.gsb";

// Where this build's library looks for a relative grid path.
std::string DefaultGridDirectory()
{
#if defined(_WIN32)
    void* library = LoadVostrel();
    char path[MAX_PATH + 1] = "";
    if (library != nullptr) {
        GetModuleFileNameA((HMODULE)library, path, sizeof path);
        UnloadVostrel(library);
    }
    std::string directory = path;
    return directory.substr(0, directory.find_last_of("\\/") + 1);
#else
    return std::string(VOSTREL_TEST_WORK_DIR) + "/";
#endif
}

TEST(GridLibrary, FindsARelativeGridInTheDefaultDirectory)
{
    const std::string config = std::string(VOSTREL_TEST_WORK_DIR) + "/grid_library.reg";
    ASSERT_TRUE(
        WriteGridTestFile(config,
                          std::string("REGEDIT4\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Grid]\n"
                                      "\"G\"=\"") +
                              kGridName +
                              ",Forward\"\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\GRIDLIB\\FiLambda_FiLambda]\n"
                              "\"1\"=\"Grid,G\"\n"));
    UseOnlyConfiguration(config);
    const std::string grid = DefaultGridDirectory() + kGridName;
    ASSERT_TRUE(WriteGridTestFile(grid, WriteNtv2(NestedGridSpec(), false))) << grid;

    void* library = LoadVostrel();
    ASSERT_NE(library, nullptr);
    auto recount = (RecountCoordFn)FindExport(library, "RecountCoord");
    auto recountArray = (RecountCoordArrayFn)FindExport(library, "RecountCoordArray");
    ASSERT_NE(recount, nullptr);
    ASSERT_NE(recountArray, nullptr);
    // A node of the grandchild (50 N, 11.5 E): its own shift.
    float dLat, dLon;
    Ntv2ShiftAt(NestedGridSpec()[2], 50.0, 11.5, &dLat, &dLon);
    double in[2] = {50.0 * kDegree, 11.5 * kDegree}, out[2] = {0, 0};
    RecountRequest request = {"GRIDLIB", 2u << 22 | 2u, &in[0], &in[1], &out[0], &out[1]};
    EXPECT_EQ(recount(&request), 1);
    EXPECT_EQ(out[0], in[0] + (float)(dLat * ((3.14159265358979323846 / 180.0) / 3600.0)));
    EXPECT_EQ(out[1], in[1] - (float)(dLon * ((3.14159265358979323846 / 180.0) / 3600.0)));
    double lat[3] = {in[0], 51.5 * kDegree, 52.5 * kDegree}, lon[3] = {in[1], 12 * kDegree, 14.5 * kDegree};
    double latOut[3], lonOut[3];
    int32_t status[3];
    EXPECT_EQ(recountArray("GRIDLIB", 2u << 22 | 2u, 3, lat, lon, latOut, lonOut, status), 2);
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(status[1], 0);  // between the grids
    EXPECT_EQ(status[2], 1);
    EXPECT_EQ(latOut[0], out[0]);
    UnloadVostrel(library);
    remove(grid.c_str());
    UseOnlyConfiguration(std::string(VOSTREL_FIXTURES) + "/library.reg");
}

}  // namespace
