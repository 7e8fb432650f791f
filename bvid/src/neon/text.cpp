// The text kernels of the neon implementation: the matching walk with
// 16-byte scans, and the count of line ends.
#include "../kernels.h"

#if BVID_ARM_KERNELS

#include <algorithm>

#include "../text_scan.h"

namespace bvid::detail::neon {

#include "../generic/kernels.h"

namespace {

struct Scans : NeonScans {};

}  // namespace

Progress rewrite(const WalkInput& input, RewriteSink& sink) noexcept { return walk<Scans>(input, sink); }
Progress find(const WalkInput& input, FindSink& sink) { return walk<Scans>(input, sink); }

// Four vectors a step with no branch on the bytes: each compare gives 0xFF
// in the lanes of an LF, subtracted from byte counters, which take at most
// 255 steps before they are added up. The rest, under 64 bytes, a byte at a
// time.
std::uint64_t count_line_ends(const char* text, std::size_t size) noexcept {
    constexpr std::size_t step = 4 * 16;
    constexpr std::size_t most_steps = 255;
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text);
    const uint8x16_t lf = vdupq_n_u8('\n');
    std::uint64_t count = 0;
    std::size_t at = 0;
    while (size - at >= step) {
        uint8x16_t counters[4] = {vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u8(0)};
        const std::size_t steps = std::min(most_steps, (size - at) / step);
        for (std::size_t i = 0; i < steps; ++i, at += step)
            for (std::size_t r = 0; r < 4; ++r)
                counters[r] = vsubq_u8(counters[r], vceqq_u8(vld1q_u8(bytes + at + 16 * r), lf));
        for (const uint8x16_t counter : counters) count += vaddlvq_u8(counter);
    }
    for (; at < size; ++at) count += text[at] == '\n';
    return count;
}

}  // namespace bvid::detail::neon

#endif
