// The avx512 implementation: x86-64 with AVX-512 F, BW, DQ, VL, VBMI, VBMI2
// and IFMA. Identifiers eight at a time; text scanned as in avx2.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include "../avx2/text.h"
#include "lines.h"
#include "many.h"

namespace bvid::detail {

const Kernels avx512_kernels = {avx512::encode_many, avx512::decode_many, avx512::number_lines, avx512::id_lines,
                                avx2::rewrite,       avx2::find,          avx2::count_line_ends};

}  // namespace bvid::detail

#endif
