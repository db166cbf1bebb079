// The exported functions: extern "C", __stdcall on Win32 (undecorated names
// and ordinals come from resources/vostrel.def), default visibility on POSIX
// (and only these names, by the version script generated from the same
// list). Each export that computes (the conversions, the text formats and
// the dialog) holds the floating-point guard for the whole call; the six
// that only look up strings or relations (LoadCoordString, LoadCoordModel,
// EnumCoordTypes, IsRelation, GetRecountTyp, FillCoordCombo) do no
// floating-point arithmetic and run without it.
#include "core/exports.h"
#include "core/fpguard.h"
#include "core/names.h"

extern "C" {

VOSTREL_API int32_t VOSTREL_CALL RecountCoord(RecountRequest* request)
{
    // The guard is a named local, so it lives until the closing brace: the core's result is
    // computed first, and only then does the destructor run. An unnamed temporary would end at its
    // own semicolon and leave the core call uncovered.
    FpGuard guard(FpGuard::kSseFirst);
    // The core gets the guard's address so that it can work with the guard while converting. The
    // guard lives on this call's stack, so the pointer must not be kept after the core returns.
    return RecountCoordCore(request, true, &guard);
}

VOSTREL_API int32_t VOSTREL_CALL RecountCoordTxt(const char* contextName, uint32_t recountTyp, char* xText, char* yText,
                                                 char* xOut, char* yOut)
{
    // Default mode, and the guard's address is not handed on: the core runs under the guard but
    // has no access to it through its arguments.
    FpGuard guard;
    return RecountCoordTxtCore(contextName, recountTyp, xText, yText, xOut, yOut);
}

VOSTREL_API int32_t VOSTREL_CALL ScanFiLambda(const char* text, double* radians)
{
    FpGuard guard;
    return ScanFiLambdaCore(text, radians);
}

VOSTREL_API int32_t VOSTREL_CALL DisplayCoord(uint32_t coordSystem, const void* x, const void* y, char* xOut,
                                              char* yOut, int32_t labelled)
{
    FpGuard guard;
    return DisplayCoordCore(coordSystem, x, y, xOut, yOut, labelled);
}

// The integer pair is const and so input only; CoordToSevrinka takes the same pair as a writable
// pointer, for the opposite direction.
VOSTREL_API int32_t VOSTREL_CALL DisplaySevrinka(const char* contextName, uint32_t coordSystem, const int32_t* hostPair,
                                                 char* xOut, char* yOut, int32_t labelled)
{
    FpGuard guard;
    return DisplaySevrinkaCore(contextName, coordSystem, hostPair, xOut, yOut, labelled);
}

VOSTREL_API int32_t VOSTREL_CALL CoordToSevrinka(const char* contextName, uint32_t coordSystem, const char* xText,
                                                 const char* yText, int32_t* hostPair)
{
    FpGuard guard;
    return CoordToSevrinkaCore(contextName, coordSystem, xText, yText, hostPair);
}

VOSTREL_API int32_t VOSTREL_CALL LoadCoordString(uint32_t code, char* buffer, int32_t size)
{
    // No guard here, so floating-point arithmetic added to this core would run in whatever state
    // the caller left; such a change needs a guard in this function too.
    return LoadCoordStringCore(code, buffer, size);
}

VOSTREL_API int32_t VOSTREL_CALL LoadCoordModel(uint32_t code, char* buffer, int32_t size)
{
    return LoadCoordModelCore(code, buffer, size);
}

VOSTREL_API int32_t VOSTREL_CALL EnumCoordTypes(const char* contextName, EnumRelationsProc proc, uintptr_t userData)
{
    return EnumCoordTypesCore(contextName, proc, userData);
}

VOSTREL_API int32_t VOSTREL_CALL IsRelation(const char* contextName, uint32_t code)
{
    return IsRelationCore(contextName, code);
}

VOSTREL_API uint32_t VOSTREL_CALL GetRecountTyp(const char* name)
{
    // A null name is answered here with kNoCode and never reaches RecountTypFromName.
    return name == nullptr ? kNoCode : RecountTypFromName(name);
}

VOSTREL_API int32_t VOSTREL_CALL FillCoordCombo(void* window, uint32_t itemId, const char* contextName, uint32_t code)
{
    return FillCoordComboCore(window, itemId, contextName, code);
}

// There are no separate output parameters: the two writable text buffers are the only arguments
// through which text can come back, so a caller that needs its input afterwards must keep a copy.
VOSTREL_API int32_t VOSTREL_CALL RecountCoordJava(const char* contextName, const char* direction, char* xText,
                                                  char* yText)
{
    FpGuard guard;
    return RecountCoordJavaCore(contextName, direction, xText, yText);
}

VOSTREL_API int32_t VOSTREL_CALL GoToCoord(void* owner, const char* contextName, int32_t* hostPair,
                                           uint32_t coordSystem, char* resultText)
{
    // Held until the core returns, so everything the core runs on this thread in the meantime runs
    // inside the guard's scope.
    FpGuard guard;
    return GoToCoordCore(owner, contextName, hostPair, coordSystem, resultText);
}

VOSTREL_API int32_t VOSTREL_CALL RecountCoordArray(const char* contextName, uint32_t recountTyp, int32_t count,
                                                   const void* inX, const void* inY, void* outX, void* outY,
                                                   int32_t* status)
{
    // One guard spans the whole array: a call with a count of 1000 constructs and destroys it
    // once, where 1000 calls of RecountCoord would do so 1000 times.
    FpGuard guard(FpGuard::kSseFirst);
    return RecountCoordArrayCore(contextName, recountTyp, count, inX, inY, outX, outY, status, &guard);
}

// Coordinates are typed as double on both sides, so the compiler checks the element type, which
// the void pointers of RecountCoordArray leave to the caller.
VOSTREL_API int32_t VOSTREL_CALL RecountCoordArrayReal(const char* contextName, uint32_t recountTyp, int32_t count,
                                                       const double* inX, const double* inY, double* outX, double* outY,
                                                       int32_t* status)
{
    FpGuard guard(FpGuard::kSseFirst);
    return RecountCoordArrayRealCore(contextName, recountTyp, count, inX, inY, outX, outY, status, &guard);
}

}  // extern "C"
