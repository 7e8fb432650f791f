// The arithmetic of the neon kernels, shared by the lines kernels
// (lines.cpp) and the kernels for many identifiers (many.cpp): four AV
// numbers to the bytes of their ids, four ids back to the numbers they
// write, and numbers to their decimal digits. Internal to the library; only
// on aarch64.
//
// Advanced SIMD has no 64-bit multiplication, but it has doubles, products
// of 32 bits into 64, and table look-ups of up to 64 bytes: the first
// division of a number (below 2^52) is done in doubles, the rest with
// 32-bit and 16-bit products; the 58 symbols and the fixed bytes of a line
// are one table, and the bytes of ids are placed with look-ups too.
#pragma once

#include "../processor.h"

#if BVID_ARM_KERNELS

#include <arm_neon.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../lanes_shared.h"
#include "bvid/id51.h"

namespace bvid::detail::neon {

namespace scheme = bvid::detail;

using Bytes = std::array<std::uint8_t, 16>;

// Look-ups give 0 for this index.
inline constexpr std::uint8_t none = 0xFF;

inline uint8x16_t load(const Bytes& bytes) noexcept { return vld1q_u8(bytes.data()); }

// All the bytes of `mask` (0 or 0xFF each) are 0.
inline bool none_set(uint8x16_t mask) noexcept { return vmaxvq_u8(mask) == 0; }

// ---- AV numbers to BV ids ---------------------------------------------------

// x / d and x % d (returned; x becomes the quotient) for whole x below 2^52
// in each 64-bit lane. The product of x and 1/d rounded up, in doubles, is
// never below the quotient and at most one above it; the remainder, exact
// from a fused multiply-add, is then negative, and its sign mends both.
template <std::uint64_t d>
inline uint64x2_t divide(uint64x2_t& x) noexcept {
    static_assert(d < (std::uint64_t{1} << 52));
    constexpr double inverse = inverse_rounded_up(d);
    const float64x2_t whole = vcvtq_f64_u64(x);  // exact below 2^53
    const float64x2_t quotient = vrndmq_f64(vmulq_n_f64(whole, inverse));
    const int64x2_t remainder = vcvtq_s64_f64(vfmsq_n_f64(whole, quotient, static_cast<double>(d)));
    const int64x2_t negative = vshrq_n_s64(remainder, 63);  // -1 or 0
    x = vreinterpretq_u64_s64(vaddq_s64(vreinterpretq_s64_u64(vcvtq_u64_f64(quotient)), negative));
    return vreinterpretq_u64_s64(vaddq_s64(remainder, vandq_s64(negative, vdupq_n_s64(static_cast<std::int64_t>(d)))));
}

// x / 58^2 and x % 58^2 (returned; x becomes the quotient) for x below 2^30
// in 32-bit lanes: the high bits of x times pair_magic.
inline uint32x4_t divide_by_pair(uint32x4_t& x) noexcept {
    const uint64x2_t low = vmull_n_u32(vget_low_u32(x), static_cast<std::uint32_t>(pair_magic));
    const uint64x2_t high = vmull_high_n_u32(x, static_cast<std::uint32_t>(pair_magic));
    const uint32x4_t quotient =
        vshrq_n_u32(vuzp2q_u32(vreinterpretq_u32_u64(low), vreinterpretq_u32_u64(high)), pair_magic_shift - 32);
    const uint32x4_t remainder = vmlsq_n_u32(x, quotient, static_cast<std::uint32_t>(base_pow2));
    x = quotient;
    return remainder;
}

// Each sixteen-bit pair below 58^2 as its two digits, the low one in the
// low byte: p / 58 is the high half of p times 2^16 / 58 rounded up (1130),
// exact below 2^14, which vqdmulh gives as twice p times 565.
inline uint8x16_t pair_digits(uint16x8_t pairs) noexcept {
    const uint16x8_t high = vreinterpretq_u16_s16(vqdmulhq_n_s16(vreinterpretq_s16_u16(pairs), 565));
    const uint16x8_t low = vmlsq_n_u16(pairs, high, static_cast<std::uint16_t>(bvid::base));
    return vreinterpretq_u8_u16(vsliq_n_u16(low, high, 8));
}

// The look-up table of the encoder: the symbols, then the codes of the
// bytes that every output line has.
inline constexpr std::uint8_t code_b = 58, code_v = 59, code_version = 60, code_cr = 61, code_lf = 62;
inline uint8x16x4_t symbol_table() noexcept {
    std::array<std::uint8_t, 64> bytes{};
    for (std::size_t i = 0; i < bvid::alphabet.size(); ++i) bytes[i] = static_cast<std::uint8_t>(bvid::alphabet[i]);
    bytes[code_b] = 'B';
    bytes[code_v] = 'V';
    bytes[code_version] = bvid::version_symbol;
    bytes[code_cr] = '\r';
    bytes[code_lf] = '\n';
    return vld1q_u8_x4(bytes.data());
}

// The digits of four ids are in three registers of bytes: digits 0 to 3,
// two pairs of each id (pair 01 of the four ids, then pair 23); digits 5 to
// 8 likewise; digit 4 of id n at byte 4n of the third, whose other bytes
// hold the codes of the fixed bytes. Where the byte of id n (0 to 3) at
// place k (0 to 11) of it comes from in these 48 bytes:
constexpr std::uint8_t id_byte_source(std::size_t n, std::size_t k) {
    if (k == 0) return 33;
    if (k == 1) return 34;
    if (k == bvid::version_position) return 35;
    for (std::size_t i = 0; i < scheme::digit_count; ++i) {
        if (scheme::digit_positions[i] != k) continue;
        if (i < 4) return static_cast<std::uint8_t>(2 * ((i / 2) * 4 + n) + i % 2);
        if (i == 4) return static_cast<std::uint8_t>(32 + 4 * n);
        return static_cast<std::uint8_t>(16 + 2 * (((i - 5) / 2) * 4 + n) + (i - 5) % 2);
    }
    return none;
}
inline constexpr std::uint8_t cr_source = 37, lf_source = 38;
inline constexpr Bytes fixed_codes = {0, code_b, code_v, code_version, 0, code_cr, code_lf};

// Four output lines, each an id and a line end of end_size bytes (none in
// an array of ids), written with as few 16-byte stores as cover them, the
// last one overlapping the one before: where each stored byte comes from.
template <std::size_t end_size>
struct IdOutput {
    static constexpr std::size_t line = bvid::id_length + end_size;
    static constexpr std::size_t size = 4 * line;
    static constexpr std::size_t stores = (size + 15) / 16;
    static constexpr std::size_t offset(std::size_t store) { return store + 1 == stores ? size - 16 : 16 * store; }
    static constexpr std::array<Bytes, stores> orders = [] {
        std::array<Bytes, stores> all{};
        for (std::size_t s = 0; s < stores; ++s) {
            for (std::size_t b = 0; b < 16; ++b) {
                const std::size_t at = offset(s) + b, n = at / line, k = at % line;
                all[s][b] = k < bvid::id_length                     ? id_byte_source(n, k)
                            : end_size == 2 && k == bvid::id_length ? cr_source
                                                                    : lf_source;
            }
        }
        return all;
    }();
};

// What encoding needs, set up once.
struct Encoder {
    Encoder() noexcept : symbols(symbol_table()), fixed(load(fixed_codes)) {}

    // Writes the ids of four numbers (each at most max_av; numbers 0 and 1
    // in `first`, 2 and 3 in `second`), each followed by a line end of
    // end_size bytes: IdOutput<end_size>::size bytes at out.
    template <std::size_t end_size>
    void write_four(uint64x2_t first, uint64x2_t second, char* out) const noexcept {
        const uint64x2_t marked = vdupq_n_u64(scheme::marker), code = vdupq_n_u64(scheme::xor_code);
        uint64x2_t high[2] = {veorq_u64(vorrq_u64(first, marked), code), veorq_u64(vorrq_u64(second, marked), code)};
        const uint64x2_t low[2] = {divide<base_pow5>(high[0]), divide<base_pow5>(high[1])};
        // Digits 0 to 4 (below 58^5 < 2^30) and 5 to 8 (below 2^23) of the four.
        uint32x4_t lows = vcombine_u32(vmovn_u64(low[0]), vmovn_u64(low[1]));
        uint32x4_t highs = vcombine_u32(vmovn_u64(high[0]), vmovn_u64(high[1]));
        const uint32x4_t pair01 = divide_by_pair(lows);
        const uint32x4_t pair23 = divide_by_pair(lows);  // lows is now digit 4
        const uint32x4_t pair56 = divide_by_pair(highs);
        const uint8x16x3_t digits = {{
            vqtbl4q_u8(symbols, pair_digits(vcombine_u16(vmovn_u32(pair01), vmovn_u32(pair23)))),
            vqtbl4q_u8(symbols, pair_digits(vcombine_u16(vmovn_u32(pair56), vmovn_u32(highs)))),
            vqtbl4q_u8(symbols, vorrq_u8(vreinterpretq_u8_u32(lows), fixed)),
        }};
        using Out = IdOutput<end_size>;
        for (std::size_t s = 0; s < Out::stores; ++s)
            vst1q_u8(reinterpret_cast<std::uint8_t*>(out + Out::offset(s)), vqtbl3q_u8(digits, load(Out::orders[s])));
    }

    uint8x16x4_t symbols;
    uint8x16_t fixed;
};

// ---- BV ids to AV numbers ---------------------------------------------------

// The value of each symbol plus one, 0 for every other byte: bytes 0x30 to
// 0x6F in one table of 64, 0x70 to 0x7F in one of 16 (no symbol has another).
inline constexpr std::uint8_t first_symbol_row = 0x30;
constexpr bool symbols_are_from_0x30_to_0x7f() {
    for (std::size_t byte = 0; byte < 256; ++byte)
        if (scheme::symbol_values[byte] >= 0 && (byte < first_symbol_row || byte > 0x7F)) return false;
    return true;
}
static_assert(symbols_are_from_0x30_to_0x7f());
template <std::size_t size>
constexpr std::array<std::uint8_t, size> values_from(std::size_t first) {
    std::array<std::uint8_t, size> values{};
    for (std::size_t i = 0; i < size; ++i) {
        const int value = scheme::symbol_values[first + i];
        values[i] = static_cast<std::uint8_t>(value < 0 ? 0 : value + 1);
    }
    return values;
}
inline constexpr std::array<std::uint8_t, 64> low_values = values_from<64>(first_symbol_row);
inline constexpr Bytes high_values = values_from<16>(first_symbol_row + 64);

// Four ids read from registers where id n starts at byte `stride` n (12:
// packed as in an array, three registers; 16: a register each). For each
// register: the case bits of the prefixes, the bytes they must then be, and
// where the prefixes and the symbols are; where digits 0 to 3 of id n go
// (bytes 4n to 4n + 3 of a register), digits 4 to 7, and digit 8 (byte 4n).
template <std::size_t stride>
struct IdInput {
    static constexpr std::size_t registers = (4 * stride + 15) / 16;
    static constexpr std::array<Bytes, registers> bytes_where(std::uint8_t (*of_place)(std::size_t k)) {
        std::array<Bytes, registers> all{};
        for (std::size_t n = 0; n < 4; ++n)
            for (std::size_t k = 0; k < bvid::id_length; ++k)
                all[(stride * n + k) / 16][(stride * n + k) % 16] = of_place(k);
        return all;
    }
    static constexpr std::array<Bytes, registers> case_bits =
        bytes_where([](std::size_t k) -> std::uint8_t { return k < bvid::prefix_length ? 0x20 : 0; });
    static constexpr std::array<Bytes, registers> prefixes = bytes_where([](std::size_t k) -> std::uint8_t {
        return k < bvid::prefix_length ? "bv"[k] : k == bvid::version_position ? bvid::version_symbol : 0;
    });
    static constexpr std::array<Bytes, registers> prefix_places =
        bytes_where([](std::size_t k) -> std::uint8_t { return k <= bvid::version_position ? 0xFF : 0; });
    static constexpr std::array<Bytes, registers> symbol_places =
        bytes_where([](std::size_t k) -> std::uint8_t { return k > bvid::version_position ? 0xFF : 0; });

    static constexpr Bytes gather(std::size_t first_digit, std::size_t digits) {
        Bytes order{};
        for (auto& byte : order) byte = none;
        for (std::size_t n = 0; n < 4; ++n)
            for (std::size_t i = 0; i < digits; ++i)
                order[4 * n + i] = static_cast<std::uint8_t>(stride * n + scheme::digit_positions[first_digit + i]);
        return order;
    }
    static constexpr std::array<Bytes, 3> gathers = {gather(0, 4), gather(4, 4), gather(8, 1)};
};

// Look-ups over the registers of an IdInput.
inline uint8x16_t look_up(const uint8x16_t (&table)[3], uint8x16_t index) noexcept {
    return vqtbl3q_u8(uint8x16x3_t{{table[0], table[1], table[2]}}, index);
}
inline uint8x16_t look_up(const uint8x16_t (&table)[4], uint8x16_t index) noexcept {
    return vqtbl4q_u8(uint8x16x4_t{{table[0], table[1], table[2], table[3]}}, index);
}

// What reading ids needs, set up once.
struct IdReader {
    IdReader() noexcept : low(vld1q_u8_x4(low_values.data())), high(load(high_values)) {}

    // The value of each byte as a symbol plus one, 0 for a byte that is no symbol.
    [[nodiscard]] uint8x16_t values(uint8x16_t text) const noexcept {
        return vqtbx1q_u8(vqtbl4q_u8(low, vsubq_u8(text, vdupq_n_u8(first_symbol_row))), high,
                          vsubq_u8(text, vdupq_n_u8(first_symbol_row + 64)));
    }

    // The numbers t that four ids write in base 58 (ids 0 and 1 in `first`,
    // 2 and 3 in `second`), from the registers of IdInput<stride>; false
    // when a prefix or a symbol is not an id's. Whether t is a real id's is
    // for the caller.
    template <std::size_t stride>
    bool written_numbers(const uint8x16_t (&text)[IdInput<stride>::registers], uint64x2_t& first,
                         uint64x2_t& second) const noexcept {
        using In = IdInput<stride>;
        uint8x16_t digits[In::registers];
        uint8x16_t wrong = vdupq_n_u8(0);
        for (std::size_t r = 0; r < In::registers; ++r) {
            const uint8x16_t plus_one = values(text[r]);
            const uint8x16_t prefix = vceqq_u8(vorrq_u8(text[r], load(In::case_bits[r])), load(In::prefixes[r]));
            wrong = vorrq_u8(wrong, vorrq_u8(vbicq_u8(load(In::prefix_places[r]), prefix),
                                             vandq_u8(load(In::symbol_places[r]), vceqzq_u8(plus_one))));
            digits[r] = vsubq_u8(plus_one, vdupq_n_u8(1));
        }
        // d + 58 d' in sixteen bits, then p + 58^2 p' in 32: digits 0 to 3
        // and 4 to 7 of each id; digit 8 as it is.
        uint32x4_t fours[2];
        for (std::size_t g = 0; g < 2; ++g) {
            const uint16x8_t d = vreinterpretq_u16_u8(look_up(digits, load(In::gathers[g])));
            const uint32x4_t p = vreinterpretq_u32_u16(vmlaq_n_u16(vandq_u16(d, vdupq_n_u16(0xFF)), vshrq_n_u16(d, 8),
                                                                   static_cast<std::uint16_t>(bvid::base)));
            fours[g] = vmlaq_n_u32(vandq_u32(p, vdupq_n_u32(0xFFFF)), vshrq_n_u32(p, 16),
                                   static_cast<std::uint32_t>(base_pow2));
        }
        const uint32x4_t eighth = vreinterpretq_u32_u8(look_up(digits, load(In::gathers[2])));
        constexpr auto base_pow4 = static_cast<std::uint32_t>(base_pow2 * base_pow2);
        const uint32x4_t upper = vmlaq_n_u32(fours[1], eighth, base_pow4);  // below 58^5 < 2^30
        first = vmlal_n_u32(vmovl_u32(vget_low_u32(fours[0])), vget_low_u32(upper), base_pow4);
        second = vmlal_high_n_u32(vmovl_high_u32(fours[0]), upper, base_pow4);
        return none_set(wrong);
    }

    uint8x16x4_t low;
    uint8x16_t high;
};

// Whether two numbers t that ids write are both real ids': only those lie in
// [2^51, 2^52).
inline bool both_real(uint64x2_t first, uint64x2_t second) noexcept {
    const uint64x2_t one = vdupq_n_u64(1);
    const uint64x2_t real = vandq_u64(vceqq_u64(vshrq_n_u64(first, bvid::av_bits), one),
                                      vceqq_u64(vshrq_n_u64(second, bvid::av_bits), one));
    return vminvq_u32(vreinterpretq_u32_u64(real)) != 0;
}

// The AV numbers of real ids' t.
inline uint64x2_t unscramble(uint64x2_t t) noexcept {
    return veorq_u64(vandq_u64(t, vdupq_n_u64(bvid::max_av)), vdupq_n_u64(scheme::xor_code));
}

}  // namespace bvid::detail::neon

#endif
