// Lines of AV numbers and of BV ids converted eight at a time with AVX2:
// the avx2 implementation's lines kernels (kernels.h), on the lines that
// generic/lines.h finds. Each line is read with 16-byte loads from its
// start; each output line is written with 16-byte stores whose bytes past
// the line the next one covers (the room past the lines is within
// lanes_room).
#include "../kernels.h"

#if BVID_X86_KERNELS

#include <bit>
#include <cstring>

#include "lanes.h"

namespace bvid::detail::avx2 {

#include "../generic/kernels.h"

namespace {

// The bytes c of 64 bytes, a bit each.
BVID_AVX2 std::uint64_t bytes_at(const char* window, char c) noexcept {
    const __m256i wanted = _mm256_set1_epi8(c);
    const auto low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)), wanted)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 32)), wanted)));
    return std::uint64_t{high} << 32 | low;
}

// The LF bytes of 64 bytes, a bit each.
BVID_AVX2 std::uint64_t line_feeds_at(const char* window) noexcept { return bytes_at(window, '\n'); }
constexpr std::size_t line_reach = 16;

// The values of two lines' digits (at most 16 each, from digits[j], count[j]
// of them), in the low 64 bits of a lane each; `bad` gets whether any of
// them is not a digit.
BVID_AVX2 __m256i two_numbers(const char* const* digits, const unsigned* count, bool& bad) noexcept {
    const __m256i text = load_two(digits[0], digits[1]);
    const __m256i align = load_two(reinterpret_cast<const char*>(right_align + count[0]),
                                   reinterpret_cast<const char*>(right_align + count[1]));
    const __m256i values = _mm256_shuffle_epi8(_mm256_sub_epi8(text, _mm256_set1_epi8('0')), align);
    const __m256i nine = _mm256_set1_epi8(9);
    bad |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(values, nine), nine))) !=
           0xFFFF'FFFFu;
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x010A));  // 10a + b
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));  // 100ab + cd
    const __m256i eights =
        _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(fours, 32));
    return _mm256_add_epi64(_mm256_mul_epu32(eights, _mm256_set1_epi64x(100000000)), _mm256_srli_si256(eights, 8));
}

// Eight decimal digits of each of two numbers below 10^8, as sixteen-bit
// lanes, a lane each: the number's four-digit halves spread over it (the
// first four times, then the second), each divided by 1000, 100, 10 and 1
// with multiplications of the high halves of sixteen-bit products, less ten
// times the digits before.
BVID_AVX2 __m256i eight_digits_of_two(__m256i spread) noexcept {
    // 4x, times 8389 / 2^23, 5243 / 2^19, 13108 / 2^17 and 1 / 2 (about
    // 1 / 1000, 1 / 100, 1 / 10 and 1), in two steps of high halves.
    const __m256i v = _mm256_slli_epi16(spread, 2);
    const __m256i quotients =
        _mm256_mulhi_epu16(_mm256_mulhi_epu16(v, _mm256_set1_epi64x(static_cast<long long>(0x8000'3334'147B'20C5))),
                           _mm256_set1_epi64x(static_cast<long long>(0x8000'2000'0800'0080)));
    return _mm256_sub_epi16(quotients, _mm256_slli_epi64(_mm256_mullo_epi16(quotients, _mm256_set1_epi16(10)), 16));
}

// The two four-digit halves of whole x below 10^8 (in doubles), in the
// first two sixteen-bit lanes of each 64-bit lane: (x + 0.5) / 10^4 is at
// least 0.5 / 10^4 from a whole number, far more than the product's error.
BVID_AVX2 __m256i four_digit_halves(__m256d x) noexcept {
    const __m256d upper = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(x, _mm256_set1_pd(0.5)), _mm256_set1_pd(1e-4)));
    const __m256d lower = _mm256_fnmadd_pd(upper, _mm256_set1_pd(1e4), x);
    return _mm256_or_si256(to_integer(upper), _mm256_slli_epi64(to_integer(lower), 16));
}

// The sixteen ASCII digits of two numbers below 10^16, a lane each, from
// the four-digit halves of their first and last eight digits (in the 64-bit
// lanes that `pick` picks, first for lane 0, then for lane 1).
template <int pick>
BVID_AVX2 __m256i sixteen_digits_of_two(__m256i upper_halves, __m256i lower_halves) noexcept {
    // Each number's halves spread over a lane: the first half four times,
    // the second four times.
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                            0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3);
    const __m256i high = eight_digits_of_two(_mm256_shuffle_epi8(_mm256_permute4x64_epi64(upper_halves, pick), spread));
    const __m256i low = eight_digits_of_two(_mm256_shuffle_epi8(_mm256_permute4x64_epi64(lower_halves, pick), spread));
    return _mm256_add_epi8(_mm256_packus_epi16(high, low), _mm256_set1_epi8('0'));
}

// The sixteen ASCII digits (leading zeros included) of four numbers below
// 10^16, a lane a number: numbers 0 and 1 in `first`, 2 and 3 in `second`.
BVID_AVX2 void decimal_digits(__m256i numbers, __m256i& first, __m256i& second) noexcept {
    // The first and last eight digits, in doubles (exact below 2^53). The
    // product with 10^-8 rounded down is the quotient for every number up to
    // max_av: a number's quotient is a whole number or at least 10^-8 from
    // one, the product's error under 5 x 10^-9; the long test checks each
    // multiple of 10^8 and the number before it.
    const __m256d whole = to_double(numbers);
    const __m256d upper = _mm256_floor_pd(_mm256_mul_pd(whole, _mm256_set1_pd(1e-8)));
    const __m256d lower = _mm256_fnmadd_pd(upper, _mm256_set1_pd(1e8), whole);
    const __m256i upper_halves = four_digit_halves(upper);
    const __m256i lower_halves = four_digit_halves(lower);
    first = sixteen_digits_of_two<0b01'01'00'00>(upper_halves, lower_halves);
    second = sixteen_digits_of_two<0b11'11'10'10>(upper_halves, lower_halves);
}

// Writes two lines of "AV", a number without its leading zeros and the
// line end, from the sixteen digits in each lane; returns where the next
// line goes.
template <std::size_t end_size>
BVID_AVX2 char* write_two_numbers(__m256i digits, char* out) noexcept {
    constexpr std::string_view end = line_end_of(end_size);
    const auto zeros =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(digits, _mm256_set1_epi8('0'))));
    const __m128i lanes[2] = {_mm256_castsi256_si128(digits), _mm256_extracti128_si256(digits, 1)};
    for (std::size_t lane = 0; lane < 2; ++lane) {
        // The leading zeros, all but the last digit.
        const std::uint32_t significant = ~(zeros >> (16 * lane)) | 0x8000u;
        const auto leading = static_cast<std::size_t>(_tzcnt_u32(significant));
        const __m128i kept =
            _mm_shuffle_epi8(lanes[lane], _mm_loadu_si128(reinterpret_cast<const __m128i*>(drop_first + leading)));
        std::memcpy(out, "AV", 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), kept);
        out += 2 + 16 - leading;
        std::memcpy(out, end.data(), end_size);
        out += end_size;
    }
    return out;
}

// Eight lines of digits to ids (generic/lines.h).
template <std::size_t end_size>
struct IdsOfNumbers {
    static constexpr std::size_t line = bvid::id_length + end_size;
    static_assert(8 * line + 4 <= lanes_room, "the last store of a step ends within the room promised");

    BVID_AVX2 IdsOfNumbers() noexcept : fixed(load(id_fixed(line_end_of(end_size)))) {}

    BVID_AVX2 bool operator()(const char* const* digits, const unsigned* count, char* out) const noexcept {
        bool bad = false;
        __m256i values[4];
        for (std::size_t m = 0; m < 4; ++m) values[m] = two_numbers(digits + 2 * m, count + 2 * m, bad);
        const __m256i first = low_halves(values[0], values[1]);
        const __m256i last = low_halves(values[2], values[3]);
        const __m256i over =
            _mm256_or_si256(_mm256_srli_epi64(first, bvid::av_bits), _mm256_srli_epi64(last, bvid::av_bits));
        if (bad || !_mm256_testz_si256(over, over)) return false;
        store_eight_ids<line>(first, last, symbols, fixed, out);
        return true;
    }

    Symbols symbols;
    __m256i fixed;
};

// Of bytes [64 half, 64 half + 64) of eight lines of `stride` bytes, the
// bytes [from, from + count) of each line, a bit each.
constexpr std::uint64_t even_places(std::size_t stride, std::size_t half, std::size_t from, std::size_t count) {
    std::uint64_t bits = 0;
    for (std::size_t at = 64 * half; at < 64 * half + 64 && at < 8 * stride; ++at)
        if (at % stride >= from && at % stride < from + count) bits |= std::uint64_t{1} << (at - 64 * half);
    return bits;
}

// Eight lines of ids to numbers (generic/lines.h).
template <std::size_t end_size>
struct NumbersOfIds {
    static_assert(8 * (2 + 16 + end_size) <= lanes_room, "the stores of a step end within the room promised");

    BVID_AVX2 NumbersOfIds() noexcept {}

    // The bytes even_lines() reads from p.
    static constexpr std::size_t even_reach = 128;

    // Eight lines of exactly an id and a line end each, all LF or all CR LF,
    // from p: the lines' starts need no search. Where they are, their
    // numbers go to out and p moves past them; otherwise, or for a line
    // that is no id, nothing changes and the answer is false.
    BVID_AVX2 bool even_lines(const char*& p, char*& out) const noexcept {
        return p[bvid::id_length] == '\n' ? lines_of<bvid::id_length + 1>(p, out)
                                          : lines_of<bvid::id_length + 2>(p, out);
    }

    template <std::size_t stride>
    BVID_AVX2 bool lines_of(const char*& p, char*& out) const noexcept {
        constexpr std::size_t cr_size = stride - bvid::id_length - 1;
        constexpr std::uint64_t span[2] = {even_places(stride, 0, 0, stride), even_places(stride, 1, 0, stride)};
        constexpr std::uint64_t lfs[2] = {even_places(stride, 0, stride - 1, 1), even_places(stride, 1, stride - 1, 1)};
        constexpr std::uint64_t crs[2] = {even_places(stride, 0, bvid::id_length, cr_size),
                                          even_places(stride, 1, bvid::id_length, cr_size)};
        for (std::size_t half = 0; half < 2; ++half) {
            // The line ends where they belong, and no other LF among the lines' bytes.
            if ((bytes_at(p + 64 * half, '\n') & span[half]) != lfs[half]) return false;
            if constexpr (cr_size != 0)
                if ((bytes_at(p + 64 * half, '\r') & crs[half]) != crs[half]) return false;
        }
        const char* starts[8];
        for (std::size_t j = 0; j < 8; ++j) starts[j] = p + stride * j;
        char* const written = (*this)(starts, out);
        if (written == nullptr) return false;
        out = written;
        p += 8 * stride;
        return true;
    }

    BVID_AVX2 char* operator()(const char* const* starts, char* out) const noexcept {
        unsigned wrong = 0;
        __m256i t[4];
        for (std::size_t m = 0; m < 4; ++m) {
            unsigned wrong_two = 0;
            t[m] = reader.written_numbers(load_two(starts[2 * m], starts[2 * m + 1]), wrong_two);
            wrong |= wrong_two;
        }
        const __m256i first = low_halves(t[0], t[1]);
        const __m256i last = low_halves(t[2], t[3]);
        if ((wrong | not_real(first) | not_real(last)) != 0) return nullptr;
        for (const __m256i four : {first, last}) {
            __m256i digits_01, digits_23;
            decimal_digits(unscramble(four), digits_01, digits_23);
            out = write_two_numbers<end_size>(digits_01, out);
            out = write_two_numbers<end_size>(digits_23, out);
        }
        return out;
    }

    IdReader reader;
};

}  // namespace

#define BVID_KERNEL BVID_AVX2
#include "../generic/lines.h"
#undef BVID_KERNEL

}  // namespace bvid::detail::avx2

#endif
