// The arithmetic of the avx2 kernels, shared by the lines kernels
// (lines.cpp) and the kernels for many identifiers (many.cpp): four AV
// numbers to the digits of their ids, digits to symbols, the bytes of two
// ids placed in output lines, and ids back to the numbers they write.
// Internal to the library; only where the processor has the features of
// the avx2 implementation.
//
// AVX2 has neither 64-bit division nor a table look-up of more than 16
// bytes: the first division of a number (below 2^52) is done in doubles,
// the rest with 32-bit products; 58 symbols are four tables of 16.
#pragma once

#include "../processor.h"

#if BVID_X86_KERNELS

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../lanes_shared.h"
#include "bvid/id51.h"

#define BVID_AVX2 __attribute__((target("avx2,bmi,bmi2,fma,popcnt")))

namespace bvid::detail::avx2 {

namespace scheme = bvid::detail;

// ---- whole numbers in doubles ----------------------------------------------

// 2^52: a whole number x below it is the low bits of x + 2^52.
inline constexpr double two_pow52 = 4503599627370496.0;

// 64-bit lanes below 2^52 as doubles, and back.
BVID_AVX2 inline __m256d to_double(__m256i x) noexcept {
    const __m256d magic = _mm256_set1_pd(two_pow52);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(x, _mm256_castpd_si256(magic))), magic);
}
BVID_AVX2 inline __m256i to_integer(__m256d x) noexcept {
    const __m256d magic = _mm256_set1_pd(two_pow52);
    return _mm256_castpd_si256(_mm256_xor_pd(_mm256_add_pd(x, magic), magic));
}

// A table of 32 bytes as a register.
BVID_AVX2 inline __m256i load(const std::array<char, 32>& bytes) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// x / d and x % d (returned; x becomes the quotient) for whole x below
// 2^52 in doubles. x times 1/d rounded up is never below the quotient and
// at most one above it; the remainder, exact from a fused multiply-add, is
// then negative, and its sign picks the mended quotient and remainder.
template <std::uint64_t d>
BVID_AVX2 inline __m256d divide(__m256d& x) noexcept {
    static_assert(d < (std::uint64_t{1} << 52));
    constexpr double inverse = inverse_rounded_up(d);
    const __m256d divisor = _mm256_set1_pd(static_cast<double>(d));
    const __m256d quotient = _mm256_floor_pd(_mm256_mul_pd(x, _mm256_set1_pd(inverse)));
    const __m256d remainder = _mm256_fnmadd_pd(quotient, divisor, x);
    x = _mm256_blendv_pd(quotient, _mm256_sub_pd(quotient, _mm256_set1_pd(1.0)), remainder);
    return _mm256_blendv_pd(remainder, _mm256_add_pd(remainder, divisor), remainder);
}

// ---- AV numbers to BV ids ---------------------------------------------------

// x / 58^2 and x % 58^2 (returned; x becomes the quotient) for x below 2^30
// in the low 32 bits of each 64-bit lane (lanes_shared.h).
BVID_AVX2 inline __m256i divide_by_pair(__m256i& x) noexcept {
    const __m256i quotient = _mm256_srli_epi64(
        _mm256_mul_epu32(x, _mm256_set1_epi64x(static_cast<long long>(pair_magic))), pair_magic_shift);
    const __m256i remainder =
        _mm256_sub_epi64(x, _mm256_mul_epu32(quotient, _mm256_set1_epi64x(static_cast<long long>(base_pow2))));
    x = quotient;
    return remainder;
}

// The base-58 digits of the ids of four numbers (each at most max_av), one
// a 64-bit lane: digits 0, 1, 2, 3, 5, 6, 7, 8 in its bytes (`digits`), and
// digit 4 in its low byte (`middle`).
BVID_AVX2 inline void id_digits(__m256i av, __m256i& digits, __m256i& middle) noexcept {
    // t is below 2^52: first split by 58^5, in doubles, into two numbers of
    // 32 bits (below 58^5 and 2^52 / 58^5), then two digits at a time.
    const __m256i t = _mm256_xor_si256(_mm256_or_si256(av, _mm256_set1_epi64x(static_cast<long long>(scheme::marker))),
                                       _mm256_set1_epi64x(static_cast<long long>(scheme::xor_code)));
    __m256d high = to_double(t);
    __m256i low = to_integer(divide<base_pow5>(high));
    __m256i upper = to_integer(high);
    const __m256i pair01 = divide_by_pair(low);
    const __m256i pair23 = divide_by_pair(low);    // low is now digit 4
    const __m256i pair56 = divide_by_pair(upper);  // upper is now digits 7 and 8
    const __m256i pairs = _mm256_or_si256(_mm256_or_si256(pair01, _mm256_slli_epi64(pair23, 16)),
                                          _mm256_or_si256(_mm256_slli_epi64(pair56, 32), _mm256_slli_epi64(upper, 48)));
    // Each pair (below 58^2) in two: p / 58 is the high half of p times
    // 2^16 / 58 rounded up (1130), exact below 2^14.
    const __m256i high_digits = _mm256_mulhi_epu16(pairs, _mm256_set1_epi16(1130));
    const __m256i low_digits = _mm256_sub_epi16(pairs, _mm256_mullo_epi16(high_digits, _mm256_set1_epi16(58)));
    digits = _mm256_or_si256(low_digits, _mm256_slli_epi16(high_digits, 8));
    middle = low;
}

// The alphabet, sixteen symbols a table.
BVID_AVX2 inline __m256i alphabet_part(std::size_t part) noexcept {
    char bytes[16] = {};
    for (std::size_t i = 0; i < 16 && 16 * part + i < bvid::alphabet.size(); ++i)
        bytes[i] = bvid::alphabet[16 * part + i];
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The symbols of bytes that hold digits (below 58).
struct Symbols {
    BVID_AVX2 Symbols() noexcept : parts{alphabet_part(0), alphabet_part(1), alphabet_part(2), alphabet_part(3)} {}
    BVID_AVX2 __m256i of(__m256i digits) const noexcept {
        __m256i symbols = _mm256_shuffle_epi8(parts[0], digits);
        for (int part = 1; part < 4; ++part)
            symbols = _mm256_blendv_epi8(symbols, _mm256_shuffle_epi8(parts[part], digits),
                                         _mm256_cmpgt_epi8(digits, _mm256_set1_epi8(static_cast<char>(16 * part - 1))));
        return symbols;
    }
    __m256i parts[4];
};

// Where each byte of an id and its line end comes from, in a 128-bit lane
// that holds its symbols 0, 1, 2, 3, 5, 6, 7, 8 in bytes 0 to 7 and its
// symbol 4 in byte middle_at: "BV1" and the line end are put in afterwards
// (0x80 gives 0).
constexpr std::array<char, 32> id_order(std::size_t middle_at) {
    std::array<char, 32> order{};
    for (std::size_t lane = 0; lane < 2; ++lane) {
        for (std::size_t at = 0; at < 16; ++at) {
            char from = '\x80';
            for (std::size_t digit = 0; digit < scheme::digit_count; ++digit)
                if (scheme::digit_positions[digit] == at)
                    from = static_cast<char>(digit < 4 ? digit : digit == 4 ? middle_at : digit - 1);
            order[16 * lane + at] = from;
        }
    }
    return order;
}
// "BV1" and the line end `end` of each id, in both lanes.
constexpr std::array<char, 32> id_fixed(std::string_view end) {
    std::array<char, 32> bytes{};
    for (std::size_t lane = 0; lane < 2; ++lane) {
        bytes[16 * lane] = 'B';
        bytes[16 * lane + 1] = 'V';
        bytes[16 * lane + 2] = bvid::version_symbol;
        for (std::size_t i = 0; i < end.size(); ++i) bytes[16 * lane + bvid::id_length + i] = end[i];
    }
    return bytes;
}
inline constexpr std::array<char, 32> id_orders[2] = {id_order(8), id_order(9)};

// Eight numbers (each at most max_av) to their ids, each followed by the
// bytes of `fixed` from byte 12 on, stored 16 bytes an id at out, out +
// step, ..., in that order: each store puts four bytes of no meaning after
// the id (and its line end), which the next one covers.
template <std::size_t step>
BVID_AVX2 inline void store_eight_ids(__m256i first_four, __m256i last_four, const Symbols& symbols, __m256i fixed,
                                      char* out) noexcept {
    __m256i first_digits, first_middle, last_digits, last_middle;
    id_digits(first_four, first_digits, first_middle);
    id_digits(last_four, last_digits, last_middle);
    const __m256i first = symbols.of(first_digits);
    const __m256i last = symbols.of(last_digits);
    // Symbol 4 of id j at byte 8 of its lane (j below 4) or at byte 9 (j from 4).
    const __m256i middles = symbols.of(_mm256_or_si256(first_middle, _mm256_slli_epi64(last_middle, 8)));
    const __m256i first_order = load(id_orders[0]);
    const __m256i last_order = load(id_orders[1]);
    // Two ids a register, one a lane: ids 0 and 2, 1 and 3, 4 and 6, 5 and 7.
    const __m256i ids[4] = {
        _mm256_or_si256(_mm256_shuffle_epi8(_mm256_unpacklo_epi64(first, middles), first_order), fixed),
        _mm256_or_si256(_mm256_shuffle_epi8(_mm256_unpackhi_epi64(first, middles), first_order), fixed),
        _mm256_or_si256(_mm256_shuffle_epi8(_mm256_unpacklo_epi64(last, middles), last_order), fixed),
        _mm256_or_si256(_mm256_shuffle_epi8(_mm256_unpackhi_epi64(last, middles), last_order), fixed),
    };
    for (std::size_t half = 0; half < 2; ++half) {
        char* const at = out + 4 * step * half;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(ids[2 * half]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + step), _mm256_castsi256_si128(ids[2 * half + 1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * step), _mm256_extracti128_si256(ids[2 * half], 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 3 * step), _mm256_extracti128_si256(ids[2 * half + 1], 1));
    }
}

// ---- BV ids to AV numbers ---------------------------------------------------

// The value of each symbol plus one, 0 for every other byte: one table of
// sixteen for each high half of a byte from 3 to 7 (no symbol has another).
inline constexpr std::size_t first_table = 3;
inline constexpr std::size_t symbol_tables = 5;
constexpr std::array<char, 16> values_of_row(std::size_t high) {
    std::array<char, 16> values{};
    for (std::size_t low = 0; low < 16; ++low) {
        const int value = scheme::symbol_values[16 * high + low];
        values[low] = static_cast<char>(value < 0 ? 0 : value + 1);
    }
    return values;
}
constexpr bool symbols_have_rows_3_to_7() {
    for (std::size_t byte = 0; byte < 256; ++byte)
        if (scheme::symbol_values[byte] >= 0 && (byte / 16 < first_table || byte / 16 >= first_table + symbol_tables))
            return false;
    return true;
}
static_assert(symbols_have_rows_3_to_7());

// In each 128-bit lane holding an id's twelve bytes (and four more): the
// case bit of the prefix, what the first three bytes must then be; the
// symbols' places; and the symbols' values in digit order, least significant
// first, in bytes 0 to 8 (the rest zero).
constexpr std::array<char, 32> in_both_lanes(std::array<char, 16> lane) {
    std::array<char, 32> both{};
    for (std::size_t i = 0; i < 16; ++i) both[i] = both[16 + i] = lane[i];
    return both;
}
inline constexpr std::array<char, 32> prefix_case = in_both_lanes({0x20, 0x20});
inline constexpr std::array<char, 32> prefix_bytes = in_both_lanes({'b', 'v', bvid::version_symbol});
inline constexpr unsigned prefix_places = 0x0007'0007;
inline constexpr unsigned symbol_places = 0x0FF8'0FF8;
inline constexpr std::array<char, 32> digit_order = in_both_lanes([] {
    std::array<char, 16> order{};
    for (std::size_t i = 0; i < 16; ++i)
        order[i] = i < scheme::digit_count ? static_cast<char>(scheme::digit_positions[i]) : '\x80';
    return order;
}());

// The number t that each of two ids writes in base 58, in the low 64 bits
// of its lane, from its symbols' values in the id's bytes 3 to 11 (a
// 128-bit lane each, as the id's twelve bytes stand).
BVID_AVX2 inline __m256i number_of_digits(__m256i values) noexcept {
    const __m256i digits = _mm256_shuffle_epi8(values, load(digit_order));
    const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x3A01));      // d + 58 d'
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(3364 << 16 | 1));  // p + 58^2 p'
    // Digits 4 to 7 (the second 32 bits) and 8 (the third) as one number,
    // then all nine in the first 64 bits.
    constexpr long long base_pow4 = 58 * 58 * 58 * 58;
    const __m256i upper = _mm256_add_epi64(
        _mm256_srli_epi64(fours, 32), _mm256_mul_epu32(_mm256_srli_si256(fours, 8), _mm256_set1_epi64x(base_pow4)));
    return _mm256_add_epi64(_mm256_and_si256(fours, _mm256_set1_epi64x(0xFFFFFFFF)),
                            _mm256_mul_epu32(upper, _mm256_set1_epi64x(base_pow4)));
}

// What reading ids needs, set up once.
struct IdReader {
    BVID_AVX2 IdReader() noexcept {
        for (std::size_t row = 0; row < symbol_tables; ++row) {
            const std::array<char, 16> values = values_of_row(first_table + row);
            tables[row] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values.data())));
        }
    }

    // The value of each byte as a symbol plus one, 0 for a byte that is no
    // symbol: of the table of its high half, with the low half as index.
    // Another table's index gets its high bit set, which gives 0.
    BVID_AVX2 __m256i values(__m256i text) const noexcept {
        __m256i values = _mm256_setzero_si256();
        for (std::size_t row = 0; row < symbol_tables; ++row) {
            const __m256i index =
                _mm256_adds_epu8(_mm256_xor_si256(text, _mm256_set1_epi8(static_cast<char>((first_table + row) << 4))),
                                 _mm256_set1_epi8(0x70));
            values = _mm256_or_si256(values, _mm256_shuffle_epi8(tables[row], index));
        }
        return values;
    }

    // The number t that each of two ids (a 128-bit lane each, its twelve
    // bytes first) writes in base 58, in the low 64 bits of its lane; bit 0
    // (the first lane) and bit 1 of `wrong` are set for an id whose prefix
    // or symbols are not an id's. Whether t is a real id's is for the caller.
    BVID_AVX2 __m256i written_numbers(__m256i text, unsigned& wrong) const noexcept {
        const auto prefix = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(text, load(prefix_case)), load(prefix_bytes))));
        const __m256i plus_one = values(text);
        const auto not_symbols =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(plus_one, _mm256_setzero_si256())));
        const unsigned bad = (~prefix & prefix_places) | (not_symbols & symbol_places);
        wrong = static_cast<unsigned>((bad & 0xFFFF) != 0) | static_cast<unsigned>(bad >> 16 != 0) << 1;
        return number_of_digits(_mm256_sub_epi8(plus_one, _mm256_set1_epi8(1)));
    }

    __m256i tables[symbol_tables];
};

// Two 16-byte pieces of memory as the two lanes of a register.
BVID_AVX2 inline __m256i load_two(const char* first, const char* second) noexcept {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

// The low 64 bits of the lanes of a and b, in the order a's first lane,
// a's second, b's first, b's second.
BVID_AVX2 inline __m256i low_halves(__m256i a, __m256i b) noexcept {
    return _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0b11'01'10'00);
}

// Of four numbers t that ids write, the bits (one a lane) of those that
// are no real id's: only a real id's lies in [2^51, 2^52).
BVID_AVX2 inline unsigned not_real(__m256i t) noexcept {
    const __m256i real = _mm256_cmpeq_epi64(_mm256_srli_epi64(t, bvid::av_bits), _mm256_set1_epi64x(1));
    return ~static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(real))) & 0xF;
}

// The AV numbers of real ids' t.
BVID_AVX2 inline __m256i unscramble(__m256i t) noexcept {
    return _mm256_xor_si256(_mm256_and_si256(t, _mm256_set1_epi64x(static_cast<long long>(bvid::max_av))),
                            _mm256_set1_epi64x(static_cast<long long>(scheme::xor_code)));
}

}  // namespace bvid::detail::avx2

#endif
