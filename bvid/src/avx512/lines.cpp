// Lines of AV numbers and of BV ids converted eight at a time with AVX-512
// (F, BW, DQ, VL, VBMI, VBMI2 and IFMA): the avx512 implementation's lines
// kernels (kernels.h), on the lines that generic/lines.h finds. Each works
// for either line end of the output, the tables built for each.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include <bit>
#include <cstring>

#include "../lanes_shared.h"
#include "lanes.h"

namespace bvid::detail::avx512 {

#include "../generic/kernels.h"

namespace {

// The LF bytes of 64 bytes, a bit each.
BVID_AVX512 std::uint64_t line_feeds_at(const char* window) noexcept {
    std::uint64_t lfs = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(window), _mm512_set1_epi8('\n'));
    // Into a general register once: a compiler may otherwise keep the
    // mask in a mask register and move it back and forth for every line,
    // a few cycles each way on the critical path.
    __asm__("" : "+r"(lfs));
    return lfs;
}
// Only the test for "av" reads past a line's bytes, and only its end's.
constexpr std::size_t line_reach = 1;

// The digits of four lines, right-aligned in the four 128-bit lanes of a
// register with zeros before them. Only the digits are read: the masked
// bytes of a load are never touched.
BVID_AVX512 __m512i four_numbers(const char* const* digits_end, const unsigned* count, __mmask64& digit_mask) noexcept {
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
BVID_AVX512 __m512i values(__m512i text, __mmask64 digit_mask, __mmask64& bad) noexcept {
    const __m512i digits = _mm512_maskz_sub_epi8(digit_mask, text, _mm512_set1_epi8('0'));
    bad |= _mm512_mask_cmpgt_epu8_mask(digit_mask, digits, _mm512_set1_epi8(9));
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));  // 10a + b
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));  // 100ab + cd
    const __m512i eights =
        _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)), _mm512_srli_epi64(fours, 32));
    return _mm512_add_epi64(_mm512_mul_epu32(eights, _mm512_set1_epi64(100000000)), _mm512_bsrli_epi128(eights, 8));
}

// Four lines' twelve bytes, one line a 128-bit lane.
BVID_AVX512 __m512i four_ids(const char* const* starts) noexcept {
    __m512i v = _mm512_setzero_si512();
    for (unsigned lane = 0; lane < 4; ++lane) {
        const auto from = reinterpret_cast<std::uintptr_t>(starts[lane]) - 16 * lane;
        v = _mm512_mask_loadu_epi8(v, __mmask64{0xFFF} << (16 * lane), reinterpret_cast<const void*>(from));
    }
    return v;
}

// Eight decimal digits of x < 10^8 for each of four numbers, as sixteen-bit
// lanes, eight a number, a 128-bit lane each: the number's four-digit
// halves, each divided by 1000, 100, 10 and 1 with multiplications of the
// high halves of sixteen-bit products, less ten times the digits before.
BVID_AVX512 __m512i eight_digits_of_four(__m512i halves_of_four) noexcept {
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
BVID_AVX512 void decimal_digits(__m512i numbers, __m512i& low, __m512i& high) noexcept {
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

// Output lines of the encoder: an id and its line end, four to a register,
// the register of each half of a step (lines 0 to 3, 4 to 7) from its own
// order (lanes.h).
template <std::size_t end_size>
struct IdLines {
    static constexpr std::size_t line = bvid::id_length + end_size;
    static_assert(4 * line <= 64, "four output lines fill one register");
    static_assert(4 * line + 64 <= lanes_room, "the second store of a step ends within the room promised");
    alignas(64) static constexpr std::array<std::uint8_t, 64> orders[2] = {output_order(0, end_size),
                                                                           output_order(4 * line, end_size)};
    alignas(64) static constexpr std::array<char, 64> fixed = fixed_bytes(line_end_of(end_size));
    static constexpr __mmask64 fixed_mask = fixed_places(end_size);
};

// Output lines of the decoder: "AV", sixteen digits and the line end, three
// to a register; leading zeros are left out when the register is compacted.
// Where each byte of the three slots of register r comes from: indexes
// below 128 pick digits (lines 0 to 3 from 0, lines 4 to 7 from 64, 16 a
// line); the fixed bytes are put in afterwards.
constexpr std::array<std::uint8_t, 64> slot_order(std::size_t r, std::size_t slot) {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t k = 0; k < 3 * slot; ++k) {
        const std::size_t line = 3 * r + k / slot, at = k % slot;
        if (line < 8 && at >= 2 && at < 18) order[k] = static_cast<std::uint8_t>(16 * line + (at - 2));
    }
    return order;
}
// Of each line of register r, the bytes [from, from + count).
constexpr std::array<std::uint64_t, 3> slot_masks(std::size_t slot, std::size_t from, std::size_t count) {
    std::array<std::uint64_t, 3> masks{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t line = 0; line < 3 && 3 * r + line < 8; ++line)
            masks[r] |= ((std::uint64_t{1} << count) - 1) << (line * slot + from);
    return masks;
}
constexpr std::array<char, 64> slot_fixed(std::size_t slot, std::string_view end) {
    std::array<char, 64> bytes{};
    for (std::size_t line = 0; line < 3; ++line) {
        bytes[line * slot] = 'A';
        bytes[line * slot + 1] = 'V';
        for (std::size_t i = 0; i < end.size(); ++i) bytes[line * slot + 18 + i] = end[i];
    }
    return bytes;
}
constexpr __mmask64 slot_fixed_places(std::size_t slot, std::size_t end_size) {
    __mmask64 places = 0;
    for (std::size_t line = 0; line < 3; ++line) {
        places |= __mmask64{3} << (line * slot);
        places |= ((__mmask64{1} << end_size) - 1) << (line * slot + 18);
    }
    return places;
}
template <std::size_t end_size>
struct NumberLines {
    static constexpr std::size_t slot = 2 + 16 + end_size;
    static_assert(3 * slot <= 64, "three output lines fill one register");
    static_assert(6 * slot + 64 <= lanes_room, "the third store of a step ends within the room promised");
    alignas(64) static constexpr std::array<std::uint8_t, 64> orders[3] = {slot_order(0, slot), slot_order(1, slot),
                                                                           slot_order(2, slot)};
    // The bytes of register r's lines; their first digits; the digits that
    // may be leading zeros (all but the last of each line).
    static constexpr std::array<std::uint64_t, 3> places = slot_masks(slot, 0, slot);
    static constexpr std::array<std::uint64_t, 3> first_digits = slot_masks(slot, 2, 1);
    static constexpr std::array<std::uint64_t, 3> zero_places = slot_masks(slot, 2, 15);
    alignas(64) static constexpr std::array<char, 64> fixed = slot_fixed(slot, line_end_of(end_size));
    static constexpr __mmask64 fixed_places = slot_fixed_places(slot, end_size);
};

// Eight lines of digits to ids (generic/lines.h).
template <std::size_t end_size>
struct IdsOfNumbers {
    using Out = IdLines<end_size>;

    BVID_AVX512 IdsOfNumbers() noexcept
        : fixed(_mm512_load_si512(Out::fixed.data())),
          order_low(_mm512_load_si512(Out::orders[0].data())),
          order_high(_mm512_load_si512(Out::orders[1].data())) {}

    BVID_AVX512 bool operator()(const char* const* digits, const unsigned* count, char* out) const noexcept {
        const char* digits_end[lanes_lines];
        for (std::size_t j = 0; j < lanes_lines; ++j) digits_end[j] = digits[j] + count[j];
        __mmask64 bad = 0, mask_low = 0, mask_high = 0;
        const __m512i text_low = four_numbers(digits_end, count, mask_low);
        const __m512i text_high = four_numbers(digits_end + 4, count + 4, mask_high);
        const __m512i av =
            _mm512_permutex2var_epi64(values(text_low, mask_low, bad), _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14),
                                      values(text_high, mask_high, bad));
        if (bad != 0 || _mm512_cmpgt_epu64_mask(av, _mm512_set1_epi64(static_cast<long long>(bvid::max_av))) != 0)
            return false;
        __m512i low_symbols, high_symbols;
        encode(av, low_symbols, high_symbols);
        high_symbols = _mm512_mask_mov_epi8(high_symbols, Out::fixed_mask, fixed);
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(low_symbols, order_low, high_symbols));
        _mm512_storeu_si512(out + 4 * Out::line, _mm512_permutex2var_epi8(low_symbols, order_high, high_symbols));
        return true;
    }

    __m512i fixed, order_low, order_high;
};

// Where the bytes of four ids, stride bytes apart from byte 0 on, go: one a
// 128-bit lane (its last four bytes get anything).
constexpr std::array<std::uint8_t, 64> ids_at_stride(std::size_t stride) {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t k = 0; k < 64; ++k)
        order[k] = static_cast<std::uint8_t>(stride * (k / 16) + (k % 16 < bvid::id_length ? k % 16 : 0));
    return order;
}
// Of the first four lines of stride bytes, the places of `end`'s bytes.
constexpr std::uint64_t line_end_places(std::size_t stride, std::size_t end_size) {
    std::uint64_t places = 0;
    for (std::size_t line = 0; line < 4; ++line)
        places |= ((std::uint64_t{1} << end_size) - 1) << (stride * line + bvid::id_length);
    return places;
}

// Of 64 bytes, the LFs among the first `span` and the CRs at `cr_places`.
BVID_AVX512 std::uint64_t line_end_bytes(__m512i bytes, std::uint64_t span, std::uint64_t cr_places) noexcept {
    return (_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) & span) |
           (_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')) & cr_places);
}

// Eight lines of ids to numbers (generic/lines.h).
template <std::size_t end_size>
struct NumbersOfIds {
    using Out = NumberLines<end_size>;

    BVID_AVX512 NumbersOfIds() noexcept : fixed(_mm512_load_si512(Out::fixed.data())) {}

    // The bytes even_lines() reads from p.
    static constexpr std::size_t even_reach = 4 * (bvid::id_length + 2) + 64;

    // Eight lines of exactly an id and a line end each, all LF or all CR LF,
    // from p: the lines' starts need no search. Where they are, their
    // numbers go to out and p moves past them; otherwise, or for a line
    // that is no id, nothing changes and the answer is false.
    BVID_AVX512 bool even_lines(const char*& p, char*& out) const noexcept {
        return p[bvid::id_length] == '\n' ? lines_of<bvid::id_length + 1>(p, out)
                                          : lines_of<bvid::id_length + 2>(p, out);
    }

    BVID_AVX512 char* operator()(const char* const* starts, char* out) const noexcept {
        return numbers(four_ids(starts), four_ids(starts + 4), out);
    }

    template <std::size_t stride>
    BVID_AVX512 bool lines_of(const char*& p, char*& out) const noexcept {
        alignas(64) static constexpr std::array<std::uint8_t, 64> order = ids_at_stride(stride);
        constexpr std::uint64_t span = (std::uint64_t{1} << (4 * stride)) - 1;
        constexpr std::uint64_t lf_places =
            line_end_places(stride, stride - bvid::id_length) & ~line_end_places(stride, stride - bvid::id_length - 1);
        constexpr std::uint64_t cr_places = line_end_places(stride, stride - bvid::id_length - 1);
        const __m512i first = _mm512_loadu_si512(p), second = _mm512_loadu_si512(p + 4 * stride);
        // Each half's line ends where they belong, and no other LF.
        if (line_end_bytes(first, span, cr_places) != (lf_places | cr_places) ||
            line_end_bytes(second, span, cr_places) != (lf_places | cr_places))
            return false;
        const __m512i gather = _mm512_load_si512(order.data());
        char* const written =
            numbers(_mm512_permutexvar_epi8(gather, first), _mm512_permutexvar_epi8(gather, second), out);
        if (written == nullptr) return false;
        out = written;
        p += 8 * stride;
        return true;
    }

    // The lines of the numbers the ids in the 128-bit lanes of low (lines 0
    // to 3) and high (4 to 7) write, or nullptr for a line that is no id.
    BVID_AVX512 char* numbers(__m512i low, __m512i high, char* out) const noexcept {
        __mmask64 bad = 0;
        const __m512i t = _mm512_permutex2var_epi64(
            written_numbers(low, bad), _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), written_numbers(high, bad));
        // Only a real id's number lies in [2^51, 2^52).
        if (bad != 0 || _mm512_cmpneq_epi64_mask(_mm512_srli_epi64(t, bvid::av_bits), _mm512_set1_epi64(1)) != 0)
            return nullptr;
        const __m512i av =
            _mm512_xor_si512(_mm512_and_si512(t, _mm512_set1_epi64(static_cast<long long>(bvid::max_av))),
                             _mm512_set1_epi64(static_cast<long long>(scheme::xor_code)));
        __m512i digits_low, digits_high;
        decimal_digits(av, digits_low, digits_high);
        for (std::size_t r = 0; r < 3; ++r) {
            const __m512i lines_of_r = _mm512_mask_mov_epi8(
                _mm512_permutex2var_epi8(digits_low, _mm512_load_si512(Out::orders[r].data()), digits_high),
                Out::fixed_places, fixed);
            // Each line's leading zeros: the run of '0's from its first digit
            // (never its last), which adding 1 at the first digit carries
            // through and clears.
            const std::uint64_t zeros =
                _mm512_mask_cmpeq_epi8_mask(Out::zero_places[r], lines_of_r, _mm512_set1_epi8('0'));
            const std::uint64_t keep = Out::places[r] & ~(zeros & ~(zeros + Out::first_digits[r]));
            _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, lines_of_r));
            out += _mm_popcnt_u64(keep);
        }
        return out;
    }

    __m512i fixed;
};

}  // namespace

#define BVID_KERNEL BVID_AVX512
#include "../generic/lines.h"
#undef BVID_KERNEL

}  // namespace bvid::detail::avx512

#endif
