#include "conversion/decoder.h"

#include "bvid/detail/id51_steps.h"
#include "bvid/id51.h"
#include "console.h"
#include "conversion/code_tables.h"
#include "conversion/run_frame.h"
#include "conversion/trace_lines.h"
#include "num.h"

namespace abtrans {

namespace {

// Place of each byte in the standard base-58 order, -1 where it has none.
constexpr std::array<int, 256> standard_places = [] {
    std::array<int, 256> places{};
    for (auto& p : places) p = -1;
    for (std::size_t i = 0; i < standard_base58_order.size(); ++i)
        places[static_cast<unsigned char>(standard_base58_order[i])] = static_cast<int>(i);
    return places;
}();

DecoderData decoder_data;

// Every token either scheme can decode is kept whole; a longer token reaches
// the conversion as a text still too long for both.
static_assert(Token::whole_capacity >= static_cast<std::size_t>(id_length) && Token::whole_capacity >= bvid::id_length);

template <typename T>
std::span<const T> used(const std::array<T, 30>& slots, int from, int to) {
    return std::span<const T>(slots).subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

void write_decoder_trace(const DecoderData& d) {
    write_spaced_line(used(d.batemp, 2, d.s));
    write_spaced_line(used(d.bat2, 2, d.s));
    write_spaced_line(used(d.bat3, 2, d.s));
    write_value_line(d.bat4);
    write_value_line(d.bat5);
    write_joined_line(used(d.bat6, 0, bit_count));
    write_joined_line(std::span<const int>(yihuo));
    write_joined_line(used(d.bat7, 0, bit_count));
    write_value_line(d.bat8);
}

// Trace of a decoding by the 51-bit scheme: the symbols, the digit values
// (least significant first), the number they write, its low 51 bits, and
// the AV number.
void write_decoder_trace_51(std::string_view token) {
    const std::string_view symbols = token.substr(bvid::prefix_length);
    write_spaced_line(std::span<const char>(symbols.data(), symbols.size()));
    bvid::detail::Digits digits{};
    (void)bvid::detail::read_digits(symbols, digits);  // checked by the caller
    std::array<int, bvid::detail::digit_count> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = digits[i];
    write_spaced_line(std::span<const int>(values));
    const std::uint64_t t = bvid::detail::from_digits(digits);
    write_value_line(t);
    write_value_line(t & bvid::max_av);
    write_value_line(bvid::detail::unscramble(t));
}

}  // namespace

std::uint64_t lenient_symbol_value(char c) noexcept {
    const int place = standard_places[static_cast<unsigned char>(c)];
    return place < 0 ? 0 : static_cast<std::uint64_t>(key[static_cast<std::size_t>(place)]);
}

bool decode_28bit(std::string_view token, DecoderData& d) noexcept {
    if (token.size() > static_cast<std::size_t>(id_length)) return false;
    d.s = static_cast<int>(token.size());
    for (int p = 2; p < d.s; ++p) {
        const auto i = static_cast<std::size_t>(p);
        d.batemp[i] = token[i];
        d.bat2[i] = lenient_symbol_value(d.batemp[i]);
        d.bat3[i] = d.bat2[i];
        for (int e = 0; e < ti[i]; ++e) d.bat3[i] *= 58;
        d.bat4 += d.bat3[i];
    }
    d.bat5 = d.bat4 - offset;
    if (d.bat5 >= value_limit) return false;
    std::uint64_t rest = d.bat5;
    for (int k = 0; rest != 0; ++k, rest >>= 1) d.bat6[static_cast<std::size_t>(27 - k)] = static_cast<int>(rest & 1);
    for (std::size_t k = 0; k < static_cast<std::size_t>(bit_count); ++k) d.bat7[k] = d.bat6[k] != yihuo[k] ? 1 : 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(bit_count); ++k) d.bat8 += d.bat7[k] * binn[27 - k];
    return true;
}

Decoding decode_token(std::string_view token, DecoderData& d) noexcept {
    d = DecoderData{};
    if (decode_28bit(token, d)) return {Scheme::bits28, static_cast<std::uint64_t>(d.bat8)};
    std::uint64_t av = 0;
    if (token.size() == bvid::id_length && bvid::decode_symbols(token.substr(bvid::prefix_length), av))
        return {Scheme::bits51, av};
    return {};
}

std::optional<std::uint64_t> batrans() {
    const int enoutput = beginparse(Text::mode_decoding);
    const std::string_view token = num.conversion_text();
    const Decoding result = decode_token(token, decoder_data);
    if (enoutput == 1) {
        if (result.scheme == Scheme::bits28) write_decoder_trace(decoder_data);
        if (result.scheme == Scheme::bits51) write_decoder_trace_51(token);
    }
    endparse();
    if (result.scheme == Scheme::none) return std::nullopt;
    return result.av;
}

}  // namespace abtrans
