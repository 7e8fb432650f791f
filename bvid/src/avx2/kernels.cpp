// The avx2 implementation: x86-64 with AVX2, BMI1, BMI2 and FMA.
// Identifiers eight at a time; text scanned 32 bytes at a time.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include "lines.h"
#include "many.h"
#include "text.h"

namespace bvid::detail {

const Kernels avx2_kernels = {avx2::encode_many, avx2::decode_many, avx2::number_lines,   avx2::id_lines,
                              avx2::rewrite,     avx2::find,        avx2::count_line_ends};

}  // namespace bvid::detail

#endif
