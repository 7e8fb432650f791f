// Wide scans over text for the rewriter:
//   - where an identifier may start ("av" or "bv", either letter in either case);
//   - where a run of ASCII bytes ends;
//   - how long a run of bytes 0x81-0xFE is (in GBK text, from a character
//     boundary, pairs of them are double-byte characters).
// Each scan exists as a byte loop (the reference), on 8-byte words (SWAR, any
// machine: the fallback implementation's), on 16-byte SSE2 vectors (which
// end the AVX2 scans) where the compiler targets them, and on 32-byte AVX2
// vectors where the compiler can build them (the avx2 and avx512
// implementations'). Internal to the library: not installed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../internal/digits.h"  // load8

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define BVID_HAVE_SSE2 1
#else
#define BVID_HAVE_SSE2 0
#endif

#if BVID_HAVE_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BVID_HAVE_AVX2 1
#define BVID_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define BVID_HAVE_AVX2 0
#endif

#if defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#include <arm_neon.h>
#define BVID_HAVE_NEON 1
#else
#define BVID_HAVE_NEON 0
#endif

namespace bvid::detail {

// "a" or "b" (either case) followed by "v" (either case).
[[nodiscard]] constexpr bool is_candidate_pair(char first, char second) noexcept {
    const auto f = static_cast<unsigned char>(first | 0x20);
    return (f == 'a' || f == 'b') && static_cast<unsigned char>(second | 0x20) == 'v';
}

[[nodiscard]] constexpr bool is_double_byte_half(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// ---- byte loops: the reference for the wide scans --------------------------

struct ByteScans {
    // The first j in [from, end - 1) where text[j], text[j + 1] is a
    // candidate pair; end when there is none. Reads only text[from,
    // readable), readable >= end: the wide scans look at a whole vector past
    // a short stretch when the text goes on, and ignore what lies past end.
    static std::size_t find_candidate(const char* text, std::size_t from, std::size_t end,
                                      std::size_t /*readable*/) noexcept {
        for (std::size_t j = from; j + 1 < end; ++j)
            if (is_candidate_pair(text[j], text[j + 1])) return j;
        return end;
    }
    // The first j in [from, end) with text[j] >= 0x80; end when there is none.
    static std::size_t find_high_byte(const char* text, std::size_t from, std::size_t end) noexcept {
        for (std::size_t j = from; j < end; ++j)
            if (static_cast<unsigned char>(text[j]) >= 0x80) return j;
        return end;
    }
    // The first j in [from, end) with text[j] outside 0x81-0xFE; end when none.
    static std::size_t skip_double_byte_halves(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        while (j < end && is_double_byte_half(text[j])) ++j;
        return j;
    }
};

// ---- SWAR: eight bytes in the lanes of a 64-bit word ------------------------

inline constexpr std::uint64_t lanes_of(unsigned char byte) noexcept { return 0x0101010101010101ULL * byte; }
inline constexpr std::uint64_t high_bits = lanes_of(0x80);
inline constexpr std::uint64_t low_seven = lanes_of(0x7F);

// The high bit of each lane that is zero, and only of those (no borrow
// between lanes, so no false hits above a real one).
[[nodiscard]] constexpr std::uint64_t zero_lanes(std::uint64_t word) noexcept {
    return ~(((word & low_seven) + low_seven) | word | low_seven);
}

// The high bits of lanes 0 to count - 1 (count below 8).
[[nodiscard]] constexpr std::uint64_t lanes_below(std::size_t count) noexcept {
    return ((std::uint64_t{1} << (8 * count)) - 1) & high_bits;
}

[[nodiscard]] constexpr std::size_t first_lane(std::uint64_t high_bits_set) noexcept {
    return static_cast<std::size_t>(std::countr_zero(high_bits_set)) / 8;
}

struct SwarScans {
    // High bits of the lanes i where text[i], text[i + 1] is a candidate
    // pair. Reads text[0, 9).
    static std::uint64_t candidate_lanes(const char* text) noexcept {
        const std::uint64_t first = load8(text) | lanes_of(0x20);
        const std::uint64_t second = load8(text + 1) | lanes_of(0x20);
        return (zero_lanes(first ^ lanes_of('a')) | zero_lanes(first ^ lanes_of('b'))) &
               zero_lanes(second ^ lanes_of('v'));
    }
    static std::size_t find_candidate(const char* text, std::size_t from, std::size_t end,
                                      std::size_t readable) noexcept {
        for (std::size_t j = from; j + 1 < end; j += 8) {
            if (j + 9 > readable) return ByteScans::find_candidate(text, j, end, readable);
            std::uint64_t hits = candidate_lanes(text + j);
            if (end - j < 9) hits &= lanes_below(end - j - 1);  // pairs that end before end
            if (hits != 0) return j + first_lane(hits);
        }
        return end;
    }
    static std::size_t find_high_byte(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 8 <= end; j += 8)
            if (const std::uint64_t high = load8(text + j) & high_bits; high != 0) return j + first_lane(high);
        return ByteScans::find_high_byte(text, j, end);
    }
    static std::size_t skip_double_byte_halves(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 8 <= end; j += 8) {
            const std::uint64_t word = load8(text + j);
            const std::uint64_t outside = (~word & high_bits) | zero_lanes(word ^ high_bits) | zero_lanes(~word);
            if (outside != 0) return j + first_lane(outside);
        }
        return ByteScans::skip_double_byte_halves(text, j, end);
    }
};

// ---- SSE2: sixteen bytes a step ---------------------------------------------

#if BVID_HAVE_SSE2
struct Sse2Scans {
    static __m128i load(const char* text) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)); }
    static unsigned candidate_mask(const char* text) noexcept {
        const __m128i case_bit = _mm_set1_epi8(0x20);
        const __m128i first = _mm_or_si128(load(text), case_bit);
        const __m128i second = _mm_or_si128(load(text + 1), case_bit);
        const __m128i a_or_b =
            _mm_or_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('a')), _mm_cmpeq_epi8(first, _mm_set1_epi8('b')));
        const __m128i v = _mm_cmpeq_epi8(second, _mm_set1_epi8('v'));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a_or_b, v)));
    }
    static std::size_t find_candidate(const char* text, std::size_t from, std::size_t end,
                                      std::size_t readable) noexcept {
        std::size_t j = from;
        // Two vectors a step while the text is long: one branch for 32 bytes.
        for (; j + 33 <= end; j += 32) {
            const unsigned low = candidate_mask(text + j);
            const unsigned high = candidate_mask(text + j + 16);
            if ((low | high) != 0) return j + static_cast<std::size_t>(std::countr_zero(low | high << 16));
        }
        // The rest a vector at a time, the last one masked to the stretch.
        for (; j + 1 < end; j += 16) {
            if (j + 17 > readable) return SwarScans::find_candidate(text, j, end, readable);
            unsigned hits = candidate_mask(text + j);
            if (end - j < 17) hits &= (1u << (end - j - 1)) - 1;
            if (hits != 0) return j + static_cast<std::size_t>(std::countr_zero(hits));
        }
        return end;
    }
    static std::size_t find_high_byte(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 16 <= end; j += 16)
            if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(load(text + j))); high != 0)
                return j + static_cast<std::size_t>(std::countr_zero(high));
        return SwarScans::find_high_byte(text, j, end);
    }
    static std::size_t skip_double_byte_halves(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 16 <= end; j += 16) {
            const __m128i bytes = load(text + j);
            const __m128i edge = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80))),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xFF))));
            const auto inside = static_cast<unsigned>(_mm_movemask_epi8(bytes) & ~_mm_movemask_epi8(edge));
            if (inside != 0xFFFF) return j + static_cast<std::size_t>(std::countr_one(inside));
        }
        return SwarScans::skip_double_byte_halves(text, j, end);
    }
};
#endif

// ---- AVX2: thirty-two bytes a step ------------------------------------------

#if BVID_HAVE_AVX2
struct Avx2Scans {
    BVID_TARGET_AVX2 static __m256i load(const char* text) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    }
    BVID_TARGET_AVX2 static std::uint32_t candidate_mask(const char* text) noexcept {
        const __m256i case_bit = _mm256_set1_epi8(0x20);
        const __m256i first = _mm256_or_si256(load(text), case_bit);
        const __m256i second = _mm256_or_si256(load(text + 1), case_bit);
        const __m256i a_or_b = _mm256_or_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('a')),
                                               _mm256_cmpeq_epi8(first, _mm256_set1_epi8('b')));
        const __m256i v = _mm256_cmpeq_epi8(second, _mm256_set1_epi8('v'));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(a_or_b, v)));
    }
    BVID_TARGET_AVX2 static std::size_t find_candidate(const char* text, std::size_t from, std::size_t end,
                                                       std::size_t readable) noexcept {
        std::size_t j = from;
        for (; j + 65 <= end; j += 64) {
            const std::uint64_t low = candidate_mask(text + j);
            const std::uint64_t high = candidate_mask(text + j + 32);
            if ((low | high) != 0) return j + static_cast<std::size_t>(std::countr_zero(low | high << 32));
        }
        for (; j + 1 < end; j += 32) {
            if (j + 33 > readable) return Sse2Scans::find_candidate(text, j, end, readable);
            std::uint32_t hits = candidate_mask(text + j);
            if (end - j < 33) hits &= (std::uint32_t{1} << (end - j - 1)) - 1;
            if (hits != 0) return j + static_cast<std::size_t>(std::countr_zero(hits));
        }
        return end;
    }
    BVID_TARGET_AVX2 static std::size_t find_high_byte(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 32 <= end; j += 32)
            if (const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(load(text + j))); high != 0)
                return j + static_cast<std::size_t>(std::countr_zero(high));
        return Sse2Scans::find_high_byte(text, j, end);
    }
    BVID_TARGET_AVX2 static std::size_t skip_double_byte_halves(const char* text, std::size_t from,
                                                                std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 32 <= end; j += 32) {
            const __m256i bytes = load(text + j);
            const __m256i edge = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x80))),
                                                 _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xFF))));
            const auto inside = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)) &
                                ~static_cast<std::uint32_t>(_mm256_movemask_epi8(edge));
            if (inside != 0xFFFFFFFFu) return j + static_cast<std::size_t>(std::countr_one(inside));
        }
        return Sse2Scans::skip_double_byte_halves(text, j, end);
    }
};

#endif

// ---- Advanced SIMD (aarch64): sixteen bytes a step -------------------------

#if BVID_HAVE_NEON
struct NeonScans {
    static uint8x16_t load(const char* text) noexcept { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(text)); }
    // Four bits a byte, set for the bytes of `mask` (each 0 or 0xFF) that
    // are set: Advanced SIMD has no movemask.
    static std::uint64_t nibbles(uint8x16_t mask) noexcept {
        return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(mask), 4)), 0);
    }
    static std::size_t first_nibble(std::uint64_t set) noexcept {
        return static_cast<std::size_t>(std::countr_zero(set)) / 4;
    }
    static std::uint64_t candidate_nibbles(const char* text) noexcept {
        const uint8x16_t case_bit = vdupq_n_u8(0x20);
        const uint8x16_t first = vorrq_u8(load(text), case_bit);
        const uint8x16_t second = vorrq_u8(load(text + 1), case_bit);
        const uint8x16_t a_or_b = vorrq_u8(vceqq_u8(first, vdupq_n_u8('a')), vceqq_u8(first, vdupq_n_u8('b')));
        return nibbles(vandq_u8(a_or_b, vceqq_u8(second, vdupq_n_u8('v'))));
    }
    static std::size_t find_candidate(const char* text, std::size_t from, std::size_t end,
                                      std::size_t readable) noexcept {
        std::size_t j = from;
        // Two vectors a step while the text is long: one branch for 32 bytes.
        for (; j + 33 <= end; j += 32) {
            const std::uint64_t low = candidate_nibbles(text + j);
            const std::uint64_t high = candidate_nibbles(text + j + 16);
            if ((low | high) != 0) return j + (low != 0 ? first_nibble(low) : 16 + first_nibble(high));
        }
        // The rest a vector at a time, the last one masked to the stretch.
        for (; j + 1 < end; j += 16) {
            if (j + 17 > readable) return SwarScans::find_candidate(text, j, end, readable);
            std::uint64_t hits = candidate_nibbles(text + j);
            if (end - j < 17) hits &= (std::uint64_t{1} << (4 * (end - j - 1))) - 1;
            if (hits != 0) return j + first_nibble(hits);
        }
        return end;
    }
    static std::size_t find_high_byte(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 16 <= end; j += 16)
            if (const std::uint64_t high = nibbles(vcltzq_s8(vreinterpretq_s8_u8(load(text + j)))); high != 0)
                return j + first_nibble(high);
        return SwarScans::find_high_byte(text, j, end);
    }
    static std::size_t skip_double_byte_halves(const char* text, std::size_t from, std::size_t end) noexcept {
        std::size_t j = from;
        for (; j + 16 <= end; j += 16) {
            const uint8x16_t bytes = load(text + j);
            const uint8x16_t inside = vandq_u8(vcgeq_u8(bytes, vdupq_n_u8(0x81)), vcleq_u8(bytes, vdupq_n_u8(0xFE)));
            if (const std::uint64_t outside = nibbles(vmvnq_u8(inside)); outside != 0) return j + first_nibble(outside);
        }
        return SwarScans::skip_double_byte_halves(text, j, end);
    }
};
#endif

}  // namespace bvid::detail
