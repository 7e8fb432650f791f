// The avx2 implementation: x86-64 with AVX2, BMI1, BMI2 and FMA.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include "text.h"

namespace bvid::detail {

const Kernels avx2_kernels = {avx2::rewrite, avx2::find, avx2::count_line_ends};

}  // namespace bvid::detail

#endif
