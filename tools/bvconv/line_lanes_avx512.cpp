#include "line_lanes_avx512.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bvid/id51.h"
#include "platform/io.h"

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define BVCONV_HAS_AVX512_LANES 1
// GCC 12's own AVX-512 headers start some results from an undefined value,
// which its -Wmaybe-uninitialized reports in every caller (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace bvconv::lanes::avx512 {

#if BVCONV_HAS_AVX512_LANES

namespace {

#define BVCONV_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vbmi2,avx512ifma,bmi,bmi2,popcnt")))

namespace io = platform::io;
namespace scheme = bvid::detail;

constexpr std::size_t out_line = bvid::id_length + io::line_end.size();  // an id and its line end
static_assert(4 * out_line <= 64, "four output lines fill one register");
static_assert(4 * out_line + 64 <= written_past_full, "the second store of a step ends within the room promised");

// Where each byte of four output lines comes from, for the lines of one half
// of a step (half 0: lines 0 to 3; half 1: lines 4 to 7). Indexes below 64
// pick from the register of symbols 0 to 7 (digit i of line j at 8i + j);
// from 64 on, from the register of each line's symbol 8 (line j's at j) and
// the fixed bytes "BV1" and the line end (at 8 on).
constexpr std::size_t fixed_at = 8;
constexpr std::array<std::uint8_t, 64> output_order(std::size_t half) {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t line = half * 4 + (k / out_line) % 4, at = k % out_line;
        std::size_t from = 64 + fixed_at;  // bytes past the four lines: anything
        if (at < 3) {
            from = 64 + fixed_at + at;  // "BV1"
        } else if (at >= bvid::id_length) {
            from = 64 + fixed_at + 3 + (at - bvid::id_length);  // the line end
        } else {
            for (std::size_t digit = 0; digit < scheme::digit_count; ++digit)
                if (scheme::digit_positions[digit] == at) from = digit < 8 ? 8 * digit + line : 64 + line;
        }
        order[k] = static_cast<std::uint8_t>(from);
    }
    return order;
}
alignas(64) constexpr std::array<std::uint8_t, 64> order_of_half[2] = {output_order(0), output_order(1)};

alignas(64) constexpr std::array<char, 64> symbols = [] {
    std::array<char, 64> table{};
    for (std::size_t v = 0; v < scheme::alphabet.size(); ++v) table[v] = scheme::alphabet[v];
    return table;
}();

alignas(64) constexpr std::array<char, 64> fixed_bytes = [] {
    std::array<char, 64> bytes{};
    bytes[fixed_at] = 'B';
    bytes[fixed_at + 1] = 'V';
    bytes[fixed_at + 2] = bvid::version_symbol;
    for (std::size_t i = 0; i < io::line_end.size(); ++i) bytes[fixed_at + 3 + i] = io::line_end[i];
    return bytes;
}();
constexpr __mmask64 fixed_mask = ((__mmask64{1} << (3 + io::line_end.size())) - 1) << fixed_at;

// Line ends, found 64 bytes at a time.
class LineEnds {
public:
    BVCONV_AVX512 explicit LineEnds(const char* from) noexcept : window_(from), pending_(mask_at(from)) {}

    // The next LF; the sentinel at end is one.
    BVCONV_AVX512 const char* next() noexcept {
        while (pending_ == 0) {
            window_ += 64;
            pending_ = mask_at(window_);
        }
        const char* const at = window_ + _tzcnt_u64(pending_);
        pending_ = _blsr_u64(pending_);
        return at;
    }

private:
    BVCONV_AVX512 static std::uint64_t mask_at(const char* window) noexcept {
        std::uint64_t lfs = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(window), _mm512_set1_epi8('\n'));
        // Into a general register once: a compiler may otherwise keep the
        // mask in a mask register and move it back and forth for every line,
        // a few cycles each way on the critical path.
        __asm__("" : "+r"(lfs));
        return lfs;
    }
    const char* window_;
    std::uint64_t pending_;
};

// The lines from a point on, one after the other.
class Lines {
public:
    BVCONV_AVX512 explicit Lines(const char* from) noexcept : next_(from), ends_(from) {}

    // The next line if it is complete before end: where it starts and its
    // length without its line end (LF or CRLF).
    BVCONV_AVX512 bool next(const char* end, const char*& start, std::size_t& length) noexcept {
        const char* const lf = ends_.next();
        if (lf >= end) return false;  // the sentinel: not complete yet
        start = next_;
        length = static_cast<std::size_t>(lf - start);
        length -= static_cast<std::size_t>(length != 0 && lf[-1] == '\r');
        next_ = lf + 1;
        return true;
    }

    // Where the line after the last one given starts.
    [[nodiscard]] const char* rest() const noexcept { return next_; }

private:
    const char* next_;
    LineEnds ends_;
};

// The digits of four lines, right-aligned in the four 128-bit lanes of a
// register with zeros before them. Only the digits are read: the masked
// bytes of a load are never touched.
BVCONV_AVX512 __m512i four_numbers(const char* const* digits_end, const unsigned* count,
                                   __mmask64& digit_mask) noexcept {
    __m512i v = _mm512_setzero_si512();
    digit_mask = 0;
    for (unsigned lane = 0; lane < 4; ++lane) {
        const __mmask64 mask = static_cast<__mmask64>((0xFFFFu << (16 - count[lane])) & 0xFFFFu) << (16 * lane);
        const auto from = reinterpret_cast<std::uintptr_t>(digits_end[lane]) - 16 - 16 * lane;
        v = _mm512_mask_loadu_epi8(v, mask, reinterpret_cast<const void*>(from));
        digit_mask |= mask;
    }
    return v;
}

// The values of the numbers four_numbers() loaded, in the low 64 bits of
// each 128-bit lane; `bad` gets the bytes that are not digits.
BVCONV_AVX512 __m512i values(__m512i text, __mmask64 digit_mask, __mmask64& bad) noexcept {
    const __m512i digits = _mm512_maskz_sub_epi8(digit_mask, text, _mm512_set1_epi8('0'));
    bad |= _mm512_mask_cmpgt_epu8_mask(digit_mask, digits, _mm512_set1_epi8(9));
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));  // 10a + b
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));  // 100ab + cd
    const __m512i eights =
        _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)), _mm512_srli_epi64(fours, 32));
    return _mm512_add_epi64(_mm512_mul_epu32(eights, _mm512_set1_epi64(100000000)), _mm512_bsrli_epi128(eights, 8));
}

// x / d and x % d, with the 52-bit products of the multiply-add unit: the
// quotient is the high half of x times 2^52 / d rounded up, the remainder x
// minus d times it, which comes out plus 2^52 (above the bits that are
// used). Rounding up makes the quotient exact for x below 2^52 / (d - 2^52
// % d), which for both divisors here is above 2^52 / 58^2, the most that
// follows the first division; up to 2^52 it may be one too large (never too
// small), which `any_x` mends.
constexpr std::uint64_t two_pow52 = std::uint64_t{1} << 52;
template <std::uint64_t d, bool any_x>
BVCONV_AVX512 __m512i divide(__m512i& x) noexcept {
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
BVCONV_AVX512 __m128i low_bytes(__m512i eight) noexcept { return _mm512_cvtepi64_epi8(eight); }

// Eight numbers (each at most max_av) to their ids' symbols, digit i of
// line j at byte 8i + j of `low` for digits 0 to 7, digit 8 at byte j of
// `high`. Two digits at a time come off the number, each pair then split
// in two apart from the chain of divisions.
BVCONV_AVX512 void encode(__m512i av, __m512i& low_symbols, __m512i& high_symbols) noexcept {
    // t is below 2^52: it fits the multiply-add unit.
    __m512i t = _mm512_xor_si512(_mm512_or_si512(av, _mm512_set1_epi64(static_cast<long long>(scheme::marker))),
                                 _mm512_set1_epi64(static_cast<long long>(scheme::xor_code)));
    constexpr std::uint64_t base_pow2 = scheme::base * scheme::base;
    __m512i pair[4];
    pair[0] = divide<base_pow2, true>(t);
    for (int i = 1; i < 4; ++i) pair[i] = divide<base_pow2, false>(t);  // below 2^52 / 58^2 from here on
    // t is now digit 8.
    __m128i bytes[8];
    for (int i = 0; i < 4; ++i) {
        const __m512i low = divide<scheme::base, false>(pair[i]);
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

// --- BV ids to AV numbers ---

// The value of every byte below 128 as a symbol, 0xFF for the others.
alignas(64) constexpr std::array<std::uint8_t, 128> symbol_value_table = [] {
    std::array<std::uint8_t, 128> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const int value = scheme::symbol_values[byte];
        table[byte] = value < 0 ? 0xFF : static_cast<std::uint8_t>(value);
    }
    return table;
}();

// In each 128-bit lane holding an id's twelve bytes: the case bit of the
// prefix, what the first three bytes must then be, and where the symbols are.
alignas(64) constexpr std::array<std::uint8_t, 64> prefix_case = [] {
    std::array<std::uint8_t, 64> bytes{};
    for (std::size_t lane = 0; lane < 4; ++lane) bytes[16 * lane] = bytes[16 * lane + 1] = 0x20;
    return bytes;
}();
alignas(64) constexpr std::array<char, 64> prefix_bytes = [] {
    std::array<char, 64> bytes{};
    for (std::size_t lane = 0; lane < 4; ++lane) {
        bytes[16 * lane] = 'b';
        bytes[16 * lane + 1] = 'v';
        bytes[16 * lane + 2] = bvid::version_symbol;
    }
    return bytes;
}();
constexpr __mmask64 prefix_places = 0x0007'0007'0007'0007;
constexpr __mmask64 symbol_places = 0x0FF8'0FF8'0FF8'0FF8;

// The symbols' values in digit order, least significant first, bytes 0 to 8
// of each lane (the rest zero).
alignas(64) constexpr std::array<char, 64> digit_order = [] {
    std::array<char, 64> order{};
    for (std::size_t lane = 0; lane < 4; ++lane)
        for (std::size_t i = 0; i < 16; ++i)
            order[16 * lane + i] = i < scheme::digit_count ? static_cast<char>(scheme::digit_positions[i]) : '\x80';
    return order;
}();

// Four lines' twelve bytes, one line a 128-bit lane.
BVCONV_AVX512 __m512i four_ids(const char* const* starts) noexcept {
    __m512i v = _mm512_setzero_si512();
    for (unsigned lane = 0; lane < 4; ++lane) {
        const auto from = reinterpret_cast<std::uintptr_t>(starts[lane]) - 16 * lane;
        v = _mm512_mask_loadu_epi8(v, __mmask64{0xFFF} << (16 * lane), reinterpret_cast<const void*>(from));
    }
    return v;
}

// The number each id of four_ids() writes in base 58 (t), in the low 64
// bits of each lane; `bad` gets the places of bytes that do not belong.
BVCONV_AVX512 __m512i written_numbers(__m512i text, __mmask64& bad) noexcept {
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

// Eight decimal digits of x < 10^8 for each of four numbers, as sixteen-bit
// lanes, eight a number, a 128-bit lane each: the number's four-digit
// halves, each divided by 1000, 100, 10 and 1 with multiplications of the
// high halves of sixteen-bit products, less ten times the digits before.
BVCONV_AVX512 __m512i eight_digits_of_four(__m512i halves_of_four) noexcept {
    // 4x, times 8389 / 2^23, 5243 / 2^19, 13108 / 2^17 and 1 / 2 (about
    // 1 / 1000, 1 / 100, 1 / 10 and 1), in two steps of high halves.
    const __m512i v = _mm512_slli_epi16(halves_of_four, 2);
    const __m512i quotients =
        _mm512_mulhi_epu16(_mm512_mulhi_epu16(v, _mm512_set1_epi64(static_cast<long long>(0x8000'3334'147B'20C5))),
                           _mm512_set1_epi64(static_cast<long long>(0x8000'2000'0800'0080)));
    return _mm512_sub_epi16(quotients, _mm512_slli_epi64(_mm512_mullo_epi16(quotients, _mm512_set1_epi16(10)), 16));
}

// The ASCII digits of eight numbers below 10^16, sixteen each with leading
// zeros: lines 0 to 3 in `low`, 4 to 7 in `high`, a 128-bit lane each.
BVCONV_AVX512 void decimal_digits(__m512i numbers, __m512i& low, __m512i& high) noexcept {
    // The first and last eight digits, in doubles (exact below 2^53). The
    // product with 10^-8 rounded down is the quotient for every number up to
    // max_av: a number's quotient is a whole number or at least 10^-8 from
    // one, the product's error under 5 x 10^-9; the long test checks each
    // multiple of 10^8 and the number before it.
    const __m512d whole = _mm512_cvtepu64_pd(numbers);
    const __m512d first =
        _mm512_roundscale_pd(_mm512_mul_pd(whole, _mm512_set1_pd(1e-8)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d last = _mm512_fnmadd_pd(first, _mm512_set1_pd(1e8), whole);
    // Each eight-digit part split into four-digit halves: x / 10^4 as the
    // high bits of a product, exact below 10^8.
    const __m512i parts[2] = {_mm512_cvttpd_epu64(first), _mm512_cvttpd_epu64(last)};
    __m512i halves[2];
    for (int i = 0; i < 2; ++i) {
        const __m512i upper = _mm512_srli_epi64(_mm512_mul_epu32(parts[i], _mm512_set1_epi64(0xD1B71759)), 45);
        const __m512i lower = _mm512_sub_epi64(parts[i], _mm512_mul_epu32(upper, _mm512_set1_epi64(10000)));
        halves[i] = _mm512_or_si512(upper, _mm512_slli_epi64(lower, 16));  // 16-bit lanes: upper, lower
    }
    // Each part's halves spread over a 128-bit lane: upper four times, lower four times.
    const __m512i spread_low = _mm512_set_epi16(13, 13, 13, 13, 12, 12, 12, 12, 9, 9, 9, 9, 8, 8, 8, 8, 5, 5, 5, 5, 4,
                                                4, 4, 4, 1, 1, 1, 1, 0, 0, 0, 0);
    const __m512i spread_high = _mm512_add_epi16(spread_low, _mm512_set1_epi16(16));
    const __m512i first_low = eight_digits_of_four(_mm512_permutexvar_epi16(spread_low, halves[0]));
    const __m512i first_high = eight_digits_of_four(_mm512_permutexvar_epi16(spread_high, halves[0]));
    const __m512i last_low = eight_digits_of_four(_mm512_permutexvar_epi16(spread_low, halves[1]));
    const __m512i last_high = eight_digits_of_four(_mm512_permutexvar_epi16(spread_high, halves[1]));
    const __m512i zeros = _mm512_set1_epi8('0');
    low = _mm512_add_epi8(_mm512_packus_epi16(first_low, last_low), zeros);
    high = _mm512_add_epi8(_mm512_packus_epi16(first_high, last_high), zeros);
}

// Output lines of the decoder: "AV", sixteen digits and the line end, three
// to a register; leading zeros are left out when the register is compacted.
constexpr std::size_t number_slot = 2 + 16 + io::line_end.size();
static_assert(3 * number_slot <= 64, "three output lines fill one register");
static_assert(6 * number_slot + 64 <= written_past_full, "the third store of a step ends within the room promised");
// Where each byte of the three slots of register r comes from: indexes
// below 128 pick digits (lines 0 to 3 from 0, lines 4 to 7 from 64, 16 a
// line); the fixed bytes are put in afterwards.
constexpr std::array<std::uint8_t, 64> slot_order(std::size_t r) {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t k = 0; k < 3 * number_slot; ++k) {
        const std::size_t line = 3 * r + k / number_slot, at = k % number_slot;
        if (line < 8 && at >= 2 && at < 18) order[k] = static_cast<std::uint8_t>(16 * line + (at - 2));
    }
    return order;
}
alignas(64) constexpr std::array<std::uint8_t, 64> slot_orders[3] = {slot_order(0), slot_order(1), slot_order(2)};
// The bytes of register r's lines; their first digits; the digits that may
// be leading zeros (all but the last of each line).
constexpr std::array<std::uint64_t, 3> slot_masks(std::size_t from, std::size_t count) {
    std::array<std::uint64_t, 3> masks{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t slot = 0; slot < 3 && 3 * r + slot < 8; ++slot)
            masks[r] |= ((std::uint64_t{1} << count) - 1) << (slot * number_slot + from);
    return masks;
}
constexpr std::array<std::uint64_t, 3> slot_places = slot_masks(0, number_slot);
constexpr std::array<std::uint64_t, 3> slot_first_digits = slot_masks(2, 1);
constexpr std::array<std::uint64_t, 3> slot_zero_places = slot_masks(2, 15);
alignas(64) constexpr std::array<char, 64> slot_fixed = [] {
    std::array<char, 64> bytes{};
    for (std::size_t slot = 0; slot < 3; ++slot) {
        bytes[slot * number_slot] = 'A';
        bytes[slot * number_slot + 1] = 'V';
        for (std::size_t i = 0; i < io::line_end.size(); ++i) bytes[slot * number_slot + 18 + i] = io::line_end[i];
    }
    return bytes;
}();
constexpr __mmask64 slot_fixed_places = [] {
    __mmask64 places = 0;
    for (std::size_t slot = 0; slot < 3; ++slot) {
        places |= __mmask64{3} << (slot * number_slot);
        places |= ((__mmask64{1} << io::line_end.size()) - 1) << (slot * number_slot + 18);
    }
    return places;
}();

}  // namespace

BVCONV_AVX512 Run numbers_to_ids(const char* p, const char* end, char* out, const char* full) noexcept {
    Run run{p, out, 0};
    Lines lines(p);
    const __m512i fixed = _mm512_load_si512(fixed_bytes.data());
    const __m512i order_low = _mm512_load_si512(order_of_half[0].data());
    const __m512i order_high = _mm512_load_si512(order_of_half[1].data());
    while (run.out <= full) {
        const char* digits_end[lines_at_a_time];
        unsigned count[lines_at_a_time];
        for (std::size_t j = 0; j < lines_at_a_time; ++j) {
            const char* line;
            std::size_t length;
            if (!lines.next(end, line, length)) return run;
            std::uint16_t first_two;  // "av" in any case: one load and one comparison
            std::memcpy(&first_two, line, 2);
            const bool prefixed = (first_two | 0x2020) == ('a' | 'v' << 8);
            const std::size_t digits = length - 2 * static_cast<std::size_t>(prefixed);
            if (digits - 1 >= 16) return run;  // none, or too many for the fast path
            digits_end[j] = line + length;
            count[j] = static_cast<unsigned>(digits);
        }
        __mmask64 bad = 0, mask_low = 0, mask_high = 0;
        const __m512i text_low = four_numbers(digits_end, count, mask_low);
        const __m512i text_high = four_numbers(digits_end + 4, count + 4, mask_high);
        const __m512i av =
            _mm512_permutex2var_epi64(values(text_low, mask_low, bad), _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14),
                                      values(text_high, mask_high, bad));
        if (bad != 0 || _mm512_cmpgt_epu64_mask(av, _mm512_set1_epi64(static_cast<long long>(bvid::max_av))) != 0)
            return run;
        __m512i low_symbols, high_symbols;
        encode(av, low_symbols, high_symbols);
        high_symbols = _mm512_mask_mov_epi8(high_symbols, fixed_mask, fixed);
        _mm512_storeu_si512(run.out, _mm512_permutex2var_epi8(low_symbols, order_low, high_symbols));
        _mm512_storeu_si512(run.out + 4 * out_line, _mm512_permutex2var_epi8(low_symbols, order_high, high_symbols));
        run.out += lines_at_a_time * out_line;
        run.next = lines.rest();
        run.lines += lines_at_a_time;
    }
    return run;
}

BVCONV_AVX512 Run ids_to_numbers(const char* p, const char* end, char* out, const char* full) noexcept {
    Run run{p, out, 0};
    Lines lines(p);
    const __m512i fixed = _mm512_load_si512(slot_fixed.data());
    while (run.out <= full) {
        const char* starts[lines_at_a_time];
        for (std::size_t j = 0; j < lines_at_a_time; ++j) {
            std::size_t length;
            if (!lines.next(end, starts[j], length) || length != bvid::id_length) return run;
        }
        __mmask64 bad = 0;
        const __m512i t = _mm512_permutex2var_epi64(written_numbers(four_ids(starts), bad),
                                                    _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14),
                                                    written_numbers(four_ids(starts + 4), bad));
        // Only a real id's number lies in [2^51, 2^52).
        if (bad != 0 || _mm512_cmpneq_epi64_mask(_mm512_srli_epi64(t, scheme::av_bits), _mm512_set1_epi64(1)) != 0)
            return run;
        const __m512i av =
            _mm512_xor_si512(_mm512_and_si512(t, _mm512_set1_epi64(static_cast<long long>(bvid::max_av))),
                             _mm512_set1_epi64(static_cast<long long>(scheme::xor_code)));
        __m512i digits_low, digits_high;
        decimal_digits(av, digits_low, digits_high);
        for (std::size_t r = 0; r < 3; ++r) {
            const __m512i lines_of_r = _mm512_mask_mov_epi8(
                _mm512_permutex2var_epi8(digits_low, _mm512_load_si512(slot_orders[r].data()), digits_high),
                slot_fixed_places, fixed);
            // Each line's leading zeros: the run of '0's from its first digit
            // (never its last), which adding 1 at the first digit carries
            // through and clears.
            const std::uint64_t zeros =
                _mm512_mask_cmpeq_epi8_mask(slot_zero_places[r], lines_of_r, _mm512_set1_epi8('0'));
            const std::uint64_t keep = slot_places[r] & ~(zeros & ~(zeros + slot_first_digits[r]));
            _mm512_storeu_si512(run.out, _mm512_maskz_compress_epi8(keep, lines_of_r));
            run.out += _mm_popcnt_u64(keep);
        }
        run.next = lines.rest();
        run.lines += lines_at_a_time;
    }
    return run;
}

#else

Run numbers_to_ids(const char* p, const char*, char* out, const char*) noexcept { return {p, out, 0}; }
Run ids_to_numbers(const char* p, const char*, char* out, const char*) noexcept { return {p, out, 0}; }

#endif

}  // namespace bvconv::lanes::avx512
