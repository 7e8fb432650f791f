// The lines kernels of the avx2 implementation (kernels.h). Internal to the
// library; only where the processor has its features.
#pragma once

#include "../kernels.h"

namespace bvid::detail::avx2 {

LanesRun number_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;
LanesRun id_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;

}  // namespace bvid::detail::avx2
