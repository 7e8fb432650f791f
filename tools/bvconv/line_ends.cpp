#include "line_ends.h"

#include <algorithm>
#include <cstring>

#include "chosen_once.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BVCONV_HAVE_AVX2 1
#else
#define BVCONV_HAVE_AVX2 0
#endif

namespace bvconv {

namespace {

// One call a line: what lines hundreds of bytes long cost is the call and
// its exit branch, mispredicted once a line.
unsigned long long count_with_memchr(const char* data, std::size_t size) noexcept {
    unsigned long long count = 0;
    const char* const end = data + size;
    while (const void* found = std::memchr(data, '\n', static_cast<std::size_t>(end - data))) {
        ++count;
        data = static_cast<const char*>(found) + 1;
    }
    return count;
}

#if BVCONV_HAVE_AVX2
// -1 in the lanes of the 32 bytes at text that are LF, 0 in the others.
__attribute__((target("avx2"))) __m256i line_end_lanes(const char* text) noexcept {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), _mm256_set1_epi8('\n'));
}

// Four vectors a step with no branch on the bytes: each compare gives -1 in
// the lanes of an LF, subtracted from byte counters, which take at most 255
// steps before they are summed (psadbw adds eight lanes at a time).
__attribute__((target("avx2"))) unsigned long long count_with_avx2(const char* data, std::size_t size) noexcept {
    constexpr std::size_t step = 4 * 32;
    constexpr std::size_t most_steps = 255;
    const __m256i zero = _mm256_setzero_si256();
    unsigned long long count = 0;
    std::size_t at = 0;
    while (size - at >= step) {
        __m256i c0 = zero, c1 = zero, c2 = zero, c3 = zero;
        const std::size_t steps = std::min(most_steps, (size - at) / step);
        for (std::size_t i = 0; i < steps; ++i, at += step) {
            c0 = _mm256_sub_epi8(c0, line_end_lanes(data + at));
            c1 = _mm256_sub_epi8(c1, line_end_lanes(data + at + 32));
            c2 = _mm256_sub_epi8(c2, line_end_lanes(data + at + 64));
            c3 = _mm256_sub_epi8(c3, line_end_lanes(data + at + 96));
        }
        const __m256i sums = _mm256_add_epi64(_mm256_add_epi64(_mm256_sad_epu8(c0, zero), _mm256_sad_epu8(c1, zero)),
                                              _mm256_add_epi64(_mm256_sad_epu8(c2, zero), _mm256_sad_epu8(c3, zero)));
        const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        count += static_cast<unsigned long long>(_mm_cvtsi128_si64(halves)) +
                 static_cast<unsigned long long>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    }
    return count + count_with_memchr(data + at, size - at);
}

bool processor_has_avx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

struct Form {
    std::string_view name;
    unsigned long long (*count)(const char*, std::size_t) noexcept;
    bool (*usable)() noexcept;
};

bool always() noexcept { return true; }

constexpr Form forms[] = {
#if BVCONV_HAVE_AVX2
    {"avx2", count_with_avx2, processor_has_avx2},
#endif
    {"memchr", count_with_memchr, always},
};

ChosenOnce<Form> choice(forms, "line count");

}  // namespace

unsigned long long count_line_ends(const char* data, std::size_t size) noexcept {
    return choice.way().count(data, size);
}

std::vector<std::string_view> line_count_forms() {
    std::vector<std::string_view> names;
    for (const std::string_view name : choice.names())  // widest first
        if (choice.available(name)) names.insert(names.begin(), name);
    return names;
}

void choose_line_count(std::string_view name) { choice.choose(name); }

std::string_view chosen_line_count() noexcept { return choice.way().name; }

}  // namespace bvconv
