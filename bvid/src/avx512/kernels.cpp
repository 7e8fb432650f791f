// The avx512 implementation: x86-64 with AVX-512 F, BW, DQ, VL, VBMI, VBMI2
// and IFMA. Text is scanned as in avx2.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include "../avx2/text.h"

namespace bvid::detail {

const Kernels avx512_kernels = {avx2::rewrite, avx2::find, avx2::count_line_ends};

}  // namespace bvid::detail

#endif
