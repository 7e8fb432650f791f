// The text kernels of the neon implementation: the matching walk with
// 16-byte scans, and the count of line ends. Internal to the library; only
// on aarch64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../text_walk.h"

namespace bvid::detail::neon {

Progress rewrite(const WalkInput& input, RewriteSink& sink) noexcept;
Progress find(const WalkInput& input, FindSink& sink);
[[nodiscard]] std::uint64_t count_line_ends(const char* text, std::size_t size) noexcept;

}  // namespace bvid::detail::neon
