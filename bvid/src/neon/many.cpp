// Many identifiers four at a time with Advanced SIMD (lanes.h): four
// numbers are stored as 48 bytes of ids with three stores, and four ids,
// 48 bytes, are read with three loads. A group of four that holds a number
// above max_av, or a text that is no id, is converted one by one, as is
// the rest after the last whole group.
#include "../kernels.h"

#if BVID_ARM_KERNELS

#include <cstring>

#include "../many_one_by_one.h"
#include "lanes.h"

namespace bvid::detail::neon {

#include "../generic/kernels.h"

namespace {

constexpr std::size_t group = 4;

void store_no_flags(std::uint8_t* bad) noexcept { std::memset(bad, 0, group); }

}  // namespace

std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept {
    const Encoder encoder;
    std::size_t first_bad = count;
    std::size_t i = 0;
    for (; count - i >= group; i += group) {
        const uint64x2_t first = vld1q_u64(avs + i);
        const uint64x2_t second = vld1q_u64(avs + i + 2);
        // Above max_av: any of the bits from 2^51 up.
        if (vmaxvq_u32(vreinterpretq_u32_u64(vshrq_n_u64(vorrq_u64(first, second), bvid::av_bits))) != 0) {
            const std::size_t found = encode_one_by_one(avs, i, i + group, ids, bad);
            if (found != i + group && first_bad == count) first_bad = found;
            continue;
        }
        encoder.write_four<0>(first, second, ids + bvid::id_length * i);
        if (bad != nullptr) store_no_flags(bad + i);
    }
    const std::size_t found = encode_one_by_one(avs, i, count, ids, bad);
    return first_bad != count ? first_bad : found;
}

std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept {
    const IdReader reader;
    std::size_t first_bad = count;
    std::size_t i = 0;
    for (; count - i >= group; i += group) {
        const auto* const in = reinterpret_cast<const std::uint8_t*>(ids + bvid::id_length * i);
        const uint8x16_t text[3] = {vld1q_u8(in), vld1q_u8(in + 16), vld1q_u8(in + 32)};
        uint64x2_t first, second;
        if (!reader.written_numbers<bvid::id_length>(text, first, second) || !both_real(first, second)) {
            const std::size_t found = decode_one_by_one(ids, i, i + group, avs, bad);
            if (found != i + group && first_bad == count) first_bad = found;
            continue;
        }
        vst1q_u64(avs + i, unscramble(first));
        vst1q_u64(avs + i + 2, unscramble(second));
        if (bad != nullptr) store_no_flags(bad + i);
    }
    const std::size_t found = decode_one_by_one(ids, i, count, avs, bad);
    return first_bad != count ? first_bad : found;
}

}  // namespace bvid::detail::neon

#endif
