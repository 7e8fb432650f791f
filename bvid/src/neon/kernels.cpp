// The neon implementation: aarch64 with Advanced SIMD. Identifiers four at
// a time in arrays, eight at a time in lines; text scanned 16 bytes at a
// time.
#include "../kernels.h"

#if BVID_ARM_KERNELS

#include "lines.h"
#include "many.h"
#include "text.h"

namespace bvid::detail {

const Kernels neon_kernels = {neon::encode_many, neon::decode_many, neon::number_lines,   neon::id_lines,
                              neon::rewrite,     neon::find,        neon::count_line_ends};

}  // namespace bvid::detail

#endif
