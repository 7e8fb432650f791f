// What the processor can do, asked once: the one place the library probes
// it. The implementations (implementation.cpp) are chosen from this.
#pragma once

namespace bvid::detail {

// The machines the library has kernels for, as the compiler builds it.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define BVID_X86_KERNELS 1
#else
#define BVID_X86_KERNELS 0
#endif
#if defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define BVID_ARM_KERNELS 1
#else
#define BVID_ARM_KERNELS 0
#endif

struct Processor {
    // x86-64 (and the system saves the registers' state)
    bool avx2 = false;    // with BMI1, BMI2, FMA and POPCNT, as every processor with AVX2 has
    bool avx512 = false;  // F, BW, DQ, VL, VBMI, VBMI2 and IFMA (Ice Lake, Zen 4 and later)
    // aarch64
    bool neon = false;  // Advanced SIMD, part of every aarch64 processor
};

// This machine's, probed at the first call.
[[nodiscard]] const Processor& processor() noexcept;

}  // namespace bvid::detail
