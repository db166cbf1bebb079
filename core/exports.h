// The implementations behind the exported functions. Each export in
// core/exports.cpp calls its ...Core function here, defined with its own
// part (engine, queries, text, dialog), the computing ones under the
// floating-point guard. Internal callers (the text exports, the dialog) call
// the Core functions directly, so the guard is taken once per call from
// outside.
#ifndef VOSTREL_CORE_EXPORTS_H
#define VOSTREL_CORE_EXPORTS_H

#include "vostrel.h"

// With fastPath, the chain runs through the steps' fast kernels where they
// decide (RecountCoord itself); internal callers that make texts of the
// result leave it off and get the extended path's values. A caller whose
// guard was entered in SSE alone (FpGuard::kSseFirst) passes it, and its x87
// half is entered before any work that may reach the x87 unit; without one
// the caller's guard holds both units.
struct FpGuard;
int32_t RecountCoordCore(RecountRequest* request, bool fastPath = false, FpGuard* guard = nullptr);
int32_t RecountCoordArrayCore(const char* contextName, uint32_t recountTyp, int32_t count, const void* inX,
                              const void* inY, void* outX, void* outY, int32_t* status, FpGuard* guard = nullptr);
int32_t RecountCoordArrayRealCore(const char* contextName, uint32_t recountTyp, int32_t count, const double* inX,
                                  const double* inY, double* outX, double* outY, int32_t* status,
                                  FpGuard* guard = nullptr);
int32_t RecountCoordTxtCore(const char* contextName, uint32_t recountTyp, char* xText, char* yText, char* xOut,
                            char* yOut);
int32_t ScanFiLambdaCore(const char* text, double* radians);
int32_t DisplayCoordCore(uint32_t coordSystem, const void* x, const void* y, char* xOut, char* yOut, int32_t labelled);
int32_t DisplaySevrinkaCore(const char* contextName, uint32_t coordSystem, const int32_t* hostPair, char* xOut,
                            char* yOut, int32_t labelled);
int32_t CoordToSevrinkaCore(const char* contextName, uint32_t coordSystem, const char* xText, const char* yText,
                            int32_t* hostPair);
int32_t LoadCoordStringCore(uint32_t code, char* buffer, int32_t size);
int32_t LoadCoordModelCore(uint32_t code, char* buffer, int32_t size);
int32_t EnumCoordTypesCore(const char* contextName, EnumRelationsProc proc, uintptr_t userData);
int32_t IsRelationCore(const char* contextName, uint32_t code);
int32_t FillCoordComboCore(void* window, uint32_t itemId, const char* contextName, uint32_t code);
int32_t RecountCoordJavaCore(const char* contextName, const char* direction, char* xText, char* yText);
int32_t GoToCoordCore(void* owner, const char* contextName, int32_t* hostPair, uint32_t coordSystem, char* resultText);

#endif  // VOSTREL_CORE_EXPORTS_H
