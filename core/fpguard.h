// The floating-point environment of a computing export.
//
// The library runs inside its host's floating-point environment. A host built
// with another compiler may run the x87 unit at 53-bit precision and with
// exceptions unmasked; the extended arithmetic would then give other numbers,
// and a NaN or a division by zero would trap. Every export that computes
// therefore holds an FpGuard: it reads the x87 control and status words and
// MXCSR, sets 64-bit precision, round to nearest and all exceptions masked in
// both units (MXCSR without flush to zero or denormals-are-zero), and on
// return puts the host's control words back and clears exactly the flags
// that the call raised and the host had not, leaving the host's own flags.
//
// Most calls cost four stores of a control or status word and one load of
// MXCSR: an x87 control word is loaded only when it differs from what is
// wanted, and the x87 flags are compared with a non-waiting store of the
// status word (nothing to wait for when the work stayed in SSE). Any host
// that computes has "inexact" raised already, and a conversion seldom raises
// another flag, so the whole x87 environment is stored and loaded again only
// when a call raised a flag that the host lacked while it had others, or
// when the host had an unmasked exception pending. The conversions through
// the fast kernels, which compute in SSE alone, read and set the x87 words
// only once their work reaches the x87 unit (FpGuard::kSseFirst).
#ifndef VOSTREL_CORE_FPGUARD_H
#define VOSTREL_CORE_FPGUARD_H

#include <stdint.h>

struct X87Environment {  // the 28-byte protected-mode layout of fnstenv
    uint16_t control, pad0, status, pad1, tag, pad2;
    uint32_t ip, cs, dataOffset, dataSelector;
};

struct FpGuard {
    uint16_t hostControl;
    uint16_t hostStatus;
    uint32_t hostMxcsr;
    bool x87;  // the x87 half is entered: its words are read and set

    // The whole guard, both units.
    FpGuard() : FpGuard(kBothUnits) {}

    // With kSseFirst, only MXCSR is read and set here; the x87 half waits
    // until EnterX87, which the engine calls before any work that reaches the
    // x87 unit (the extended path, or a step without a fast kernel). A call
    // that stays in the fast kernels then reads neither x87 word, which costs
    // a few nanoseconds each. On i686 the C library's double functions
    // compute in x87 and return their results in its registers, so there the
    // x87 half is always entered at once.
    enum Units { kBothUnits, kSseFirst };
    explicit FpGuard(Units units) : hostControl(kControl), hostStatus(0), x87(false)
    {
        asm volatile("stmxcsr %0" : "=m"(hostMxcsr));
        // The host's SSE flags stay raised through the call: only our control bits.
        const uint32_t mxcsr = kMxcsr | (hostMxcsr & kMxcsrFlags);
        if (hostMxcsr != mxcsr) asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#if defined(__i386__)
        units = kBothUnits;
#endif
        if (units == kBothUnits) EnterX87();
    }

    void EnterX87()
    {
        if (x87) return;
        x87 = true;
        asm volatile("fnstcw %0" : "=m"(hostControl));
        asm volatile("fnstsw %0" : "=m"(hostStatus));
        // A flag the host left pending under an unmasked exception would trap
        // at our first waiting instruction: clear it (it is restored below).
        if (hostStatus & kSummary) asm volatile("fnclex");
        if (hostControl != kControl) asm volatile("fldcw %0" : : "m"(kControl));
    }

    ~FpGuard()
    {
        if (x87) LeaveX87();
        // MXCSR: the host's control bits and flags, which drops ours. (Loading
        // it costs less than storing it to see whether it changed.)
        asm volatile("ldmxcsr %0" : : "m"(hostMxcsr) : "memory");
    }

    void LeaveX87()
    {
        uint16_t status;
        asm volatile("fnstsw %0" : "=m"(status) : : "memory");
        const uint16_t raised = (uint16_t)(status & kFlags & ~hostStatus);
        if ((hostStatus & kSummary) == 0 && (raised == 0 || (hostStatus & kFlags) == 0)) {
            // Nothing raised beyond the host's flags; or the host had none, so
            // that clearing all of them clears only ours.
            if (raised != 0) asm volatile("fnclex" : : : "memory");
            if (hostControl != kControl) asm volatile("fldcw %0" : : "m"(hostControl) : "memory");
        } else {
            // The host's flags and ours both, or a pending exception of the
            // host's: the environment is stored, the host's flags put back in
            // it, and it is loaded again, keeping the register stack as it is.
            X87Environment env;
            asm volatile("fnstenv %0" : "=m"(env) : : "memory");
            env.control = hostControl;
            env.status = (uint16_t)((env.status & ~0x80FFu) | (hostStatus & 0x80FFu));
            asm volatile("fldenv %0" : : "m"(env) : "memory");
        }
    }

    FpGuard(const FpGuard&) = delete;
    FpGuard& operator=(const FpGuard&) = delete;

    static constexpr uint16_t kControl = 0x037F;     // 64-bit precision, round to nearest, all masked
    static constexpr uint16_t kFlags = 0x007F;       // the x87 exception flags and the stack fault
    static constexpr uint16_t kSummary = 0x0080;     // an unmasked exception is pending
    static constexpr uint32_t kMxcsr = 0x1F80;       // all masked, round to nearest, no flush to zero
    static constexpr uint32_t kMxcsrFlags = 0x003F;  // the SSE exception flags
};

#endif  // VOSTREL_CORE_FPGUARD_H
