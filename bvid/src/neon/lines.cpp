// Lines of AV numbers and of BV ids converted eight at a time with Advanced
// SIMD: the neon implementation's lines kernels (kernels.h), on the lines
// that generic/lines.h finds. Each line is read with 16-byte loads from its
// start. Ids are written four lines at a time with
// stores that cover them exactly; numbers a line at a time, with a 16-byte
// store whose bytes past the line the next one covers (within lanes_room).
#include "../kernels.h"

#if BVID_ARM_KERNELS

#include <bit>
#include <cstring>

#include "lanes.h"

namespace bvid::detail::neon {

#include "../generic/kernels.h"

namespace {

// The LF bytes of 64 bytes, a bit each: the compares of four registers,
// each byte's bit kept by its place in a group of eight, then added up
// pairwise into 64 bits.
std::uint64_t line_feeds_at(const char* window) noexcept {
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(window);
    const uint8x16_t lf = vdupq_n_u8('\n');
    const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t found[4];
    for (std::size_t r = 0; r < 4; ++r) found[r] = vandq_u8(vceqq_u8(vld1q_u8(bytes + 16 * r), lf), bits);
    const uint8x16_t sums = vpaddq_u8(vpaddq_u8(found[0], found[1]), vpaddq_u8(found[2], found[3]));
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sums, sums)), 0);
}
constexpr std::size_t line_reach = 16;

// The values of two lines' digits (at most 16 each, from digits[j], count[j]
// of them); `most` gets the greatest digit, above 9 for a byte that is none.
uint64x2_t two_numbers(const char* const* digits, const unsigned* count, uint8x16_t& most) noexcept {
    uint8x16_t values[2];
    for (std::size_t j = 0; j < 2; ++j) {
        const uint8x16_t text = vld1q_u8(reinterpret_cast<const std::uint8_t*>(digits[j]));
        values[j] = vqtbl1q_u8(vsubq_u8(text, vdupq_n_u8('0')), vld1q_u8(right_align + count[j]));
    }
    most = vmaxq_u8(most, vmaxq_u8(values[0], values[1]));
    // 10a + b of each pair of digits, the eight of each line; then 100ab +
    // cd in sixteen bits, four a line; then eight digits in 32 bits, two a line.
    const uint8x16_t tens = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
    const uint8x16_t pairs = vpaddq_u8(vmulq_u8(values[0], tens), vmulq_u8(values[1], tens));
    const uint8x16_t hundreds = {100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1};
    const uint16x8_t fours =
        vpaddq_u16(vmull_u8(vget_low_u8(pairs), vget_low_u8(hundreds)), vmull_high_u8(pairs, hundreds));
    const uint16x8_t ten_thousands = {10000, 1, 10000, 1, 10000, 1, 10000, 1};
    const uint32x4_t eights =
        vpaddq_u32(vmull_u16(vget_low_u16(fours), vget_low_u16(ten_thousands)), vmull_high_u16(fours, ten_thousands));
    const uint32x2_t first_eight = vuzp1_u32(vget_low_u32(eights), vget_high_u32(eights));
    const uint32x2_t last_eight = vuzp2_u32(vget_low_u32(eights), vget_high_u32(eights));
    return vmlal_n_u32(vmovl_u32(last_eight), first_eight, 100000000);
}

// The sixteen decimal digits (0 to 9 a byte, leading zeros included) of two
// numbers up to max_av, a register each.
void decimal_digits(uint64x2_t numbers, uint8x16_t& first, uint8x16_t& second) noexcept {
    // Each in two parts of eight digits, below 10^8; the parts in 32-bit
    // lanes: the first number's, then the second's.
    uint64x2_t upper = numbers;
    const uint64x2_t lower = divide<100000000>(upper);
    const uint32x2x2_t parts_of_each = vzip_u32(vmovn_u64(upper), vmovn_u64(lower));
    const uint32x4_t parts = vcombine_u32(parts_of_each.val[0], parts_of_each.val[1]);
    // Each part in two groups of four digits: x / 10^4 is the high bits of
    // x times 2^45 / 10^4 rounded up, exact below 10^8.
    constexpr std::uint32_t by_ten_thousand = 0xD1B71759;
    const uint64x2_t low = vmull_n_u32(vget_low_u32(parts), by_ten_thousand);
    const uint64x2_t high = vmull_high_n_u32(parts, by_ten_thousand);
    const uint32x4_t above = vshrq_n_u32(vuzp2q_u32(vreinterpretq_u32_u64(low), vreinterpretq_u32_u64(high)), 13);
    const uint16x8_t groups = vreinterpretq_u16_u32(vsliq_n_u32(above, vmlsq_n_u32(parts, above, 10000), 16));
    // Each group in two pairs: g / 100 is g times 5243 / 2^19, exact below
    // 43699 (vqdmulh: twice the product, its high sixteen bits); each pair
    // in two digits: p / 10 is p times 205 / 2^11, exact below 1029.
    const uint16x8_t hundreds =
        vshrq_n_u16(vreinterpretq_u16_s16(vqdmulhq_n_s16(vreinterpretq_s16_u16(groups), 5243)), 4);
    const uint16x8_t rests = vmlsq_n_u16(groups, hundreds, 100);
    uint16x8_t digit_pairs[2];
    const uint16x8_t pairs[2] = {hundreds, rests};
    for (std::size_t i = 0; i < 2; ++i) {
        const uint16x8_t tens = vshrq_n_u16(vmulq_n_u16(pairs[i], 205), 11);
        digit_pairs[i] = vsliq_n_u16(tens, vmlsq_n_u16(pairs[i], tens, 10), 8);  // the tens first
    }
    first = vreinterpretq_u8_u16(vzip1q_u16(digit_pairs[0], digit_pairs[1]));
    second = vreinterpretq_u8_u16(vzip2q_u16(digit_pairs[0], digit_pairs[1]));
}

// Writes a line of "AV", the number of the sixteen digits without their
// leading zeros, and the line end; returns where the next line goes.
template <std::size_t end_size>
char* write_number(uint8x16_t digits, char* out) noexcept {
    constexpr std::string_view end = line_end_of(end_size);
    // Four bits a byte, set for the zeros.
    const uint8x8_t zero_nibbles = vshrn_n_u16(vreinterpretq_u16_u8(vceqzq_u8(digits)), 4);
    const std::uint64_t zeros = vget_lane_u64(vreinterpret_u64_u8(zero_nibbles), 0);
    // The leading zeros, all but the last digit.
    const auto leading = static_cast<std::size_t>(std::countr_zero(~zeros | std::uint64_t{0xF} << 60)) / 4;
    const uint8x16_t kept = vqtbl1q_u8(vaddq_u8(digits, vdupq_n_u8('0')), vld1q_u8(drop_first + leading));
    std::memcpy(out, "AV", 2);
    vst1q_u8(reinterpret_cast<std::uint8_t*>(out + 2), kept);
    out += 2 + 16 - leading;
    std::memcpy(out, end.data(), end_size);
    return out + end_size;
}

// Eight lines of digits to ids (generic/lines.h).
template <std::size_t end_size>
struct IdsOfNumbers {
    using Out = IdOutput<end_size>;
    static_assert(2 * Out::size <= lanes_room, "the stores of a step end within the room promised");

    bool operator()(const char* const* digits, const unsigned* count, char* out) const noexcept {
        uint8x16_t most = vdupq_n_u8(0);
        uint64x2_t values[4];
        for (std::size_t m = 0; m < 4; ++m) values[m] = two_numbers(digits + 2 * m, count + 2 * m, most);
        const uint64x2_t any = vorrq_u64(vorrq_u64(values[0], values[1]), vorrq_u64(values[2], values[3]));
        if (vmaxvq_u8(most) > 9 || vmaxvq_u32(vreinterpretq_u32_u64(vshrq_n_u64(any, bvid::av_bits))) != 0)
            return false;
        encoder.write_four<end_size>(values[0], values[1], out);
        encoder.write_four<end_size>(values[2], values[3], out + Out::size);
        return true;
    }

    Encoder encoder;
};

// Eight lines of ids to numbers (generic/lines.h).
template <std::size_t end_size>
struct NumbersOfIds {
    static_assert(8 * (2 + 16 + end_size) <= lanes_room, "the stores of a step end within the room promised");

    char* operator()(const char* const* starts, char* out) const noexcept {
        uint64x2_t t[4];
        bool right = true;
        for (std::size_t half = 0; half < 2; ++half) {
            uint8x16_t text[4];
            for (std::size_t j = 0; j < 4; ++j)
                text[j] = vld1q_u8(reinterpret_cast<const std::uint8_t*>(starts[4 * half + j]));
            right = reader.written_numbers<16>(text, t[2 * half], t[2 * half + 1]) && right;
        }
        if (!right || !both_real(t[0], t[1]) || !both_real(t[2], t[3])) return nullptr;
        for (const uint64x2_t two : t) {
            uint8x16_t first, second;
            decimal_digits(unscramble(two), first, second);
            out = write_number<end_size>(first, out);
            out = write_number<end_size>(second, out);
        }
        return out;
    }

    IdReader reader;
};

}  // namespace

#define BVID_KERNEL
#include "../generic/lines.h"
#undef BVID_KERNEL

}  // namespace bvid::detail::neon

#endif
