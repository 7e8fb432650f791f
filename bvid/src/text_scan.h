// Wide scans over text for the rewriter: where an identifier may start
// ("av" or "bv" in any case) and where a run of ASCII bytes ends. Each scan
// exists as a byte loop, on 8-byte words (SWAR, any machine) and, where the
// compiler targets it, on 16-byte SSE2 vectors; the rewriter takes the
// widest one the build has (best_scans), the tests hold them against each
// other. Internal to the library: not installed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define BVID_HAVE_SSE2 1
#else
#define BVID_HAVE_SSE2 0
#endif

namespace bvid::detail {

// "a" or "b" (either case) followed by "v" (either case).
[[nodiscard]] constexpr bool is_candidate_pair(char first, char second) noexcept {
    const auto f = static_cast<unsigned char>(first | 0x20);
    return (f == 'a' || f == 'b') && static_cast<unsigned char>(second | 0x20) == 'v';
}

// ---- byte loops: the reference for the wide scans --------------------------

// The first j in [from, end - 1) where text[j], text[j + 1] is a candidate
// pair; end when there is none. Reads only text[from, end).
[[nodiscard]] inline std::size_t find_candidate_bytes(const char* text, std::size_t from, std::size_t end) noexcept {
    for (std::size_t j = from; j + 1 < end; ++j)
        if (is_candidate_pair(text[j], text[j + 1])) return j;
    return end;
}

// The first j in [from, end) with text[j] >= 0x80; end when there is none.
[[nodiscard]] inline std::size_t find_high_byte_bytes(const char* text, std::size_t from, std::size_t end) noexcept {
    for (std::size_t j = from; j < end; ++j)
        if (static_cast<unsigned char>(text[j]) >= 0x80) return j;
    return end;
}

// ---- SWAR: eight bytes in the lanes of a 64-bit word ------------------------

inline constexpr std::uint64_t lanes_of(unsigned char byte) noexcept { return 0x0101010101010101ULL * byte; }
inline constexpr std::uint64_t high_bits = lanes_of(0x80);
inline constexpr std::uint64_t low_seven = lanes_of(0x7F);

// Eight bytes, text[0] in the lowest lane whatever the machine's byte order.
[[nodiscard]] inline std::uint64_t load_lanes(const char* text) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) swapped = swapped << 8 | (word & 0xFF);
        word = swapped;
    }
    return word;
}

// The high bit of each lane that is zero, and only of those (no borrow
// between lanes, so no false hits above a real one).
[[nodiscard]] constexpr std::uint64_t zero_lanes(std::uint64_t word) noexcept {
    return ~(((word & low_seven) + low_seven) | word | low_seven);
}

// High bits of the lanes i where text[i], text[i + 1] is a candidate pair.
// Reads text[0, 9).
[[nodiscard]] inline std::uint64_t candidate_lanes(const char* text) noexcept {
    const std::uint64_t first = load_lanes(text) | lanes_of(0x20);
    const std::uint64_t second = load_lanes(text + 1) | lanes_of(0x20);
    return (zero_lanes(first ^ lanes_of('a')) | zero_lanes(first ^ lanes_of('b'))) & zero_lanes(second ^ lanes_of('v'));
}

[[nodiscard]] inline std::size_t find_candidate_swar(const char* text, std::size_t from, std::size_t end) noexcept {
    std::size_t j = from;
    for (; j + 9 <= end; j += 8)
        if (const std::uint64_t hits = candidate_lanes(text + j); hits != 0)
            return j + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    return find_candidate_bytes(text, j, end);
}

[[nodiscard]] inline std::size_t find_high_byte_swar(const char* text, std::size_t from, std::size_t end) noexcept {
    std::size_t j = from;
    for (; j + 8 <= end; j += 8)
        if (const std::uint64_t high = load_lanes(text + j) & high_bits; high != 0)
            return j + static_cast<std::size_t>(std::countr_zero(high)) / 8;
    return find_high_byte_bytes(text, j, end);
}

// True when all eight bytes at text lie in 0x81-0xFE: four GBK double-byte
// characters when text[0] starts a character.
[[nodiscard]] inline bool eight_double_byte_halves(const char* text) noexcept {
    const std::uint64_t word = load_lanes(text);
    return (word & high_bits) == high_bits && (zero_lanes(word ^ high_bits) | zero_lanes(~word)) == 0;
}

// ---- SSE2: sixteen bytes a step ---------------------------------------------

#if BVID_HAVE_SSE2
[[nodiscard]] inline unsigned candidate_mask_sse2(const char* text) noexcept {
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i first = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), case_bit);
    const __m128i second = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 1)), case_bit);
    const __m128i a_or_b =
        _mm_or_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('a')), _mm_cmpeq_epi8(first, _mm_set1_epi8('b')));
    const __m128i v = _mm_cmpeq_epi8(second, _mm_set1_epi8('v'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a_or_b, v)));
}

[[nodiscard]] inline std::size_t find_candidate_sse2(const char* text, std::size_t from, std::size_t end) noexcept {
    std::size_t j = from;
    // Two vectors a step while the text is long: one branch for 32 bytes.
    for (; j + 33 <= end; j += 32) {
        const unsigned low = candidate_mask_sse2(text + j);
        const unsigned high = candidate_mask_sse2(text + j + 16);
        if ((low | high) != 0) return j + static_cast<std::size_t>(std::countr_zero(low | high << 16));
    }
    for (; j + 17 <= end; j += 16)
        if (const unsigned hits = candidate_mask_sse2(text + j); hits != 0)
            return j + static_cast<std::size_t>(std::countr_zero(hits));
    return find_candidate_swar(text, j, end);
}

[[nodiscard]] inline std::size_t find_high_byte_sse2(const char* text, std::size_t from, std::size_t end) noexcept {
    std::size_t j = from;
    for (; j + 16 <= end; j += 16) {
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + j))));
        if (high != 0) return j + static_cast<std::size_t>(std::countr_zero(high));
    }
    return find_high_byte_swar(text, j, end);
}
#endif

// ---- the choice -----------------------------------------------------------

struct Scans {
    std::size_t (*find_candidate)(const char*, std::size_t, std::size_t) noexcept;
    std::size_t (*find_high_byte)(const char*, std::size_t, std::size_t) noexcept;
};

inline constexpr Scans byte_scans{find_candidate_bytes, find_high_byte_bytes};
inline constexpr Scans swar_scans{find_candidate_swar, find_high_byte_swar};
#if BVID_HAVE_SSE2
inline constexpr Scans sse2_scans{find_candidate_sse2, find_high_byte_sse2};
inline constexpr Scans best_scans = sse2_scans;
#else
inline constexpr Scans best_scans = swar_scans;
#endif

}  // namespace bvid::detail
