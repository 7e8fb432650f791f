// The text kernels of AVX2: the matching walk with 32-byte scans, and the
// count of line ends. The avx512 implementation uses them too. Internal to
// the library; only where the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../text_walk.h"

namespace bvid::detail::avx2 {

Progress rewrite(const WalkInput& input, RewriteSink& sink) noexcept;
Progress find(const WalkInput& input, FindSink& sink);
[[nodiscard]] std::uint64_t count_line_ends(const char* text, std::size_t size) noexcept;

}  // namespace bvid::detail::avx2
