// The constants of the Krovak steps (builtin/krovak.cpp), shared with their
// fast kernels (builtin/krovak_fast.cpp). Extended literals holding exactly
// the written decimals; see krovak.cpp on why each is written as it is.
#ifndef VOSTREL_BUILTIN_KROVAK_CONSTANTS_H
#define VOSTREL_BUILTIN_KROVAK_CONSTANTS_H

#include "core/extended.h"

namespace krovak {

inline constexpr Extended kPhi0 = 0.8639379797372L;         // φ0 = 49°30′, where both series are expanded
inline constexpr Extended kU0 = 0.863239102664L;            // U0, the sphere latitude of φ0
inline constexpr Extended kLambdaFerro = 0.3083415011845L;  // λF = 17°40′, Greenwich east of Ferro
inline constexpr Extended kAlpha = 1.000597498367L;         // α, sphere longitude per ellipsoid longitude
// 1/α as an 18-digit Extended constant, used by the inverse in place of a
// division by α.
inline constexpr Extended kAlphaInv = 0.999402858424116387L;
inline constexpr Extended kCosAk = 0.8634999695344L;  // cos αk, αk = 30°17′17.3031″ (oblique pole from the north pole)
inline constexpr Extended kSinAk = 0.5043488897718L;  // sin αk
inline constexpr Extended kVk =
    0.7422081354325L;  // Vk = 42°31′31.41725″, sphere longitude from Ferro of the oblique pole
inline constexpr Extended kK = 9.931008767326L;   // tan(S0/2 + 45°), S0 = 78°30′ the standard parallel
inline constexpr Extended kN = 0.9799247046208L;  // the cone constant n = sin S0
// 1/n as the inverse uses it: this 12-digit value, deliberately not 1/kN
// computed. Keep it as written.
inline constexpr Extended kNInv = 1.02048656931L;
inline constexpr Extended kRho0 = 1298039.00461L;  // ρ0, radius of the standard parallel, grid scale 0.9999 included
inline constexpr Extended kQuarterPi = 0.7853981633974L;  // π/4 written to 13 digits, deliberately not full π/4

}  // namespace krovak

#endif  // VOSTREL_BUILTIN_KROVAK_CONSTANTS_H
