// The text kernels of AVX2: the matching walk with 32-byte scans, and the
// count of line ends. The avx512 implementation uses them too.
#include "../kernels.h"

#if BVID_X86_KERNELS
#include <immintrin.h>

#include <algorithm>

#include "../text_scan.h"

namespace bvid::detail::avx2 {

#include "../generic/kernels.h"

namespace {

struct Scans : Avx2Scans {};

// -1 in the lanes of the 32 bytes at text that are LF, 0 in the others.
__attribute__((target("avx2"))) __m256i line_end_lanes(const char* text) noexcept {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), _mm256_set1_epi8('\n'));
}

}  // namespace

// The walk compiled for AVX2 as a whole: the scans are inlined into it (a
// call to a function of another target is not), with their constants set up
// once a walk rather than once a search.
BVID_TARGET_AVX2 __attribute__((flatten)) Progress rewrite(const WalkInput& input, RewriteSink& sink) noexcept {
    return walk<Scans>(input, sink);
}
BVID_TARGET_AVX2 __attribute__((flatten)) Progress find(const WalkInput& input, FindSink& sink) {
    return walk<Scans>(input, sink);
}

// Four vectors a step with no branch on the bytes: each compare gives -1 in
// the lanes of an LF, subtracted from byte counters, which take at most 255
// steps before they are summed (psadbw adds eight lanes at a time). The
// rest, under 128 bytes, a byte at a time.
__attribute__((target("avx2"))) std::uint64_t count_line_ends(const char* text, std::size_t size) noexcept {
    constexpr std::size_t step = 4 * 32;
    constexpr std::size_t most_steps = 255;
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t count = 0;
    std::size_t at = 0;
    while (size - at >= step) {
        __m256i c0 = zero, c1 = zero, c2 = zero, c3 = zero;
        const std::size_t steps = std::min(most_steps, (size - at) / step);
        for (std::size_t i = 0; i < steps; ++i, at += step) {
            c0 = _mm256_sub_epi8(c0, line_end_lanes(text + at));
            c1 = _mm256_sub_epi8(c1, line_end_lanes(text + at + 32));
            c2 = _mm256_sub_epi8(c2, line_end_lanes(text + at + 64));
            c3 = _mm256_sub_epi8(c3, line_end_lanes(text + at + 96));
        }
        const __m256i sums = _mm256_add_epi64(_mm256_add_epi64(_mm256_sad_epu8(c0, zero), _mm256_sad_epu8(c1, zero)),
                                              _mm256_add_epi64(_mm256_sad_epu8(c2, zero), _mm256_sad_epu8(c3, zero)));
        const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    }
    for (; at < size; ++at) count += text[at] == '\n';
    return count;
}

}  // namespace bvid::detail::avx2

#endif
