// Many identifiers eight at a time with AVX2 (lanes.h). Each store of an id
// takes 16 bytes, four of them the next id's: the last group of eight
// numbers is left for one by one, as is a group that holds a number above
// max_av; ids are read 96 bytes, eight ids, at a time, and a group that
// holds a text that is no id is read one by one.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include <cstring>

#include "../many_one_by_one.h"
#include "lanes.h"

namespace bvid::detail::avx2 {

#include "../generic/kernels.h"

namespace {

// The flags of eight elements, one byte each, from a bit each.
BVID_AVX2 inline void store_flags(std::uint8_t* bad, unsigned bits) noexcept {
    const std::uint64_t flags = _pdep_u64(bits, 0x0101'0101'0101'0101);
    std::memcpy(bad, &flags, sizeof flags);
}

}  // namespace

BVID_AVX2 std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept {
    const Symbols symbols;
    const __m256i fixed = load(id_fixed(""));
    std::size_t first_bad = count;
    std::size_t i = 0;
    for (; count - i > 8; i += 8) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(avs + i));
        const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(avs + i + 4));
        // Above max_av: any of the bits from 2^51 up.
        const __m256i over =
            _mm256_or_si256(_mm256_srli_epi64(first, bvid::av_bits), _mm256_srli_epi64(last, bvid::av_bits));
        if (!_mm256_testz_si256(over, over)) {
            const std::size_t found = encode_one_by_one(avs, i, i + 8, ids, bad);
            if (found != i + 8 && first_bad == count) first_bad = found;
            continue;
        }
        store_eight_ids<bvid::id_length>(first, last, symbols, fixed, ids + bvid::id_length * i);
        if (bad != nullptr) store_flags(bad + i, 0);
    }
    const std::size_t found = encode_one_by_one(avs, i, count, ids, bad);
    return first_bad != count ? first_bad : found;
}

// Of 96 bytes (eight ids) in three registers, the places of the prefixes'
// bytes and those of the symbols, a bit a byte.
constexpr std::array<std::uint32_t, 3> places_of(std::size_t from, std::size_t count) {
    std::array<std::uint32_t, 3> places{};
    for (std::size_t id = 0; id < 8; ++id)
        for (std::size_t at = bvid::id_length * id + from; at < bvid::id_length * id + from + count; ++at)
            places[at / 32] |= std::uint32_t{1} << (at % 32);
    return places;
}
constexpr std::array<std::uint32_t, 3> group_prefix_places = places_of(0, 3);
constexpr std::array<std::uint32_t, 3> group_symbol_places = places_of(3, 9);
// The case bits of the prefixes, and what they must then be.
constexpr std::array<std::array<char, 32>, 3> group_bytes(bool case_bits) {
    std::array<std::array<char, 32>, 3> bytes{};
    for (std::size_t id = 0; id < 8; ++id) {
        const std::size_t at = bvid::id_length * id;
        bytes[at / 32][at % 32] = case_bits ? '\x20' : 'b';
        bytes[(at + 1) / 32][(at + 1) % 32] = case_bits ? '\x20' : 'v';
        if (!case_bits) bytes[(at + 2) / 32][(at + 2) % 32] = bvid::version_symbol;
    }
    return bytes;
}
constexpr std::array<std::array<char, 32>, 3> group_case = group_bytes(true);
constexpr std::array<std::array<char, 32>, 3> group_prefixes = group_bytes(false);

// Eight ids, 96 bytes, read as three registers: the values of all their
// bytes looked up at once, then each id's twelve (three 32-bit words) moved
// into a 128-bit lane of its own, two ids a register. False when any of the
// eight is not "BV", "1" and nine symbols.
BVID_AVX2 bool read_eight(const IdReader& reader, const char* in, __m256i& first, __m256i& last) noexcept {
    __m256i values[3];
    bool wrong = false;
    for (std::size_t r = 0; r < 3; ++r) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * r));
        const auto prefix = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_or_si256(text, load(group_case[r])), load(group_prefixes[r]))));
        values[r] = reader.values(text);
        const auto not_symbols =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(values[r], _mm256_setzero_si256())));
        wrong |= ((~prefix & group_prefix_places[r]) | (not_symbols & group_symbol_places[r])) != 0;
        values[r] = _mm256_sub_epi8(values[r], _mm256_set1_epi8(1));
    }
    // Ids 0 and 1: words 0-2 and 3-5; 2 and 3: 6-8 and 9-11; 4 and 5: 12-14
    // and 15-17; 6 and 7: 18-20 and 21-23, eight words a register.
    const __m256i ids_01 = _mm256_permutevar8x32_epi32(values[0], _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
    const __m256i ids_23 = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(values[0], values[1], 0b0011'1111),
                                                       _mm256_setr_epi32(6, 7, 0, 0, 1, 2, 3, 0));
    const __m256i ids_45 = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(values[1], values[2], 0b0000'0011),
                                                       _mm256_setr_epi32(4, 5, 6, 0, 7, 0, 1, 0));
    const __m256i ids_67 = _mm256_permutevar8x32_epi32(values[2], _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0));
    first = low_halves(number_of_digits(ids_01), number_of_digits(ids_23));
    last = low_halves(number_of_digits(ids_45), number_of_digits(ids_67));
    return !wrong;
}

BVID_AVX2 std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept {
    const IdReader reader;
    std::size_t first_bad = count;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i first, last;
        if (!read_eight(reader, ids + bvid::id_length * i, first, last) || (not_real(first) | not_real(last)) != 0) {
            const std::size_t found = decode_one_by_one(ids, i, i + 8, avs, bad);
            if (found != i + 8 && first_bad == count) first_bad = found;
            continue;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(avs + i), unscramble(first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(avs + i + 4), unscramble(last));
        if (bad != nullptr) store_flags(bad + i, 0);
    }
    const std::size_t found = decode_one_by_one(ids, i, count, avs, bad);
    return first_bad != count ? first_bad : found;
}

}  // namespace bvid::detail::avx2

#endif
