/*
 * vostrel: coordinate conversion between the host map application's grid,
 * latitude/longitude, the Krovak grid, the British National Grid, OS grid
 * references and a UTM grid on WGS84, along relation chains read from the
 * configuration store.
 *
 * The public C interface. Every function returns a 32-bit integer: 1 for
 * success and 0 for failure, except the queries, which return counts or codes.
 * A failed conversion leaves the caller's outputs unwritten unless the
 * function's description names a placeholder or an emptied buffer. A
 * conversion fails where a step of its chain gives no place: a latitude or
 * longitude that is not finite or lies beyond ±90° or ±180° (a point far
 * beyond every grid, a digit too many), and where its latitude input lies
 * beyond ±90° (a longitude input of more than a turn is reduced).
 *
 * Texts are 8-bit, in the process's ANSI code page on Win32 and in
 * Windows-1250 on POSIX. Output text buffers are passed without a size: the
 * caller provides 64 bytes per text (129 for the result line of GoToCoord).
 *
 * Win32 (vostrel.dll, i686): __stdcall, undecorated names, ordinals 1 to 17.
 * POSIX (libvostrel.so): the platform's C calling convention.
 *
 * Threads: every function but GoToCoord may be called from any number of
 * threads at once, without a lock: each thread converts through working
 * registers of its own, and the tables read at load are not changed until
 * unload. The go-to dialog (GoToCoord) keeps one record of the open dialog
 * and the combo selection last chosen for the whole process: one dialog at a
 * time. A thread's first conversion may allocate its registers, once (the
 * thread-local storage of Win32 builds and of a library loaded at run time).
 */
#ifndef VOSTREL_H
#define VOSTREL_H

#include <stdint.h>

#if defined(_WIN32)
#define VOSTREL_CALL __stdcall
#else
#define VOSTREL_CALL
#endif

#if defined(VOSTREL_BUILDING) && !defined(_WIN32)
#define VOSTREL_API __attribute__((visibility("default")))
#else
#define VOSTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Coordinate systems (16-bit codes). */
#define VOSTREL_UNDEFINED 0
#define VOSTREL_SEVRINKA 1        /* host grid, integer pair */
#define VOSTREL_FILAMBDA 2        /* latitude, longitude in radians */
#define VOSTREL_KROVAK 3          /* Krovak X, Y in metres */
#define VOSTREL_NATGRID 4         /* National Grid easting, northing */
#define VOSTREL_ORDSURV 5         /* OS grid reference text */
#define VOSTREL_FILAMBDADECIMAL 6 /* code 2 shown in decimal degrees */
#define VOSTREL_WGS84 7           /* UTM 33 easting, negated northing */

/* A relation code: source << 22 | target. 0xffff means none. */
#define VOSTREL_RECOUNT_TYP(source, target) (((uint32_t)(source) << 22) | (uint32_t)(target))

/*
 * The request record of RecountCoord. Packed, fields in this order:
 *   offset 0   contextName  char[9], NUL-terminated, at most 8 characters
 *   offset 9   recountTyp   uint32
 *   offset 13  inX, inY, outX, outY: pointers
 * 29 bytes on i686 (4-byte pointers); 45 bytes on x86-64 (8-byte pointers).
 * What the pointers address depends on the relation's kinds: two int32 for
 * an integer pair, two doubles for a real pair (radians for geographic
 * values), or for text: inX the input string (at most 63 characters) and outX
 * a 64-byte buffer, inY and outY unused.
 */
#pragma pack(push, 1)
typedef struct RecountRequest {
    char contextName[9];
    uint32_t recountTyp;
    void* inX;
    void* inY;
    void* outX;
    void* outY;
} RecountRequest;
#pragma pack(pop)

/*
 * The callback of EnumCoordTypes: a context name, a relation code and the
 * caller's user data (pointer-sized: 32 bits on Win32). Nonzero goes on, 0 stops.
 */
typedef int32_t(VOSTREL_CALL* EnumRelationsProc)(const char* contextName, uint32_t recountTyp, uintptr_t userData);

/* 1: converts one pair along the relation of the request's context and code. */
VOSTREL_API int32_t VOSTREL_CALL RecountCoord(RecountRequest* request);

/* 2: runs a relation on two texts (trimmed in place) and writes two texts. */
VOSTREL_API int32_t VOSTREL_CALL RecountCoordTxt(const char* contextName, uint32_t recountTyp, char* xText, char* yText,
                                                 char* xOut, char* yOut);

/* 3: reads a geographic angle (decimal, or degrees minutes seconds) into radians. */
VOSTREL_API int32_t VOSTREL_CALL ScanFiLambda(const char* text, double* radians);

/* 4: formats a pair of one coordinate system as two texts. */
VOSTREL_API int32_t VOSTREL_CALL DisplayCoord(uint32_t coordSystem, const void* x, const void* y, char* xOut,
                                              char* yOut, int32_t labelled);

/* 5: shows a host grid pair as two texts of a coordinate system. */
VOSTREL_API int32_t VOSTREL_CALL DisplaySevrinka(const char* contextName, uint32_t coordSystem, const int32_t* hostPair,
                                                 char* xOut, char* yOut, int32_t labelled);

/* 6: reads two texts of a coordinate system into a host grid pair. */
VOSTREL_API int32_t VOSTREL_CALL CoordToSevrinka(const char* contextName, uint32_t coordSystem, const char* xText,
                                                 const char* yText, int32_t* hostPair);

/* 7: the display name of a coordinate system. */
VOSTREL_API int32_t VOSTREL_CALL LoadCoordString(uint32_t code, char* buffer, int32_t size);

/* 8: the one-line description of a coordinate system's input form. */
VOSTREL_API int32_t VOSTREL_CALL LoadCoordModel(uint32_t code, char* buffer, int32_t size);

/* 9: reports the relations of one context (or of all, null) to a callback. */
VOSTREL_API int32_t VOSTREL_CALL EnumCoordTypes(const char* contextName, EnumRelationsProc proc, uintptr_t userData);

/* 10: counts the relations fitting a whole or partial code (6 for the code 6). */
VOSTREL_API int32_t VOSTREL_CALL IsRelation(const char* contextName, uint32_t code);

/* 11: the relation code of a relation name such as "Krovak_FiLambda", or 0xffff. */
VOSTREL_API uint32_t VOSTREL_CALL GetRecountTyp(const char* name);

/* 12: fills a combo box with the systems reachable to or from the host grid. */
VOSTREL_API int32_t VOSTREL_CALL FillCoordCombo(void* window, uint32_t itemId, const char* contextName, uint32_t code);

/* 13: converts between decimal degrees and the host grid, over the input texts. */
VOSTREL_API int32_t VOSTREL_CALL RecountCoordJava(const char* contextName, const char* direction, char* xText,
                                                  char* yText);

/* 14: the modal go-to dialog; 1 when the user closed it with OK. */
VOSTREL_API int32_t VOSTREL_CALL GoToCoord(void* owner, const char* contextName, int32_t* hostPair,
                                           uint32_t coordSystem, char* resultText);

/*
 * 15: converts `count` pairs along one relation, with one look-up of the
 * relation for the whole call. inX and inY hold `count` values each of the
 * relation's input kind, outX and outY room for `count` values each of its
 * output kind: int32_t for an integer pair, double for a real pair (radians
 * for geographic values). For each point i, status[i] is 1 when it was
 * converted, with its result in outX[i] and outY[i], bit for bit what
 * RecountCoord gives for the same input; and 0 when it failed (its chain
 * failed, or a real result is a NaN or infinite), with outX[i] and outY[i]
 * left as they were. The outputs may be the input arrays themselves when the
 * kinds are the same. Returns the number of points converted. A relation
 * that does not exist, or whose input or output is text, converts nothing:
 * 0, with every status 0. A negative count or a null pointer returns 0 with
 * nothing written.
 */
VOSTREL_API int32_t VOSTREL_CALL RecountCoordArray(const char* contextName, uint32_t recountTyp, int32_t count,
                                                   const void* inX, const void* inY, void* outX, void* outY,
                                                   int32_t* status);

/*
 * 16: RecountCoordArray over doubles, with grid values unrounded. Every value
 * is a double: geographic values in radians, grid values (host grid units,
 * Krovak, National Grid and UTM metres, the UTM northing negated as in the
 * integer pair) as they are, fractions included, in and out. The relation's
 * steps run with their formulas as they stand, without the rounding to whole
 * units at a grid output, a step that reads a grid pair taking the real
 * values given, and grid values between the steps of a chain stay real too.
 * For whole-number inputs, the nearest whole number of each grid result
 * (halves upwards) is RecountCoordArray's result, except where the result
 * lies within about 1e-6 of a half.
 *
 * The contract is RecountCoordArray's: one look-up of the relation, status[i]
 * 1 with the result in outX[i], outY[i] or 0 with them left as they were (a
 * failed chain, a grid result that is a NaN or infinite, a geographic one
 * that is no latitude and longitude: not finite, or beyond 90 or 180
 * degrees), the outputs may be
 * the input arrays themselves, the number of points converted is returned;
 * a relation that does not exist, or whose input or output is text (an OS
 * grid reference), converts nothing: 0, with every status 0; a negative
 * count or a null pointer returns 0 with nothing written.
 *
 * Grid references hold whole metres: a relation whose chain passes through
 * one (from the National Grid to a grid reference and back, say) fails at
 * every point here; RecountCoordArray converts it.
 */
VOSTREL_API int32_t VOSTREL_CALL RecountCoordArrayReal(const char* contextName, uint32_t recountTyp, int32_t count,
                                                       const double* inX, const double* inY, double* outX, double* outY,
                                                       int32_t* status);

/*
 * 17: the library's form of an OS grid reference of any precision: two
 * letters, then 2, 4, 6, 8 or 10 digits in one group, or two groups of one
 * length (1 to 5 digits each), blanks (spaces, tabs) optional around the
 * letters and the digits. Writes into out (64 bytes; at most 15 are written)
 * the square's letters upper-cased and the metres of the south-west corner
 * of the square the reference names, five digits each: "TQ 388 773" gives
 * "TQ 38800 77300". The text is read up to its NUL, whatever its length.
 * Returns 1 with *reason 0, or 0 with out unwritten and *reason one of the
 * VOSTREL_GRIDREF_ codes; reason may be null. Groups of two lengths
 * ("TQ 3887 773") are no reference: they cannot be read one way only.
 */
#define VOSTREL_GRIDREF_LETTERS 1 /* the text does not begin with two letters */
#define VOSTREL_GRIDREF_FORM 2    /* not the letters, then one or two digit groups and nothing else */
#define VOSTREL_GRIDREF_DIGITS 3  /* one group of an odd number of digits, or of more than 10 */
#define VOSTREL_GRIDREF_GROUPS 4  /* two groups of unequal lengths, or of more than 5 digits */
#define VOSTREL_GRIDREF_NULL 5    /* text or out is a null pointer */
VOSTREL_API int32_t VOSTREL_CALL ExpandGridRef(const char* text, char* out, int32_t* reason);
#ifdef __cplusplus
}
#endif

#endif /* VOSTREL_H */
