// The step cases of tests/cases/*.cases and the one runner that runs them.
//
// A case file is a list of lines; "#" starts a comment line, blank lines are
// skipped. Header lines hold until they are given again:
//
//   models FILE          the fixture (tests/fixtures) whose model records the
//                        steps use; "models none" for none (the default)
//   step NAME            the built-in step of that name ("FiLambda_Krovak")
//   step FAMILY MODEL    the model step of a family ("Cone LamF")
//   tolerance T [TY]     real outputs within T (TY for the Y value), in the
//                        outputs' own unit; 0, the default, asks for equality.
//                        A step line sets it back to 0.
//
// A case starts with its id and runs to the next case or header line:
//
//   case ID [TEXT]       the id and what the case shows
//   source TEXT          where its expected values come from (required)
//   accept X Y           the input pair, or "TEXT" for a text input; a real
//                        may end in "deg" (times π/180 in double); integers
//                        may be given as ranges FROM..TO/STEP (round trips)
//   expect X Y           the step succeeds with this output; per value "*"
//                        (written, any value), "nan", "finite", or a number
//   expect "TEXT"        the step succeeds with this text
//   expect ok            the step succeeds, whatever it writes
//   expect fail [X Y]    the step fails; its output registers hold X Y (or
//                        "TEXT"), or without them stay as they were; a
//                        conversion leaves the caller's outputs unwritten
//   roundtrip STEP...    every input pair (of the ranges) through the step
//                        and then STEP (a built-in name or FAMILY MODEL)
//                        comes back: integers exactly, reals within the
//                        tolerance. At most five pairs are reported a case.
//   keep LAT0 LAT1 LON0 LON1 N   with roundtrip: only inputs whose
//                        intermediate point lies within these bounds are
//                        checked, and at least N of them must be
//
// Every case runs twice: on the step directly, over working registers preset
// to markers (so that a step that writes what it should not shows), and
// through RecountCoord over a one-step relation added to the fixture store
// (a round trip over two). Integer outputs and texts are compared exactly;
// registers that are not the step's output must keep their values. A
// failure names the file, the line, the case id and the way it ran, and
// shows the input, the expected and the actual values.
#ifndef VOSTREL_TESTS_STEP_CASES_H
#define VOSTREL_TESTS_STEP_CASES_H

#include <stdint.h>

#include <string>

#include "core/engine.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"

// The markers a run presets in the registers and outputs it expects the step
// (or the conversion) to leave alone.
const int32_t kUntouchedInt = -777;
const double kUntouchedReal = -777.0;
const char kUntouchedText[] = "untouched";

// The path of a file in tests/cases.
std::string CasePath(const std::string& name);

// Runs every case of a case file, both ways, reporting each failing case as
// a test failure.
void RunCaseFile(const std::string& name);

// Runs one step on `reg`: the built-in step or the model step that the
// step code names (the record taken from the loaded tables). Returns the
// step's result; a code that names no step fails. Every direct step call of
// the runner and of the tests built on it goes through this one function.
int RunStepOnRegisters(uint32_t step, WorkRegisters& reg);

// The step code of the built-in step named `name`, or kNoCode.
uint32_t BuiltinStepCode(const char* name);

// Runs a step from the geographic pair (radians) to an integer pair, or the
// other way, over registers preset to the markers. Returns the step's result
// with the outputs as the registers hold them afterwards.
int RunGeoToGrid(uint32_t step, double phi, double lambda, int32_t* x, int32_t* y);
int RunGridToGeo(uint32_t step, int32_t x, int32_t y, double* phi, double* lambda);

// Every point of a lattice in degrees (both ends included), through `forward`
// (geographic to grid) and back through `inverse`, comes back within
// limitMetres north and east, arcs measured on a sphere of radius
// earthRadius. At most five points are reported.
struct GeoRange {
    const char* id;
    double lat0, lat1, latStep;
    double lon0, lon1, lonStep;
};
void ExpectGeographicPointsComeBack(uint32_t forward, uint32_t inverse, const GeoRange& range, double earthRadius,
                                    double limitMetres);

// Every pair of a grid range comes back unchanged through the round-trip
// relation `code` (grid to grid) in `context`, and each call succeeds.
struct GridRange {
    const char* id;
    int32_t x0, x1, xStep;
    int32_t y0, y1, yStep;
};
void ExpectRoundTripRelation(const char* context, uint32_t code, const GridRange& range);

#endif  // VOSTREL_TESTS_STEP_CASES_H
