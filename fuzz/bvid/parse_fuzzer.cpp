// libFuzzer target for the identifier library, the line parser and the
// console converter's two directions. Whatever converts must convert back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bvid/id51.h"
#include "bvid/parse.h"
#include "conversion/decoder.h"
#include "conversion/encoder.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check_line_parser(std::string_view text) {
    const bvid::Parsed parsed = bvid::parse(text);
    char out[bvid::max_converted_length];
    const std::size_t n = bvid::write_converted(parsed, out);
    if (parsed.problem != bvid::Problem::none || parsed.form == bvid::Form::blank) {
        require(n == 0);
        return;
    }
    require(parsed.av <= bvid::max_av);
    const bvid::Parsed back = bvid::parse(std::string_view(out, n));
    require(back.problem == bvid::Problem::none);
    require(back.form != parsed.form);
    require(back.av == parsed.av);
}

void check_console_directions(std::string_view token) {
    abtrans::EncoderData encoded;
    abtrans::DecoderData decoded;
    (void)abtrans::decode_token(token, decoded);
    const abtrans::Scheme scheme = abtrans::encode_token(token, encoded);
    if (scheme == abtrans::Scheme::none) return;
    std::uint64_t expected = 0;
    if (scheme == abtrans::Scheme::bits28) {
        const auto parsed = abtrans::parse_lenient_number(token);
        require(parsed.has_value());
        expected = *parsed > 0 ? static_cast<std::uint64_t>(*parsed) : 0;
    } else {
        expected = abtrans::parse_av_number(token).value_or(~std::uint64_t{0});
    }
    const std::string id = "BV" + std::string(encoded.abt8.data(), 10);
    const abtrans::Decoding back = abtrans::decode_token(id, decoded);
    require(back.scheme == scheme);
    require(back.av == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_line_parser(text);
    check_console_directions(text);
    return 0;
}
