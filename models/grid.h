// The Grid model family: a datum shift of latitude and longitude read from
// an NTv2 grid file (models/grid.cpp).
//
// A model value is "<file>,Forward" or "<file>,Inverse". The file is an
// absolute path (beginning with / or \, or with a drive letter and a
// colon), or one relative to the grid directory: the string value
// GridDirectory under HKEY_LOCAL_MACHINE\SOFTWARE\Trelvik\Vostrel where it
// is set and not empty, else the platform's default data directory (that of
// the configuration file on POSIX, of the library's own file on Win32).
// Each file is read through the platform once per attach, however many
// models name it, and released at detach (ReleaseGridFiles).
//
// The step reads and writes realX = latitude, realY = longitude in radians,
// north and east positive. Forward adds the file's shift at the point: the
// shift of the innermost subgrid that contains it (a child before its
// parent, the first in file order among siblings), interpolated bilinearly
// between the four nodes around the point; a point within 1e-5 of the two
// increments' sum outside a subgrid still counts as inside, and within 1e-4
// of a cell outside the nodes it takes the edge's values. Inverse finds the
// point whose forward shift lands on the input by fixed-point iteration from
// input - shift(input): at most 10 iterations, stopping once the step falls
// below 1e-12 rad; when an iterate leaves its subgrid it moves to the
// subgrid that holds it. Both fail (return 0, registers untouched) outside
// every subgrid; Inverse also where it does not converge or an iterate
// leaves every subgrid. The results' longitude is brought into -pi..pi and
// a latitude beyond +-pi/2 fails. Arithmetic is double throughout: the
// shifts are single-precision data, converted from arcseconds to radians
// and held as float, so that the nodes are those a reader of the file in
// radians gets.
#ifndef VOSTREL_MODELS_GRID_H
#define VOSTREL_MODELS_GRID_H

#include <stddef.h>
#include <stdint.h>

#include "core/dispatch.h"
#include "core/types.h"
#include "models/families.h"

// One grid file as loaded (models/grid.cpp): its subgrids and their nodes.
struct GridFile;

struct GridModel {
    char name[kModelNameSize];
    const GridFile* file;  // shared by every model of the same file; owned by the family
    int32_t forward;       // 1: add the shift; 0: the inverse
};

// The largest grid file read, and the most that all grid files loaded at
// one time may hold in memory (about half their files' size: the shifts
// without the accuracies, as float).
const size_t kMaxGridFileSize = (size_t)256 << 20;
const size_t kMaxGridResident = (size_t)512 << 20;

// Parses an NTv2 file's bytes (at most kMaxGridFileSize, at most 4096
// subgrids) into a GridFile. Returns null with *file set,
// or the reason the file is refused (a text held until the next call) with
// *file null. Reads nothing beyond `size` bytes and allocates at most about
// half of `size`.
const char* ParseGridFile(const void* bytes, size_t size, GridFile** file);
void FreeGridFile(GridFile* file);

// The shift on plain values: false where the step fails, the outputs then
// untouched.
bool GridForward(const GridFile& file, double phi, double lambda, double* phiOut, double* lambdaOut);
bool GridInverse(const GridFile& file, double phi, double lambda, double* phiOut, double* lambdaOut);

// What a loaded grid is, for `vostrel check`: the names of its source and
// target datums (SYSTEM_F, SYSTEM_T), its number of subgrids and the extent
// of its top-level subgrids in degrees, east positive.
struct GridSummary {
    char source[9];
    char target[9];
    uint32_t subgrids;
    double south, north, west, east;
};
void SummarizeGridFile(const GridFile& file, GridSummary* summary);
// The path a loaded model's file was read from, as resolved.
const char* GridModelPath(const GridModel& model);

// The family's fast kernel (the step's own computation in double, which the
// real forms share: a grid shift reads and writes no grid pair) and the
// release of its files at detach (models/grid.cpp).
extern const KernelForms kGridKernels;
void ReleaseGridFiles(void);

#endif  // VOSTREL_MODELS_GRID_H
