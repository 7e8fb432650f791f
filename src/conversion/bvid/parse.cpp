#include "bvid/parse.h"

#include <charconv>

#include "bvid/id51.h"

namespace bvid {

namespace {

constexpr bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

constexpr bool starts_with_ci(std::string_view text, std::string_view prefix) noexcept {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != prefix[i]) return false;
    return true;
}

constexpr bool ends_with_ci(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() && starts_with_ci(text.substr(text.size() - suffix.size()), suffix);
}

Parsed problem(Problem p, std::size_t offset = 0) noexcept {
    Parsed parsed;
    parsed.problem = p;
    parsed.bad_offset = offset;
    return parsed;
}

// Digits only, leading zeros allowed; base is where they stand in the text.
Parsed parse_number(std::string_view digits) noexcept {
    if (digits.empty()) return problem(Problem::not_an_identifier);
    std::uint64_t n = 0;
    bool too_large = false;
    for (const char c : digits) {
        if (!is_digit(c)) return problem(Problem::not_an_identifier);
        if (!too_large) {
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
            too_large = n > max_av;
        }
    }
    if (too_large) return problem(Problem::number_too_large);
    Parsed parsed;
    parsed.form = Form::av;
    parsed.av = n;
    return parsed;
}

Parsed parse_bv(std::string_view id, std::size_t base) noexcept {
    if (id.size() != id_length) return problem(Problem::not_an_identifier);
    for (std::size_t p = prefix_length; p < id_length; ++p)
        if (symbol_value(id[p]) < 0) return problem(Problem::not_a_symbol, base + p);
    Parsed parsed;
    if (!decode(id, parsed.av)) return problem(Problem::not_a_real_id);
    parsed.form = Form::bv;
    return parsed;
}

// An identifier on its own: an AV number or a BV id.
Parsed parse_identifier(std::string_view text, std::size_t base) noexcept {
    if (has_bv_prefix(text)) return parse_bv(text, base);
    if (starts_with_ci(text, "av")) text.remove_prefix(2);
    return parse_number(text);
}

// A link to a video page: [http[s]://]host/video/IDENTIFIER[/...][?...][#...]
// with the host bilibili.com or one of its subdomains.
bool find_linked_identifier(std::string_view text, std::string_view& identifier, std::size_t& base) noexcept {
    std::string_view rest = text;
    for (std::string_view scheme : {"https://", "http://"})
        if (starts_with_ci(rest, scheme)) rest.remove_prefix(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    if (!(host.size() == 12 && starts_with_ci(host, "bilibili.com")) && !ends_with_ci(host, ".bilibili.com"))
        return false;
    rest.remove_prefix(slash);
    if (!starts_with_ci(rest, "/video/")) return false;
    rest.remove_prefix(7);
    identifier = rest.substr(0, rest.find_first_of("/?#"));
    base = static_cast<std::size_t>(identifier.data() - text.data());
    return true;
}

}  // namespace

Parsed parse(std::string_view text) noexcept {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return {};
    const auto base = static_cast<std::size_t>(trimmed.data() - text.data());
    std::string_view identifier;
    std::size_t identifier_base = 0;
    if (trimmed.find('/') != std::string_view::npos) {
        if (!find_linked_identifier(trimmed, identifier, identifier_base)) return problem(Problem::not_an_identifier);
        return parse_identifier(identifier, base + identifier_base);
    }
    return parse_identifier(trimmed, base);
}

std::string_view describe(Problem problem) noexcept {
    switch (problem) {
        case Problem::none: return "no problem";
        case Problem::not_an_identifier: return "not an AV number or BV id";
        case Problem::not_a_symbol: return "a character that is not a symbol of BV ids";
        case Problem::number_too_large: return "a number above 2251799813685247";
        case Problem::not_a_real_id: return "not a real BV id";
    }
    return "unknown problem";
}

std::size_t write_converted(const Parsed& parsed, char* out) noexcept {
    if (parsed.problem != Problem::none) return 0;
    if (parsed.form == Form::av) {
        Id id{};
        if (!encode(parsed.av, id)) return 0;
        for (std::size_t i = 0; i < id.size(); ++i) out[i] = id[i];
        return id.size();
    }
    if (parsed.form == Form::bv) {
        out[0] = 'A';
        out[1] = 'V';
        const auto end = std::to_chars(out + 2, out + max_converted_length, parsed.av).ptr;
        return static_cast<std::size_t>(end - out);
    }
    return 0;
}

}  // namespace bvid
