// Many identifiers eight at a time with AVX-512: the numbers to their ids'
// symbols as the lines kernels do it (lanes.h), placed in twelve-byte
// records; ids read eight records at a time. A group of eight that holds a
// bad element is converted one by one.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include <cstring>

#include "../many_one_by_one.h"
#include "lanes.h"

namespace bvid::detail::avx512 {

#include "../generic/kernels.h"

namespace {

// Eight ids are 96 bytes: the first 64 bytes and the last 32 of a step.
alignas(64) constexpr std::array<std::uint8_t, 64> id_orders[2] = {output_order(0, 0), output_order(64, 0)};
alignas(64) constexpr std::array<char, 64> id_fixed = fixed_bytes("");

// Where the bytes of four ids (48 bytes from `first`) go: id j to the first
// twelve bytes of 128-bit lane j; indexes from 64 pick the second register.
constexpr std::array<std::uint8_t, 64> spread_order(std::size_t first) {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t lane = 0; lane < 4; ++lane)
        for (std::size_t i = 0; i < bvid::id_length; ++i)
            order[16 * lane + i] = static_cast<std::uint8_t>(first + bvid::id_length * lane + i);
    return order;
}
alignas(64) constexpr std::array<std::uint8_t, 64> spread_orders[2] = {spread_order(0), spread_order(48)};
constexpr __mmask64 id_bytes = 0x0FFF'0FFF'0FFF'0FFF;

// One bit for each of the four ids of a register (bit j for 128-bit lane
// j): whether any of its bytes is marked in `bytes`.
BVID_AVX512 inline unsigned ids_marked(std::uint64_t bytes) noexcept {
    bytes |= bytes >> 8;
    bytes |= bytes >> 4;
    bytes |= bytes >> 2;
    bytes |= bytes >> 1;
    return static_cast<unsigned>(_pext_u64(bytes, 0x0001'0001'0001'0001));
}

// The flags of eight elements, one byte each, from a bit each.
BVID_AVX512 inline void store_flags(std::uint8_t* bad, unsigned bits) noexcept {
    const std::uint64_t flags = _pdep_u64(bits, 0x0101'0101'0101'0101);
    std::memcpy(bad, &flags, sizeof flags);
}

}  // namespace

BVID_AVX512 std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids,
                                    std::uint8_t* bad) noexcept {
    const __m512i fixed = _mm512_load_si512(id_fixed.data());
    const __m512i first_order = _mm512_load_si512(id_orders[0].data());
    const __m512i last_order = _mm512_load_si512(id_orders[1].data());
    std::size_t first_bad = count;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m512i av = _mm512_loadu_si512(avs + i);
        char* const out = ids + bvid::id_length * i;
        if (_mm512_cmpgt_epu64_mask(av, _mm512_set1_epi64(static_cast<long long>(bvid::max_av))) != 0) {
            const std::size_t found = encode_one_by_one(avs, i, i + 8, ids, bad);
            if (found != i + 8 && first_bad == count) first_bad = found;
            continue;
        }
        __m512i low_symbols, high_symbols;
        encode(av, low_symbols, high_symbols);
        high_symbols = _mm512_mask_mov_epi8(high_symbols, fixed_places(0), fixed);
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(low_symbols, first_order, high_symbols));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                            _mm512_castsi512_si256(_mm512_permutex2var_epi8(low_symbols, last_order, high_symbols)));
        if (bad != nullptr) store_flags(bad + i, 0);
    }
    const std::size_t found = encode_one_by_one(avs, i, count, ids, bad);
    return first_bad != count ? first_bad : found;
}

BVID_AVX512 std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs,
                                    std::uint8_t* bad) noexcept {
    const __m512i first_spread = _mm512_load_si512(spread_orders[0].data());
    const __m512i last_spread = _mm512_load_si512(spread_orders[1].data());
    std::size_t first_bad = count;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const char* const in = ids + bvid::id_length * i;
        const __m512i head = _mm512_loadu_si512(in);
        const __m512i tail = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 64)));
        __mmask64 first_marks = 0, last_marks = 0;
        const __m512i t = _mm512_permutex2var_epi64(
            written_numbers(_mm512_maskz_permutex2var_epi8(id_bytes, head, first_spread, tail), first_marks),
            _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14),
            written_numbers(_mm512_maskz_permutex2var_epi8(id_bytes, head, last_spread, tail), last_marks));
        // Only a real id's number lies in [2^51, 2^52).
        const unsigned wrong = ids_marked(first_marks) | ids_marked(last_marks) << 4 |
                               _mm512_cmpneq_epi64_mask(_mm512_srli_epi64(t, bvid::av_bits), _mm512_set1_epi64(1));
        const __m512i av =
            _mm512_xor_si512(_mm512_and_si512(t, _mm512_set1_epi64(static_cast<long long>(bvid::max_av))),
                             _mm512_set1_epi64(static_cast<long long>(scheme::xor_code)));
        _mm512_storeu_si512(avs + i, _mm512_maskz_mov_epi64(static_cast<__mmask8>(~wrong), av));
        if (bad != nullptr) store_flags(bad + i, wrong);
        if (wrong != 0 && first_bad == count) first_bad = i + static_cast<std::size_t>(_tzcnt_u32(wrong));
    }
    const std::size_t found = decode_one_by_one(ids, i, count, avs, bad);
    return first_bad != count ? first_bad : found;
}

}  // namespace bvid::detail::avx512

#endif
