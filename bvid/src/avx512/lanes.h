// The arithmetic of the avx512 kernels, shared by the lines kernels
// (lines.cpp) and the kernels for many identifiers (many.cpp): eight AV
// numbers to the symbols of their ids, the bytes of ids placed in output
// lines, and ids back to the numbers they write. Internal to the library;
// only where the processor has the features of the avx512 implementation.
#pragma once

#include "../processor.h"

#if BVID_X86_KERNELS

// GCC 12's own AVX-512 headers start some results from an undefined value,
// which its -Wmaybe-uninitialized and -Wuninitialized report in every
// caller (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bvid/id51.h"

#define BVID_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vbmi2,avx512ifma,bmi,bmi2,popcnt")))

namespace bvid::detail::avx512 {

namespace scheme = bvid::detail;

// --- AV numbers to BV ids ---

alignas(64) inline constexpr std::array<char, 64> symbols = [] {
    std::array<char, 64> table{};
    for (std::size_t v = 0; v < bvid::alphabet.size(); ++v) table[v] = bvid::alphabet[v];
    return table;
}();

// x / d and x % d, with the 52-bit products of the multiply-add unit: the
// quotient is the high half of x times 2^52 / d rounded up, the remainder x
// minus d times it, which comes out plus 2^52 (above the bits that are
// used). Rounding up makes the quotient exact for x below 2^52 / (d - 2^52
// % d), which for both divisors here is above 2^52 / 58^2, the most that
// follows the first division; up to 2^52 it may be one too large (never too
// small), which `any_x` mends.
inline constexpr std::uint64_t two_pow52 = std::uint64_t{1} << 52;
template <std::uint64_t d, bool any_x>
BVID_AVX512 inline __m512i divide(__m512i& x) noexcept {
    static_assert(two_pow52 / (d - two_pow52 % d) >= (two_pow52 / (58 * 58)), "exact below 2^52 / 58^2");
    __m512i quotient =
        _mm512_madd52hi_epu64(_mm512_setzero_si512(), x, _mm512_set1_epi64(static_cast<long long>(two_pow52 / d + 1)));
    __m512i remainder = _mm512_madd52lo_epu64(x, quotient, _mm512_set1_epi64(static_cast<long long>(two_pow52 - d)));
    if constexpr (any_x) {
        // Without 2^52, the remainder came out negative: the quotient is one too large.
        const __mmask8 over = _mm512_testn_epi64_mask(remainder, _mm512_set1_epi64(static_cast<long long>(two_pow52)));
        quotient = _mm512_mask_sub_epi64(quotient, over, quotient, _mm512_set1_epi64(1));
        remainder = _mm512_mask_add_epi64(remainder, over, remainder, _mm512_set1_epi64(static_cast<long long>(d)));
    }
    x = quotient;
    return _mm512_and_si512(remainder, _mm512_set1_epi64(static_cast<long long>(two_pow52 - 1)));
}

// The low byte of each of eight lanes, as eight bytes.
BVID_AVX512 inline __m128i low_bytes(__m512i eight) noexcept { return _mm512_cvtepi64_epi8(eight); }

// Eight numbers (each at most max_av) to their ids' symbols, digit i of
// line j at byte 8i + j of `low` for digits 0 to 7, digit 8 at byte j of
// `high`. Two digits at a time come off the number, each pair then split
// in two apart from the chain of divisions.
BVID_AVX512 inline void encode(__m512i av, __m512i& low_symbols, __m512i& high_symbols) noexcept {
    // t is below 2^52: it fits the multiply-add unit.
    __m512i t = _mm512_xor_si512(_mm512_or_si512(av, _mm512_set1_epi64(static_cast<long long>(scheme::marker))),
                                 _mm512_set1_epi64(static_cast<long long>(scheme::xor_code)));
    constexpr std::uint64_t base_pow2 = bvid::base * bvid::base;
    __m512i pair[4];
    pair[0] = divide<base_pow2, true>(t);
    for (int i = 1; i < 4; ++i) pair[i] = divide<base_pow2, false>(t);  // below 2^52 / 58^2 from here on
    // t is now digit 8.
    __m128i bytes[8];
    for (int i = 0; i < 4; ++i) {
        const __m512i low = divide<bvid::base, false>(pair[i]);
        bytes[2 * i] = low_bytes(low);
        bytes[2 * i + 1] = low_bytes(pair[i]);
    }
    const __m128i b01 = _mm_unpacklo_epi64(bytes[0], bytes[1]);
    const __m128i b23 = _mm_unpacklo_epi64(bytes[2], bytes[3]);
    const __m128i b45 = _mm_unpacklo_epi64(bytes[4], bytes[5]);
    const __m128i b67 = _mm_unpacklo_epi64(bytes[6], bytes[7]);
    const __m512i digits =
        _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(b01), b23, 1)),
                           _mm256_inserti128_si256(_mm256_castsi128_si256(b45), b67, 1), 1);
    const __m512i table = _mm512_load_si512(symbols.data());
    low_symbols = _mm512_permutexvar_epi8(digits, table);
    high_symbols = _mm512_permutexvar_epi8(_mm512_castsi128_si512(low_bytes(t)), table);
}

// Where each byte of one register of output comes from: bytes [start,
// start + 64) of eight ids, each followed by `end` (its line end: "" for
// bare ids, "\n" or "\r\n" for lines), `unit` bytes apart. Indexes below 64
// pick from the register of symbols 0 to 7 (digit i of id j at 8i + j; as
// encode() gives them); from 64 on, from the register of each id's symbol 8
// (id j's at j) and the fixed bytes "BV1" and the line end (at fixed_at on).
// Bytes past the eight ids get anything.
inline constexpr std::size_t fixed_at = 8;
constexpr std::array<std::uint8_t, 64> output_order(std::size_t start, std::size_t end_size) {
    const std::size_t unit = bvid::id_length + end_size;
    std::array<std::uint8_t, 64> order{};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t id = (start + k) / unit % 8, at = (start + k) % unit;
        std::size_t from = 64 + fixed_at;
        if (at < 3) {
            from = 64 + fixed_at + at;  // "BV1"
        } else if (at >= bvid::id_length) {
            from = 64 + fixed_at + 3 + (at - bvid::id_length);  // the line end
        } else {
            for (std::size_t digit = 0; digit < scheme::digit_count; ++digit)
                if (scheme::digit_positions[digit] == at) from = digit < 8 ? 8 * digit + id : 64 + id;
        }
        order[k] = static_cast<std::uint8_t>(from);
    }
    return order;
}

// The register of symbol 8 with the fixed bytes put in: "BV1" and `end`.
constexpr std::array<char, 64> fixed_bytes(std::string_view end) {
    std::array<char, 64> bytes{};
    bytes[fixed_at] = 'B';
    bytes[fixed_at + 1] = 'V';
    bytes[fixed_at + 2] = bvid::version_symbol;
    for (std::size_t i = 0; i < end.size(); ++i) bytes[fixed_at + 3 + i] = end[i];
    return bytes;
}
constexpr __mmask64 fixed_places(std::size_t end_size) { return ((__mmask64{1} << (3 + end_size)) - 1) << fixed_at; }

// --- BV ids to AV numbers ---

// The value of every byte below 128 as a symbol, 0xFF for the others.
alignas(64) inline constexpr std::array<std::uint8_t, 128> symbol_value_table = [] {
    std::array<std::uint8_t, 128> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const int value = scheme::symbol_values[byte];
        table[byte] = value < 0 ? 0xFF : static_cast<std::uint8_t>(value);
    }
    return table;
}();

// In each 128-bit lane holding an id's twelve bytes: the case bit of the
// prefix, what the first three bytes must then be, and where the symbols are.
alignas(64) inline constexpr std::array<std::uint8_t, 64> prefix_case = [] {
    std::array<std::uint8_t, 64> bytes{};
    for (std::size_t lane = 0; lane < 4; ++lane) bytes[16 * lane] = bytes[16 * lane + 1] = 0x20;
    return bytes;
}();
alignas(64) inline constexpr std::array<char, 64> prefix_bytes = [] {
    std::array<char, 64> bytes{};
    for (std::size_t lane = 0; lane < 4; ++lane) {
        bytes[16 * lane] = 'b';
        bytes[16 * lane + 1] = 'v';
        bytes[16 * lane + 2] = bvid::version_symbol;
    }
    return bytes;
}();
inline constexpr __mmask64 prefix_places = 0x0007'0007'0007'0007;
inline constexpr __mmask64 symbol_places = 0x0FF8'0FF8'0FF8'0FF8;

// The symbols' values in digit order, least significant first, bytes 0 to 8
// of each lane (the rest zero).
alignas(64) inline constexpr std::array<char, 64> digit_order = [] {
    std::array<char, 64> order{};
    for (std::size_t lane = 0; lane < 4; ++lane)
        for (std::size_t i = 0; i < 16; ++i)
            order[16 * lane + i] = i < scheme::digit_count ? static_cast<char>(scheme::digit_positions[i]) : '\x80';
    return order;
}();

// The number each id of four_ids() or the like writes in base 58 (t), in the low 64
// bits of each lane; `bad` gets the places of bytes that do not belong.
BVID_AVX512 inline __m512i written_numbers(__m512i text, __mmask64& bad) noexcept {
    bad |= _mm512_mask_cmpneq_epi8_mask(prefix_places, _mm512_or_si512(text, _mm512_load_si512(prefix_case.data())),
                                        _mm512_load_si512(prefix_bytes.data()));
    const __m512i values = _mm512_permutex2var_epi8(_mm512_load_si512(symbol_value_table.data()), text,
                                                    _mm512_load_si512(symbol_value_table.data() + 64));
    bad |= (_mm512_movepi8_mask(text) | _mm512_cmpeq_epi8_mask(values, _mm512_set1_epi8(-1))) & symbol_places;
    const __m512i digits = _mm512_shuffle_epi8(values, _mm512_load_si512(digit_order.data()));
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x3A01));      // d + 58 d'
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(3364 << 16 | 1));  // p + 58^2 p'
    // Digits 4 to 8 in the second 32 bits, then all nine in the first 64.
    constexpr int base_pow4 = 58 * 58 * 58 * 58;
    const __m512i upper =
        _mm512_add_epi32(fours, _mm512_mullo_epi32(_mm512_bsrli_epi128(fours, 4), _mm512_set1_epi32(base_pow4)));
    return _mm512_add_epi64(_mm512_and_si512(fours, _mm512_set1_epi64(0xFFFFFFFF)),
                            _mm512_mul_epu32(_mm512_srli_epi64(upper, 32), _mm512_set1_epi64(base_pow4)));
}

}  // namespace bvid::detail::avx512

#endif
