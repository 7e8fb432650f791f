// libFuzzer target for the identifier library, the line parser and the
// console converter's two directions. Each is held against a reading done
// another way, since a consistent misreading would pass a round trip:
// numbers against std::from_chars and std::to_chars, links against
// uriparser, the console decoder and encoder against the library on the
// 51-bit range.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "bvid/id51.h"
#include "bvid/parse.h"
#include "conversion/decoder.h"
#include "conversion/encoder.h"
#include "link_reference.h"  // tests/bvid
#include "token.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
    return text;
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
    // Written in a chosen form, it reads back as the same number.
    for (const bvid::Target target : {bvid::Target::bv, bvid::Target::av}) {
        const std::size_t length = bvid::write_as(parsed, target, out);
        const bvid::Parsed again = bvid::parse(std::string_view(out, length));
        require(again.problem == bvid::Problem::none && again.av == parsed.av);
        require(again.form == (target == bvid::Target::bv ? bvid::Form::bv : bvid::Form::av));
    }
}

// A text of digits, with or without "av", against std::from_chars.
void check_numbers(std::string_view text) {
    std::string_view digits = trimmed(text);
    if (digits.size() >= 2 && (digits[0] | 0x20) == 'a' && (digits[1] | 0x20) == 'v') digits.remove_prefix(2);
    if (digits.empty()) return;
    for (const char c : digits)
        if (c < '0' || c > '9') return;
    std::uint64_t expected = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    require(end == digits.data() + digits.size());
    const bvid::Parsed parsed = bvid::parse(text);
    if (error == std::errc::result_out_of_range || expected > bvid::max_av) {
        require(parsed.problem == bvid::Problem::number_too_large);
        return;
    }
    require(error == std::errc{});
    require(parsed.problem == bvid::Problem::none && parsed.form == bvid::Form::av && parsed.av == expected);
    // And written back as a number: against std::to_chars.
    bvid::Parsed as_id = parsed;
    as_id.form = bvid::Form::bv;
    char out[bvid::max_converted_length];
    char reference[24];
    const auto written = std::to_chars(reference, reference + sizeof reference, expected);
    require(std::string_view(out, bvid::write_converted(as_id, out)) ==
            "AV" + std::string(reference, static_cast<std::size_t>(written.ptr - reference)));
}

void check_links(std::string_view text) { require(link_reference::check(text).agrees); }

// The console's decoder and encoder against the library, on a number of
// the whole 51-bit range taken from the input.
void check_console_against_library(std::string_view text) {
    std::uint64_t raw = 0;
    std::memcpy(&raw, text.data(), std::min(text.size(), sizeof raw));
    const std::uint64_t av = raw % (bvid::max_av + 1);
    bvid::Id id{};
    require(bvid::encode(av, id));
    abtrans::DecoderData decoded;
    const abtrans::Decoding decoding = abtrans::decode_token(std::string_view(id.data(), id.size()), decoded);
    require(decoding.scheme == (av < (std::uint64_t{1} << 28) ? abtrans::Scheme::bits28 : abtrans::Scheme::bits51));
    require(decoding.av == av);
    char number[24] = "av";
    const auto written = std::to_chars(number + 2, number + sizeof number, av);
    abtrans::EncoderData encoded;
    const abtrans::Scheme scheme =
        abtrans::encode_token(std::string_view(number, static_cast<std::size_t>(written.ptr - number)), encoded);
    require(scheme != abtrans::Scheme::none);
    require(std::string_view(encoded.abt8.data(), 10) == std::string_view(id.data() + 2, 10));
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
    // The library gives the same id (the original scheme's lenient reading
    // also takes negative numbers, which the library has no id for).
    if (scheme == abtrans::Scheme::bits28 && *abtrans::parse_lenient_number(token) < 0) return;
    bvid::Id library{};
    require(bvid::encode(expected, library) && std::string_view(library.data(), library.size()) == id);
}

// A token kept in bounded memory converts exactly as the whole token does,
// trace data included.
void check_compact_token(std::string_view token) {
    const abtrans::Token kept(token);
    const std::string_view compact = kept.conversion_text();
    abtrans::EncoderData whole_encoded, compact_encoded;
    require(abtrans::encode_token(token, whole_encoded) == abtrans::encode_token(compact, compact_encoded));
    require(whole_encoded == compact_encoded);
    abtrans::DecoderData whole_decoded, compact_decoded;
    const abtrans::Decoding whole = abtrans::decode_token(token, whole_decoded);
    const abtrans::Decoding compacted = abtrans::decode_token(compact, compact_decoded);
    require(whole.scheme == compacted.scheme && whole.av == compacted.av);
    require(whole_decoded == compact_decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_line_parser(text);
    check_numbers(text);
    check_links(text);
    check_console_against_library(text);
    check_console_directions(text);
    check_compact_token(text);
    return 0;
}
