// Many identifiers eight at a time with AVX2 (lanes.h). Each store of an
// id, and each load of one, takes 16 bytes, four of them the next id's: the
// last group of eight is left for one by one, as is a group that holds a
// number above max_av.
#include "many.h"

#include "../processor.h"

#if BVID_X86_KERNELS

#include <cstring>

#include "../many_one_by_one.h"
#include "lanes.h"

namespace bvid::detail::avx2 {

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

BVID_AVX2 std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept {
    const IdReader reader;
    std::size_t first_bad = count;
    std::size_t i = 0;
    for (; count - i > 8; i += 8) {
        const char* const in = ids + bvid::id_length * i;
        for (std::size_t half = 0; half < 2; ++half) {
            const char* const four = in + 4 * bvid::id_length * half;
            unsigned wrong_01 = 0, wrong_23 = 0;
            const __m256i t01 = reader.written_numbers(load_two(four, four + bvid::id_length), wrong_01);
            const __m256i t23 =
                reader.written_numbers(load_two(four + 2 * bvid::id_length, four + 3 * bvid::id_length), wrong_23);
            const __m256i t = low_halves(t01, t23);
            const unsigned wrong = wrong_01 | wrong_23 << 2 | not_real(t);
            // The bad ones' numbers 0.
            const __m256i keep = _mm256_cmpeq_epi64(
                _mm256_and_si256(_mm256_set1_epi64x(wrong), _mm256_setr_epi64x(1, 2, 4, 8)), _mm256_setzero_si256());
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(avs + i + 4 * half), _mm256_and_si256(unscramble(t), keep));
            if (bad != nullptr) {
                const std::uint32_t flags = _pdep_u32(wrong, 0x0101'0101);
                std::memcpy(bad + i + 4 * half, &flags, sizeof flags);
            }
            if (wrong != 0 && first_bad == count)
                first_bad = i + 4 * half + static_cast<std::size_t>(_tzcnt_u32(wrong));
        }
    }
    const std::size_t found = decode_one_by_one(ids, i, count, avs, bad);
    return first_bad != count ? first_bad : found;
}

}  // namespace bvid::detail::avx2

#endif
