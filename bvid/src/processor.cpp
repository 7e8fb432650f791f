#include "processor.h"

namespace bvid::detail {

namespace {

Processor probe() noexcept {
    Processor found;
#if BVID_X86_KERNELS
    // The run-time library's answers take the system's support into account
    // (XGETBV): a feature whose registers the system does not save is absent.
    __builtin_cpu_init();  // in case this runs before the run-time library's own initialisation
    found.avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                 __builtin_cpu_supports("fma") && __builtin_cpu_supports("popcnt");
    found.avx512 = found.avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                   __builtin_cpu_supports("avx512ifma");
#endif
#if BVID_ARM_KERNELS
    found.neon = true;
#endif
    return found;
}

}  // namespace

const Processor& processor() noexcept {
    static const Processor found = probe();
    return found;
}

}  // namespace bvid::detail
