// Lines of AV numbers and of BV ids converted eight at a time with AVX-512
// (F, BW, DQ, VL, VBMI, VBMI2 and IFMA). Built on x86-64 with GCC and Clang.
#pragma once

#include "line_lanes.h"

namespace bvconv::lanes::avx512 {

// As NumbersToIds and IdsToNumbers; only where the library's avx512
// implementation is available.
Run numbers_to_ids(const char* p, const char* end, char* out, const char* full) noexcept;
Run ids_to_numbers(const char* p, const char* end, char* out, const char* full) noexcept;

}  // namespace bvconv::lanes::avx512
