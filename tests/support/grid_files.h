// Test support for the Grid family: NTv2 files written from a description
// (the generated multi-subgrid file, its byte-swapped copy, the malformed
// files), the subgrids of a file read back as plain numbers (an independent
// reading of the headers, to place test points), and where the grids of
// Debian's proj-data are. Header-only: the unit tests, the PROJ test, the
// benchmarks and the fuzz harness's seeds use it.
#ifndef VOSTREL_TESTS_SUPPORT_GRID_FILES_H
#define VOSTREL_TESTS_SUPPORT_GRID_FILES_H

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// One subgrid to write: extent and increments in arcseconds as NTv2 gives
// them (longitudes positive west), and the shift at a node in arcseconds
// (latitude, longitude positive west) from the node's latitude and east
// longitude in degrees.
struct Ntv2SubgridSpec {
    const char* name;
    const char* parent;
    double sLat, nLat, eLong, wLong, latInc, lonInc;
    double level;  // added to both shifts, so that each subgrid's values differ
};

inline void Ntv2ShiftAt(const Ntv2SubgridSpec& s, double latDegrees, double lonDegrees, float* dLat, float* dLon)
{
    *dLat = (float)(0.5 + 0.2 * sin(latDegrees * 0.7) + 0.1 * s.level + 0.01 * lonDegrees);
    *dLon = (float)(-1.5 + 0.3 * cos(lonDegrees * 0.9) - 0.2 * s.level + 0.02 * latDegrees);
}

// The bytes of an NTv2 file of these subgrids, little- or big-endian, with
// its END record.
inline std::string WriteNtv2(const std::vector<Ntv2SubgridSpec>& subgrids, bool bigEndian,
                             const char* gsType = "SECONDS", const char* from = "TESTF", const char* to = "TESTT")
{
    std::string out;
    auto put = [&](const void* value, size_t size, bool swap) {
        const char* bytes = (const char*)value;
        for (size_t i = 0; i < size; ++i) out += bytes[swap && bigEndian ? size - 1 - i : i];
    };
    auto name = [&](const char* text) {
        char field[8];
        memset(field, ' ', 8);
        memcpy(field, text, strlen(text) < 8 ? strlen(text) : 8);
        out.append(field, 8);
    };
    auto integer = [&](const char* key, int32_t v) {
        name(key);
        put(&v, 4, true);
        out.append(4, '\0');
    };
    auto real = [&](const char* key, double v) {
        name(key);
        put(&v, 8, true);
    };
    auto text = [&](const char* key, const char* v) {
        name(key);
        name(v);
    };
    integer("NUM_OREC", 11);
    integer("NUM_SREC", 11);
    integer("NUM_FILE", (int32_t)subgrids.size());
    text("GS_TYPE", gsType);
    text("VERSION", "NTv2.0");
    text("SYSTEM_F", from);
    text("SYSTEM_T", to);
    real("MAJOR_F", 6378137);
    real("MINOR_F", 6356752.314);
    real("MAJOR_T", 6378137);
    real("MINOR_T", 6356752.314);
    for (const Ntv2SubgridSpec& s : subgrids) {
        const int columns = (int)lround((s.wLong - s.eLong) / s.lonInc) + 1;
        const int rows = (int)lround((s.nLat - s.sLat) / s.latInc) + 1;
        text("SUB_NAME", s.name);
        text("PARENT", s.parent);
        text("CREATED", "20270104");
        text("UPDATED", "20270104");
        real("S_LAT", s.sLat);
        real("N_LAT", s.nLat);
        real("E_LONG", s.eLong);
        real("W_LONG", s.wLong);
        real("LAT_INC", s.latInc);
        real("LONG_INC", s.lonInc);
        integer("GS_COUNT", columns * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {  // each row from the east
                const double lat = (s.sLat + y * s.latInc) / 3600, lon = -(s.eLong + x * s.lonInc) / 3600;
                float record[4] = {0, 0, 0.01f, 0.01f};
                Ntv2ShiftAt(s, lat, lon, &record[0], &record[1]);
                for (float v : record) put(&v, 4, true);
            }
    }
    name("END");
    out.append(8, '\0');
    return out;
}

// The generated multi-subgrid file: a parent over 49..51 N, 10..13 E at a
// quarter degree; a child over 49.5..50.5 N, 11..12 E at an eighth, and a
// grandchild in it over 49.75..50.25 N, 11.25..11.75 E at a sixteenth; a
// second child over 50.5..51 N, 12..13 E touching the parent's north and
// east edges; and a second top-level grid over 52..53 N, 14..15 E.
inline std::vector<Ntv2SubgridSpec> NestedGridSpec()
{
    return {
        {"PARENT", "NONE", 49 * 3600.0, 51 * 3600.0, -13 * 3600.0, -10 * 3600.0, 900, 900, 0},
        {"CHILD", "PARENT", 49.5 * 3600, 50.5 * 3600, -12 * 3600.0, -11 * 3600.0, 450, 450, 1},
        {"GRAND", "CHILD", 49.75 * 3600, 50.25 * 3600, -11.75 * 3600, -11.25 * 3600, 225, 225, 2},
        {"CORNER", "PARENT", 50.5 * 3600, 51 * 3600.0, -13 * 3600.0, -12 * 3600.0, 450, 450, 3},
        {"OTHER", "NONE", 52 * 3600.0, 53 * 3600.0, -15 * 3600.0, -14 * 3600.0, 1800, 1800, 4},
    };
}

// A subgrid read back from a file's bytes: extent and increments in
// radians, east positive, and its nodes across.
struct GridTestSubgrid {
    double south, north, west, east, resLat, resLon;
    int columns, rows;
    bool topLevel;  // its PARENT is NONE
};

inline std::vector<GridTestSubgrid> ReadGridTestSubgrids(const std::string& bytes)
{
    std::vector<GridTestSubgrid> out;
    if (bytes.size() < 176) return out;
    int32_t orec;
    memcpy(&orec, bytes.data() + 8, 4);
    const bool swap = orec != 11;
    auto word = [&](size_t at) {
        uint8_t b[4];
        memcpy(b, bytes.data() + at, 4);
        return swap ? (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]
                    : (uint32_t)b[3] << 24 | (uint32_t)b[2] << 16 | (uint32_t)b[1] << 8 | b[0];
    };
    auto real = [&](size_t at) {
        uint8_t b[8];
        memcpy(b, bytes.data() + at, 8);
        if (swap)
            for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
        double d;
        memcpy(&d, b, 8);
        return d;
    };
    const double toRadians = 3.14159265358979323846 / 180 / 3600;
    size_t at = 176;
    for (uint32_t i = 0, n = word(40); i < n && at + 176 <= bytes.size(); ++i) {
        GridTestSubgrid g;
        g.south = real(at + 72) * toRadians;
        g.north = real(at + 88) * toRadians;
        g.east = -real(at + 104) * toRadians;
        g.west = -real(at + 120) * toRadians;
        g.resLat = real(at + 136) * toRadians;
        g.resLon = real(at + 152) * toRadians;
        g.columns = (int)lround((g.east - g.west) / g.resLon) + 1;
        g.rows = (int)lround((g.north - g.south) / g.resLat) + 1;
        g.topLevel = bytes.compare(at + 24, 4, "NONE") == 0;
        out.push_back(g);
        at += 176 + (size_t)word(at + 168) * 16;
    }
    return out;
}

// Where the proj-data grids are (VOSTREL_PROJ_GRIDS, /usr/share/proj unless
// the build says otherwise), and where the tests write their files.
#ifndef VOSTREL_PROJ_GRIDS
#define VOSTREL_PROJ_GRIDS "/usr/share/proj"
#endif

inline bool WriteGridTestFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

// "generated:nested.gsb" and "generated:nested_be.gsb": the generated file
// in either byte order, written into the work directory on first use; any
// other name: the proj-data grid of that name.
inline std::string GridTestFilePath(const std::string& name)
{
    static const std::string kGenerated = "generated:";
    if (name.compare(0, kGenerated.size(), kGenerated) != 0) return std::string(VOSTREL_PROJ_GRIDS) + "/" + name;
    const std::string file = name.substr(kGenerated.size());
    const std::string path = std::string(VOSTREL_TEST_WORK_DIR) + "/" + file;
    WriteGridTestFile(path, WriteNtv2(NestedGridSpec(), file.find("_be") != std::string::npos));
    return path;
}

#endif  // VOSTREL_TESTS_SUPPORT_GRID_FILES_H
