#include "conversion/encoder.h"

#include <limits>
#include <span>

#include "bvid/detail/id51_steps.h"
#include "bvid/id51.h"
#include "console.h"
#include "conversion/code_tables.h"
#include "conversion/run_frame.h"
#include "conversion/trace_lines.h"
#include "digits.h"
#include "num.h"

namespace abtrans {

namespace {

EncoderData encoder_data;

constexpr std::int64_t int_min = std::numeric_limits<int>::min();
constexpr std::int64_t int_max = std::numeric_limits<int>::max();

[[nodiscard]] constexpr bool fits_int(std::int64_t v) noexcept { return v >= int_min && v <= int_max; }

constexpr std::size_t decimal_digits(std::uint64_t n) {
    std::size_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// A long token reaches the conversion as Token::conversion_text, which keeps
// the prefix in its head and puts every other byte before the tail at least
// tail_capacity places from the end. There both readings take '0' as
// nothing and fail on any other byte: the lenient reading leaves the int
// range, the digit reading the 51-bit range.
static_assert(Token::head_capacity >= 2);
static_assert(Token::tail_capacity >= decimal_digits(static_cast<std::uint64_t>(int_max)));
static_assert(Token::tail_capacity >= decimal_digits(bvid::max_av));

void write_encoder_trace(const EncoderData& d) {
    const std::span<const int> bits(d.abt2.data(), static_cast<std::size_t>(d.cnt));
    const auto digits = static_cast<std::size_t>(d.digits);
    write_value_line(d.abt);
    write_joined_line(bits);
    write_joined_line(std::span<const int>(yihuo));
    write_joined_line(std::span<const int>(d.abt3.data(), static_cast<std::size_t>(bit_count)));
    write_value_line(d.abt4);
    write_value_line(d.abt5);
    write_spaced_line(std::span<const int>(d.abt6.data(), digits));
    write_joined_line(std::span<const char>(d.abt7.data(), digits));
    write_joined_line(std::span<const char>(d.abt8.data(), digits));
}

// Trace of an encoding by the 51-bit scheme: the AV number, with the marker
// bit set, scrambled; its nine digits (least significant first) and their
// symbols; the ten symbols of the id.
void write_encoder_trace_51(std::uint64_t av, const EncoderData& d) {
    const std::uint64_t t = bvid::detail::scramble(av);
    const bvid::detail::Digits digits = bvid::detail::to_digits(t);
    std::array<int, bvid::detail::digit_count> values{};
    std::array<char, bvid::detail::digit_count> symbols{};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        values[i] = digits[i];
        symbols[i] = bvid::alphabet[digits[i]];
    }
    write_value_line(av);
    write_value_line(bvid::detail::marker | av);
    write_value_line(t);
    write_spaced_line(std::span<const int>(values));
    write_joined_line(std::span<const char>(symbols));
    write_joined_line(std::span<const char>(d.abt8.data(), bvid::symbols_length));
}

}  // namespace

std::optional<int> parse_lenient_number(std::string_view token) noexcept {
    std::int64_t sum = 0;
    const std::size_t s = token.size();
    for (std::size_t p = s; p-- > 2;) {
        std::int64_t temp = static_cast<signed char>(token[p]) - 48;
        for (std::size_t times = s - 1 - p; times > 0 && temp != 0; --times) {
            temp *= 10;
            if (!fits_int(temp)) return std::nullopt;
        }
        sum += temp;
        if (!fits_int(sum)) return std::nullopt;
    }
    return static_cast<int>(sum);
}

std::optional<std::uint64_t> parse_av_number(std::string_view token) noexcept {
    if (token.size() <= 2) return std::nullopt;
    std::uint64_t n = 0;
    if (bvid::detail::read_decimal(token.substr(2), n) != bvid::detail::DecimalRead::number || n > bvid::max_av)
        return std::nullopt;
    return n;
}

bool encode_28bit(std::string_view token, EncoderData& d) noexcept {
    const std::optional<int> parsed = parse_lenient_number(token);
    if (!parsed || *parsed >= static_cast<std::int64_t>(value_limit)) return false;
    d.abt = *parsed;
    d.cnt = 0;
    for (int rest = d.abt; rest > 0; rest /= 2) d.abt1[static_cast<std::size_t>(d.cnt++)] = rest % 2;
    for (int k = 0; k < d.cnt; ++k)
        d.abt2[static_cast<std::size_t>(k)] = d.abt1[static_cast<std::size_t>(d.cnt - 1 - k)];
    for (int k = d.cnt - 1; k >= 0; --k) {
        const auto q = static_cast<std::size_t>(k + bit_count - d.cnt);
        d.abt3[q] = yihuo[q] != d.abt2[static_cast<std::size_t>(k)] ? 1 : 0;
    }
    for (int k = 0; k <= bit_count - 1 - d.cnt; ++k)
        d.abt3[static_cast<std::size_t>(k)] = yihuo[static_cast<std::size_t>(k)];
    for (std::size_t k = 0; k < static_cast<std::size_t>(bit_count); ++k) d.abt4 += d.abt3[k] * binn[27 - k];
    d.abt5 = static_cast<std::uint64_t>(d.abt4) + offset;
    d.digits = 0;
    for (std::uint64_t rest = d.abt5; rest != 0; rest /= 58)
        d.abt6[static_cast<std::size_t>(d.digits++)] = static_cast<int>(rest % 58);
    for (std::size_t k = 0; k < static_cast<std::size_t>(d.digits); ++k)
        d.abt7[k] = ukey[static_cast<std::size_t>(d.abt6[k])];
    for (std::size_t k = 0; k < static_cast<std::size_t>(d.digits); ++k)
        d.abt8[k] = d.abt7[static_cast<std::size_t>(rand[k])];
    return true;
}

Scheme encode_token(std::string_view token, EncoderData& d) noexcept {
    d = EncoderData{};
    if (encode_28bit(token, d)) return Scheme::bits28;
    const std::optional<std::uint64_t> av = parse_av_number(token);
    bvid::Id id{};
    if (!av || !bvid::encode(*av, id)) return Scheme::none;
    for (std::size_t k = 0; k < bvid::symbols_length; ++k) d.abt8[k] = id[bvid::prefix_length + k];
    return Scheme::bits51;
}

std::optional<std::array<char, 10>> abtrans() {
    const int enoutput = beginparse(Text::mode_encoding);
    const std::string_view token = num.conversion_text();
    const Scheme scheme = encode_token(token, encoder_data);
    if (enoutput == 1) {
        if (scheme == Scheme::bits28) write_encoder_trace(encoder_data);
        if (scheme == Scheme::bits51) write_encoder_trace_51(parse_av_number(token).value_or(0), encoder_data);
    }
    endparse();
    if (scheme == Scheme::none) return std::nullopt;
    std::array<char, 10> symbols{};
    for (std::size_t k = 0; k < symbols.size(); ++k) symbols[k] = encoder_data.abt8[k];
    return symbols;
}

}  // namespace abtrans
