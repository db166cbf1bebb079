// The Grid model family (models/grid.h): NTv2 grid files, their loading
// once per file, and the shift forward and inverse.
//
// The NTv2 layout, as its agencies publish it: records of 16 bytes, an
// 8-byte name and an 8-byte value (a 32-bit integer in its first four
// bytes, a double, or 8 characters). An overview header of 11 records
// (NUM_OREC = 11, NUM_SREC = 11, NUM_FILE = the number of subgrids,
// GS_TYPE, VERSION, SYSTEM_F, SYSTEM_T, MAJOR_F, MINOR_F, MAJOR_T, MINOR_T),
// then each subgrid: a header of 11 records (SUB_NAME, PARENT, CREATED,
// UPDATED, S_LAT, N_LAT, E_LONG, W_LONG, LAT_INC, LONG_INC in the unit of
// GS_TYPE with longitudes positive west, GS_COUNT) and GS_COUNT records of
// four floats (latitude shift, longitude shift positive west, and their two
// accuracies), rows from south to north, each row from east to west; the
// file may end with an END record. The byte order is the one in which
// NUM_OREC reads 11. A subgrid whose PARENT is NONE is a top-level one;
// any other names an earlier subgrid, which must contain it.
//
// The georeferencing follows the file as a reader in radians takes it
// (extent = value * (pi / 180) / 3600 for SECONDS; MINUTES and DEGREES are
// converted to seconds first), the number of nodes across a subgrid is
// (east - west) / increment rounded, plus one, and a shift node is the
// float nearest its value in radians, so that the nodes, the cells and the
// tolerances at the edges are those of PROJ's hgridshift, against which the
// tests check the family.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/blocks.h"
#include "core/extended.h"
#include "core/fastpath.h"
#include "core/names.h"
#include "core/state.h"
#include "models/grid.h"
#include "platform/platform.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDegree = kPi / 180;
const double kSecondToRadian = (kPi / 180.0) / 3600.0;
// The relative tolerance of the subgrids' edges: a point counts as inside a
// subgrid within (increments' sum) * kEdgeTolerance of it, and a point
// within 10 * kEdgeTolerance of a cell beyond the edge nodes takes their values.
const double kEdgeTolerance = 1e-5;
// The inverse's iterations and the step below which it has converged.
const int kMaxIterations = 10;
const double kConvergence = 1e-12;

const size_t kRecordSize = 16;
const size_t kHeaderSize = 11 * kRecordSize;
const size_t kPathSize = 768;
const uint32_t kMaxSubgrids = 4096;

// One subgrid as held: its extent and increments in radians (east
// positive), its nodes and its children.
struct GridLevel {
    double south, north, west, east;
    double resLon, resLat;
    double epsilon;               // (resLon + resLat) * kEdgeTolerance
    double invResLon, invResLat;  // 1 / resLon, 1 / resLat
    bool fullWorld;               // its columns go round the world
    int32_t columns, rows;
    const float*
        nodes;  // rows x columns x (latitude shift, longitude shift east positive), radians, from the south-west
    uint32_t firstChild, childCount;  // in GridFile::order
    char name[9];
};

}  // namespace

struct GridFile {
    uint32_t levelCount;
    uint32_t topCount;      // the top-level subgrids: order[0 .. topCount)
    const uint32_t* order;  // the top-level subgrids, then each subgrid's children, in file order
    const GridLevel* levels;
    char source[9], target[9];
    char path[kPathSize];
    size_t bytes;  // the block's size
};

namespace {

// --- Reading the file --------------------------------------------------------

struct Reader {
    const uint8_t* bytes;
    size_t size;
    bool swap;

    uint32_t Word(size_t at) const
    {
        uint32_t v;
        memcpy(&v, bytes + at, 4);
        return swap ? (v >> 24) | (v >> 8 & 0xff00) | (v << 8 & 0xff0000) | (v << 24) : v;
    }
    double Double(size_t at) const
    {
        uint64_t v;
        memcpy(&v, bytes + at, 8);
        if (swap) {
            uint64_t r = 0;
            for (int i = 0; i < 8; ++i) r = r << 8 | (v >> (8 * i) & 0xff);
            v = r;
        }
        double d;
        memcpy(&d, &v, 8);
        return d;
    }
    float Float(size_t at) const
    {
        const uint32_t v = Word(at);
        float f;
        memcpy(&f, &v, 4);
        return f;
    }
    // The 8 characters of a record's value, without trailing blanks and
    // NULs, anything but printable ASCII shown as '?'.
    void Text(size_t at, char out[9]) const
    {
        size_t n = 8;
        while (n > 0 && (bytes[at + n - 1] == ' ' || bytes[at + n - 1] == '\0')) --n;
        for (size_t i = 0; i < n; ++i)
            out[i] = bytes[at + i] >= 0x20 && bytes[at + i] < 0x7f ? (char)bytes[at + i] : '?';
        out[n] = '\0';
    }
};

char g_reason[256];

const char* Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* Refuse(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(g_reason, sizeof g_reason, format, arguments);
    va_end(arguments);
    return g_reason;
}

// What one subgrid header says, in radians, before it is laid out.
struct SubgridHeader {
    char name[9], parent[9];
    double south, north, west, east, resLat, resLon;
    int32_t columns, rows;
    uint32_t count;
    size_t data;           // offset of its shift records
    uint32_t parentIndex;  // kNoParent for a top-level subgrid
};
const uint32_t kNoParent = 0xffffffff;

// Reads and checks subgrid `index`'s header at `at`.
const char* ReadSubgridHeader(const Reader& r, size_t at, uint32_t index, double toSeconds, SubgridHeader* h)
{
    if (r.size - at < kHeaderSize) return Refuse("subgrid %u: the file ends inside its header", index + 1);
    if (memcmp(r.bytes + at, "SUB_NAME", 8) != 0)
        return Refuse("subgrid %u: no SUB_NAME record where its header begins (byte %zu)", index + 1, at);
    r.Text(at + 8, h->name);
    r.Text(at + 24, h->parent);
    const double s = r.Double(at + 72), n = r.Double(at + 88), e = r.Double(at + 104), w = r.Double(at + 120);
    const double latInc = r.Double(at + 136), lonInc = r.Double(at + 152);
    h->count = r.Word(at + 168);
    if (!(isfinite(s) && isfinite(n) && isfinite(e) && isfinite(w) && isfinite(latInc) && isfinite(lonInc)))
        return Refuse("subgrid \"%s\": an extent or an increment is not a number", h->name);
    if (!(latInc > 0 && lonInc > 0))
        return Refuse("subgrid \"%s\": its increments (%g, %g) are not both positive", h->name, latInc, lonInc);
    if (!(s < n && e < w))
        return Refuse("subgrid \"%s\": its extents are out of order (S_LAT %g, N_LAT %g, E_LONG %g, W_LONG %g)",
                      h->name, s, n, e, w);
    // The extent as a reader in radians takes it, longitudes east positive.
    h->south = s * toSeconds * kDegree / 3600.0;
    h->north = n * toSeconds * kDegree / 3600.0;
    h->east = -(e * toSeconds) * kDegree / 3600.0;
    h->west = -(w * toSeconds) * kDegree / 3600.0;
    h->resLat = latInc * toSeconds * kDegree / 3600.0;
    h->resLon = lonInc * toSeconds * kDegree / 3600.0;
    if (!(fabs(h->south) <= kPi / 2 + 1e-9 && fabs(h->north) <= kPi / 2 + 1e-9 && fabs(h->west) <= 2 * kPi &&
          fabs(h->east) <= 2 * kPi && h->east - h->west <= 2 * kPi + 1e-9))
        return Refuse("subgrid \"%s\": its extent lies beyond the latitudes +-90 or longitudes +-360 degrees", h->name);
    if (!(h->resLat > 1e-10 && h->resLon > 1e-10))
        return Refuse("subgrid \"%s\": its increments are below 1e-10 rad", h->name);
    const double columns = fabs((h->east - h->west) / h->resLon + 0.5) + 1;
    const double rows = fabs((h->north - h->south) / h->resLat + 0.5) + 1;
    if (!(columns < 1e7 && rows < 1e7)) return Refuse("subgrid \"%s\": more than ten million nodes across", h->name);
    h->columns = (int32_t)columns;
    h->rows = (int32_t)rows;
    if (h->columns < 2 || h->rows < 2)
        return Refuse("subgrid \"%s\": fewer than two nodes across (%d x %d)", h->name, h->columns, h->rows);
    if ((uint64_t)h->count != (uint64_t)h->columns * (uint64_t)h->rows)
        return Refuse("subgrid \"%s\": GS_COUNT %d disagrees with its extent and increments (%d x %d nodes)", h->name,
                      (int32_t)h->count, h->columns, h->rows);  // the format's GS_COUNT is a signed integer
    h->data = at + kHeaderSize;
    if ((uint64_t)(r.size - h->data) / kRecordSize < h->count)
        return Refuse("subgrid \"%s\": the file is truncated (%u shift records of 16 bytes, %zu bytes left)", h->name,
                      h->count, r.size - h->data);
    return nullptr;
}

bool Within(const SubgridHeader& child, const SubgridHeader& parent)
{
    const double tolerance = (parent.resLon + parent.resLat) * kEdgeTolerance;
    return child.south >= parent.south - tolerance && child.north <= parent.north + tolerance &&
           child.west >= parent.west - tolerance && child.east <= parent.east + tolerance;
}

}  // namespace

const char* ParseGridFile(const void* bytes, size_t size, GridFile** file)
{
    *file = nullptr;
    Reader r = {(const uint8_t*)bytes, size, false};
    if (size < kHeaderSize) return Refuse("the file (%zu bytes) is shorter than an NTv2 overview header", size);
    if (size > kMaxGridFileSize) return Refuse("the file is larger than %zu MiB", kMaxGridFileSize >> 20);
    if (memcmp(r.bytes, "NUM_OREC", 8) != 0) return Refuse("not an NTv2 file: it does not begin with NUM_OREC");
    if (r.Word(8) != 11) {
        r.swap = true;
        if (r.Word(8) != 11) return Refuse("not an NTv2 file: NUM_OREC is not 11 in either byte order");
    }
    if (r.Word(24) != 11) return Refuse("NUM_SREC is %u, not 11", r.Word(24));
    const uint32_t count = r.Word(40);
    const size_t room = (size - kHeaderSize) / (kHeaderSize + 4 * kRecordSize);
    if (count == 0 || count > room)
        return Refuse("NUM_FILE is %u, but the file has room for %zu subgrids", count, room);
    // The parents are looked up by name among the subgrids before each: a
    // bound on their number bounds that work (published grids hold at most
    // a few hundred).
    if (count > kMaxSubgrids) return Refuse("NUM_FILE is %u, more than the %u subgrids read", count, kMaxSubgrids);
    char type[9];
    r.Text(56, type);
    double toSeconds;
    if (CompareNoCase(type, "SECONDS") == 0)
        toSeconds = 1;
    else if (CompareNoCase(type, "MINUTES") == 0)
        toSeconds = 60;
    else if (CompareNoCase(type, "DEGREES") == 0)
        toSeconds = 3600;
    else
        return Refuse("GS_TYPE is \"%s\": only SECONDS, MINUTES and DEGREES are read", type);

    // The headers first, into a block of their own, then one block for the
    // laid-out file.
    SubgridHeader* headers = nullptr;
    if (!AllocBlock((void**)&headers, count * sizeof(SubgridHeader), kBlockMoveable))
        return Refuse("not enough memory for %u subgrid headers", count);
    const char* refusal = nullptr;
    size_t at = kHeaderSize;
    uint64_t nodes = 0;
    for (uint32_t i = 0; i < count && refusal == nullptr; ++i) {
        SubgridHeader& h = headers[i];
        refusal = ReadSubgridHeader(r, at, i, toSeconds, &h);
        if (refusal != nullptr) break;
        h.parentIndex = kNoParent;
        for (uint32_t k = 0; k < i; ++k)
            if (strcmp(headers[k].name, h.name) == 0) refusal = Refuse("two subgrids are named \"%s\"", h.name);
        if (refusal != nullptr) break;
        if (CompareNoCase(h.parent, "NONE") != 0) {
            for (uint32_t k = 0; k < i; ++k)
                if (strcmp(headers[k].name, h.parent) == 0) h.parentIndex = k;
            if (h.parentIndex == kNoParent)
                refusal = Refuse("subgrid \"%s\": its parent \"%s\" is no subgrid before it", h.name, h.parent);
            else if (!Within(h, headers[h.parentIndex]))
                refusal = Refuse("subgrid \"%s\" reaches outside its parent \"%s\"", h.name, h.parent);
        }
        nodes += h.count;
        at = h.data + (size_t)h.count * kRecordSize;
    }
    if (refusal == nullptr && size - at > kRecordSize)
        refusal = Refuse("%zu bytes follow the last subgrid, more than an END record", size - at);

    // One block: the file's record, the levels, the order, the nodes.
    const size_t levelsAt = (sizeof(GridFile) + 15) & ~(size_t)15;
    const size_t orderAt = levelsAt + count * sizeof(GridLevel);
    const size_t nodesAt = (orderAt + count * sizeof(uint32_t) + 15) & ~(size_t)15;
    const size_t total = nodesAt + (size_t)nodes * 2 * sizeof(float);
    char* block = nullptr;
    if (refusal == nullptr && !AllocBlock((void**)&block, total, kBlockMoveable))
        refusal = Refuse("not enough memory for its %zu bytes of nodes", (size_t)nodes * 2 * sizeof(float));
    if (refusal == nullptr) {
        GridFile* f = (GridFile*)block;
        memset(f, 0, sizeof *f);
        GridLevel* levels = (GridLevel*)(block + levelsAt);
        uint32_t* order = (uint32_t*)(block + orderAt);
        float* node = (float*)(block + nodesAt);
        f->levelCount = count;
        f->levels = levels;
        f->order = order;
        f->bytes = total;
        r.Text(88, f->source);
        r.Text(104, f->target);
        // The order: the top-level subgrids, then each subgrid's children
        // (counted, then placed), each group in file order.
        uint32_t placed = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (headers[i].parentIndex == kNoParent) order[placed++] = i;
        f->topCount = placed;
        for (uint32_t i = 0; i < count; ++i) {
            levels[i].firstChild = placed;
            levels[i].childCount = 0;
            for (uint32_t k = i + 1; k < count; ++k)
                if (headers[k].parentIndex == i) order[placed + levels[i].childCount++] = k;
            placed += levels[i].childCount;
        }
        for (uint32_t i = 0; i < count && refusal == nullptr; ++i) {
            const SubgridHeader& h = headers[i];
            GridLevel& level = levels[i];
            level.south = h.south;
            level.north = h.north;
            level.west = h.west;
            level.east = h.east;
            level.resLon = h.resLon;
            level.resLat = h.resLat;
            level.epsilon = (h.resLon + h.resLat) * kEdgeTolerance;
            level.invResLon = 1 / h.resLon;
            level.invResLat = 1 / h.resLat;
            level.fullWorld = h.east - h.west + h.resLon >= 2 * kPi - 1e-10;
            level.columns = h.columns;
            level.rows = h.rows;
            level.nodes = node;
            memcpy(level.name, h.name, sizeof level.name);
            // Rows from the south; within a row the file runs from the east.
            for (int32_t y = 0; y < h.rows && refusal == nullptr; ++y)
                for (int32_t x = 0; x < h.columns; ++x) {
                    const size_t record = h.data + ((size_t)y * h.columns + (h.columns - 1 - x)) * kRecordSize;
                    const float lat = r.Float(record), lon = r.Float(record + 4);
                    if (!(isfinite(lat) && isfinite(lon))) {
                        refusal = Refuse("subgrid \"%s\": the shift at node %d of row %d is not a number", h.name,
                                         h.columns - x, y + 1);
                        break;
                    }
                    float* out = node + ((size_t)y * h.columns + x) * 2;
                    out[0] = (float)(lat * toSeconds * kSecondToRadian);
                    out[1] = -(float)(lon * toSeconds * kSecondToRadian);
                }
            node += (size_t)h.count * 2;
        }
        if (refusal != nullptr)
            FreeBlock((void**)&block);
        else
            *file = f;
    }
    FreeBlock((void**)&headers);
    return refusal;
}

void FreeGridFile(GridFile* file)
{
    void* block = file;
    FreeBlock(&block);
}

// --- The shift ---------------------------------------------------------------

namespace {

// Whether a subgrid holds the point, within its epsilon; a longitude a turn
// away from the subgrid is taken a turn nearer.
inline bool Contains(const GridLevel& level, double lambda, double phi)
{
    const double eps = level.epsilon;
    if (!(phi + eps >= level.south && phi - eps <= level.north)) return false;
    if (level.fullWorld) return true;
    if (lambda + eps < level.west)
        lambda += 2 * kPi;
    else if (lambda - eps > level.east)
        lambda -= 2 * kPi;
    return lambda + eps >= level.west && lambda - eps <= level.east;
}

// The innermost subgrid that holds the point, or null.
inline const GridLevel* FindLevel(const GridFile& file, double lambda, double phi)
{
    uint32_t first = 0, count = file.topCount;
    const GridLevel* found = nullptr;
    for (;;) {
        const GridLevel* inner = nullptr;
        for (uint32_t i = first; i < first + count; ++i) {
            const GridLevel& candidate = file.levels[file.order[i]];
            if (Contains(candidate, lambda, phi)) {
                inner = &candidate;
                break;
            }
        }
        if (inner == nullptr) return found;
        found = inner;
        first = inner->firstChild;
        count = inner->childCount;
    }
}

// The node index and fraction along one axis of a subgrid, for a
// coordinate already measured from its first node in increments; false
// beyond the nodes (a point within 10 * kEdgeTolerance of a cell outside
// the edge takes the edge node's values).
inline bool CellOf(double t, int32_t nodes, int32_t* index, double* fraction)
{
    const double whole = floor(t);
    if (!(whole >= -1 && whole < nodes)) return false;  // also NaN
    int32_t i;
    if (!WholeDoubleToInt32(whole, &i)) return false;
    double f = t - whole;
    if (i < 0) {
        if (!(f > 1 - 10 * kEdgeTolerance)) return false;
        i = 0;
        f = 0;
    } else if (i + 1 >= nodes) {
        if (!(f < 10 * kEdgeTolerance)) return false;
        i = nodes - 2;
        f = 1;
    }
    *index = i;
    *fraction = f;
    return true;
}

// The bilinear shift at (lambda, phi) measured from the subgrid's south-west
// node; false beyond its nodes.
inline bool Interpolate(const GridLevel& level, double lambda, double phi, double* dLambda, double* dPhi)
{
    int32_t x, y;
    double fx, fy;
    if (!CellOf(lambda * level.invResLon, level.columns, &x, &fx) ||
        !CellOf(phi * level.invResLat, level.rows, &y, &fy))
        return false;
    const float* n00 = level.nodes + ((size_t)y * level.columns + x) * 2;
    const float* n10 = n00 + 2;
    const float* n01 = n00 + (size_t)level.columns * 2;
    const float* n11 = n01 + 2;
    const double m10 = fx * (1 - fy), m11 = fx * fy, m01 = (1 - fx) * fy, m00 = (1 - fx) * (1 - fy);
    *dLambda = m00 * n00[1] + m10 * n10[1] + m01 * n01[1] + m11 * n11[1];
    *dPhi = m00 * n00[0] + m10 * n10[0] + m01 * n01[0] + m11 * n11[0];
    return true;
}

// The longitude measured from a subgrid's west edge, a turn nearer where it
// lies a turn away.
inline double FromWest(const GridLevel& level, double lambda, double eps)
{
    double t = lambda - level.west;
    if (t + eps < 0)
        t += 2 * kPi;
    else if (t - eps > level.east - level.west)
        t -= 2 * kPi;
    return t;
}

// A longitude in -pi..pi.
inline double WrapLongitude(double lambda)
{
    if (fabs(lambda) <= kPi) return lambda;
    lambda += kPi;
    lambda -= 2 * kPi * floor(lambda / (2 * kPi));
    return lambda - kPi;
}

inline bool Deliver(double phi, double lambda, double* phiOut, double* lambdaOut)
{
    lambda = WrapLongitude(lambda);
    if (!(fabs(phi) <= kPi / 2 && fabs(lambda) <= kPi)) return false;
    *phiOut = phi;
    *lambdaOut = lambda;
    return true;
}

}  // namespace

bool GridForward(const GridFile& file, double phi, double lambda, double* phiOut, double* lambdaOut)
{
    const GridLevel* level = FindLevel(file, lambda, phi);
    if (level == nullptr) return false;
    double dLambda, dPhi;
    if (!Interpolate(*level, FromWest(*level, lambda, level->epsilon), phi - level->south, &dLambda, &dPhi))
        return false;
    return Deliver(phi + dPhi, lambda + dLambda, phiOut, lambdaOut);
}

// The iteration measures every point from the subgrid's south-west node: t
// is the estimate, tb the input. When an estimate leaves the subgrid, the
// subgrid that holds it takes over (that iteration counts); when none does,
// the inverse fails. The epsilon of the first subgrid serves throughout.
bool GridInverse(const GridFile& file, double phi, double lambda, double* phiOut, double* lambdaOut)
{
    const GridLevel* level = FindLevel(file, lambda, phi);
    if (level == nullptr) return false;
    const double eps = level->epsilon;
    double tbLambda = FromWest(*level, lambda, eps), tbPhi = phi - level->south;
    double dLambda, dPhi;
    if (!Interpolate(*level, tbLambda, tbPhi, &dLambda, &dPhi)) return false;
    double tLambda = tbLambda - dLambda, tPhi = tbPhi - dPhi;
    int left = kMaxIterations;
    double difLambda, difPhi;
    do {
        if (!Interpolate(*level, tLambda, tPhi, &dLambda, &dPhi)) {
            const double atLambda = tLambda + level->west, atPhi = tPhi + level->south;
            const GridLevel* next = FindLevel(file, atLambda, atPhi);
            if (next == nullptr || next == level) return false;
            level = next;
            tLambda = atLambda - level->west;
            tPhi = atPhi - level->south;
            tbLambda = FromWest(*level, lambda, eps);
            tbPhi = phi - level->south;
            difLambda = difPhi = 1e300;
            continue;
        }
        difLambda = tLambda + dLambda - tbLambda;
        difPhi = tPhi + dPhi - tbPhi;
        tLambda -= difLambda;
        tPhi -= difPhi;
    } while (--left != 0 && difLambda * difLambda + difPhi * difPhi > kConvergence * kConvergence);
    if (left == 0) return false;
    return Deliver(tPhi + level->south, tLambda + level->west, phiOut, lambdaOut);
}

void SummarizeGridFile(const GridFile& file, GridSummary* summary)
{
    memcpy(summary->source, file.source, sizeof summary->source);
    memcpy(summary->target, file.target, sizeof summary->target);
    summary->subgrids = file.levelCount;
    summary->south = summary->west = INFINITY;
    summary->north = summary->east = -INFINITY;
    for (uint32_t i = 0; i < file.topCount; ++i) {
        const GridLevel& level = file.levels[file.order[i]];
        summary->south = fmin(summary->south, level.south / kDegree);
        summary->north = fmax(summary->north, level.north / kDegree);
        summary->west = fmin(summary->west, level.west / kDegree);
        summary->east = fmax(summary->east, level.east / kDegree);
    }
}

const char* GridModelPath(const GridModel& model) { return model.file != nullptr ? model.file->path : ""; }

// --- The family --------------------------------------------------------------

namespace {

// The files of this attach: each path read once, with what became of it (a
// file, or the reason it was refused, given again to every model naming it).
const uint32_t kMaxGridFiles = 64;
struct LoadedGrid {
    char path[kPathSize];
    GridFile* file;
    char refusal[256];
};
LoadedGrid g_grids[kMaxGridFiles];
uint32_t g_gridCount;
size_t g_resident;

const char kSettingsPath[] = "SOFTWARE\\Trelvik\\Vostrel";

bool IsAbsolutePath(const char* path, size_t length)
{
    if (length >= 1 && (path[0] == '/' || path[0] == '\\')) return true;
    return length >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The grid directory, ending in a separator, or "" (the current directory).
void GridDirectory(char* out, size_t size)
{
    out[0] = '\0';
    PlatformKey key;
    if (PlatformOpenKey(kSettingsPath, &key) == kStoreOk) {
        char data[kPathSize / 2];
        uint32_t length = sizeof data - 1;
        if (PlatformQueryValue(key, "GridDirectory", (uint8_t*)data, &length) == kStoreOk && length < sizeof data) {
            data[length] = '\0';
            const size_t n = strlen(data);
            if (n > 0 && n + 2 <= size) {
                memcpy(out, data, n + 1);
                if (data[n - 1] != '/' && data[n - 1] != '\\') memcpy(out + n, "/", 2);
            }
        }
        PlatformCloseKey(key);
        if (out[0] != '\0') return;
    }
    if (PlatformDefaultDataDirectory(g_module.moduleHandle, out, (uint32_t)size) == 0) out[0] = '\0';
}

// Reads and parses a file; null, or the reason.
const char* LoadGridFile(const char* path, GridFile** file)
{
    size_t size = 0;
    int32_t status = PlatformReadFile(path, nullptr, 0, &size);
    if (status == kStoreOk || status == kStoreMoreData) {
        if (size > kMaxGridFileSize) return Refuse("the file is larger than %zu MiB", kMaxGridFileSize >> 20);
        if (g_resident + size / 2 > kMaxGridResident)
            return Refuse("the grids loaded would hold more than %zu MiB", kMaxGridResident >> 20);
        void* bytes = nullptr;
        if (!AllocBlock(&bytes, size, kBlockMoveable)) return Refuse("not enough memory to read it");
        size_t read = 0;
        status = PlatformReadFile(path, bytes, size, &read);
        const char* refusal = nullptr;
        if (status == kStoreMoreData)
            refusal = Refuse("the file grew while it was read");
        else if (status == kStoreOk)
            refusal = ParseGridFile(bytes, read, file);
        FreeBlock(&bytes);
        if (status == kStoreOk || refusal != nullptr) return refusal;
    }
    switch (status) {
    case kStoreNotFound: return Refuse("there is no such file");
    case kFileAccessDenied: return Refuse("it cannot be opened (no permission, or not a regular file)");
    default: return Refuse("it cannot be read");
    }
}

}  // namespace

// The path resolved, then its file from this attach's table, loaded on
// first use.
const char* SetUpGridModel(void* record, const ModelItems& items)
{
    GridModel* m = (GridModel*)record;
    static const char kInverse[] = "Inverse";
    if (IsForwardWord(items.word, items.wordLength))
        m->forward = 1;
    else if (items.wordLength == sizeof kInverse - 1 && CompareNoCaseN(items.word, kInverse, items.wordLength) == 0)
        m->forward = 0;
    else
        return Refuse("its direction \"%.*s\" is neither Forward nor Inverse", (int)items.wordLength, items.word);
    char path[kPathSize];
    if (IsAbsolutePath(items.path, items.pathLength))
        path[0] = '\0';
    else
        GridDirectory(path, sizeof path);
    const size_t directory = strlen(path);
    if (directory + items.pathLength + 1 > sizeof path) return Refuse("its path is too long");
    memcpy(path + directory, items.path, items.pathLength);
    path[directory + items.pathLength] = '\0';

    LoadedGrid* grid = nullptr;
    for (uint32_t i = 0; i < g_gridCount && grid == nullptr; ++i)
        if (strcmp(g_grids[i].path, path) == 0) grid = &g_grids[i];
    if (grid == nullptr) {
        if (g_gridCount == kMaxGridFiles) return Refuse("more than %u grid files are named", kMaxGridFiles);
        grid = &g_grids[g_gridCount++];
        memcpy(grid->path, path, sizeof path);
        grid->file = nullptr;
        grid->refusal[0] = '\0';
        if (const char* refusal = LoadGridFile(path, &grid->file)) {
            snprintf(grid->refusal, sizeof grid->refusal, "grid file %s: %s", path, refusal);
        } else {
            memcpy(grid->file->path, path, sizeof path);
            g_resident += grid->file->bytes;
        }
    }
    if (grid->file == nullptr) return grid->refusal;
    m->file = grid->file;
    return nullptr;
}

void ReleaseGridFiles(void)
{
    for (uint32_t i = 0; i < g_gridCount; ++i)
        if (g_grids[i].file != nullptr) FreeGridFile(g_grids[i].file);
    g_gridCount = 0;
    g_resident = 0;
}

uint16_t GridKinds(const void* record, int side) { return record == nullptr ? kKindNone : kKindRealPair; }

int RunGridStep(const void* record, WorkRegisters& reg)
{
    const GridModel* m = (const GridModel*)record;
    return (m->forward ? GridForward(*m->file, reg.realX, reg.realY, &reg.realX, &reg.realY)
                       : GridInverse(*m->file, reg.realX, reg.realY, &reg.realX, &reg.realY))
               ? 1
               : 0;
}

// The step is double throughout: its fast kernel is the step itself.
static bool FastGridStep(const void* record, WorkRegisters& reg) { return RunGridStep(record, reg) != 0; }

// The lanes of a batch: Forward one lane after the other (eight
// independent points in one loop, whose chains the processor overlaps, and
// no engine call per point); Inverse with its iterations in step across the
// lanes, so that the eight points' dependent chains (each iteration waits
// for the last) overlap too. Each lane gets the bits GridInverse gives it:
// the same operations in the same order; a lane whose iterate leaves its
// subgrid (a subgrid change, or the edge) is left to GridInverse itself.
static void LanesGridStep(const void* record, LaneRegisters& lanes)
{
    const GridModel* m = (const GridModel*)record;
    const GridFile& file = *m->file;
    if (m->forward) {
        for (int j = 0; j < kFastLanes; ++j) {
            if ((lanes.decided >> j & 1) == 0) continue;
            double phi, lambda;
            if (GridForward(file, lanes.realX[j], lanes.realY[j], &phi, &lambda)) {
                lanes.realX[j] = phi;
                lanes.realY[j] = lambda;
            } else {
                lanes.decided &= ~(1u << j);
            }
        }
        return;
    }
    const GridLevel* level[kFastLanes];
    double tbLambda[kFastLanes], tbPhi[kFastLanes], tLambda[kFastLanes], tPhi[kFastLanes];
    uint32_t active = 0, alone = 0;
    for (int j = 0; j < kFastLanes; ++j) {
        if ((lanes.decided >> j & 1) == 0) continue;
        const double phi = lanes.realX[j], lambda = lanes.realY[j];
        level[j] = FindLevel(file, lambda, phi);
        double dLambda, dPhi;
        if (level[j] == nullptr) {
            lanes.decided &= ~(1u << j);
            continue;
        }
        tbLambda[j] = FromWest(*level[j], lambda, level[j]->epsilon);
        tbPhi[j] = phi - level[j]->south;
        if (!Interpolate(*level[j], tbLambda[j], tbPhi[j], &dLambda, &dPhi)) {
            lanes.decided &= ~(1u << j);
            continue;
        }
        tLambda[j] = tbLambda[j] - dLambda;
        tPhi[j] = tbPhi[j] - dPhi;
        active |= 1u << j;
    }
    for (int left = kMaxIterations; active != 0 && left-- > 0;) {
        for (int j = 0; j < kFastLanes; ++j) {
            if ((active >> j & 1) == 0) continue;
            double dLambda, dPhi;
            if (!Interpolate(*level[j], tLambda[j], tPhi[j], &dLambda, &dPhi)) {
                alone |= 1u << j;
                active &= ~(1u << j);
                continue;
            }
            const double difLambda = tLambda[j] + dLambda - tbLambda[j], difPhi = tPhi[j] + dPhi - tbPhi[j];
            tLambda[j] -= difLambda;
            tPhi[j] -= difPhi;
            if (left != 0 && difLambda * difLambda + difPhi * difPhi > kConvergence * kConvergence) continue;
            active &= ~(1u << j);
            if (left == 0 ||
                !Deliver(tPhi[j] + level[j]->south, tLambda[j] + level[j]->west, &lanes.realX[j], &lanes.realY[j]))
                lanes.decided &= ~(1u << j);
        }
    }
    for (int j = 0; j < kFastLanes; ++j) {
        if ((alone >> j & 1) == 0) continue;
        double phi, lambda;
        if (GridInverse(file, lanes.realX[j], lanes.realY[j], &phi, &lambda)) {
            lanes.realX[j] = phi;
            lanes.realY[j] = lambda;
        } else {
            lanes.decided &= ~(1u << j);
        }
    }
}

// The real forms are the whole ones: a grid shift reads and writes no grid pair.
const KernelForms kGridKernels = {kKindRealPair, kKindRealPair, FastGridStep, LanesGridStep,
                                  FastGridStep,  LanesGridStep, nullptr};
