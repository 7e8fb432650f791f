// The lines kernels of the neon implementation (kernels.h). Internal to the
// library; only on aarch64.
#pragma once

#include "../kernels.h"

namespace bvid::detail::neon {

LanesRun number_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;
LanesRun id_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;

}  // namespace bvid::detail::neon
