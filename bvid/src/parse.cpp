#include "bvid/parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "bvid/id51.h"

namespace bvid {

namespace {

constexpr bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::size_t max_av_digits = 16;  // max_av has 16 decimal digits
static_assert(max_av >= 1000000000000000ULL && max_av <= 9999999999999999ULL);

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

// For big-endian machines, where memory order and lane order differ.
[[maybe_unused]] constexpr std::uint64_t byteswap(std::uint64_t v) noexcept {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i, v >>= 8) r = r << 8 | (v & 0xFF);
    return r;
}

// Eight ASCII digits at once (bytes in memory order, first digit most
// significant), the technique of fast_float.
std::uint64_t load8(const char* bytes) noexcept {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);  // one load
    if constexpr (std::endian::native == std::endian::big) value = byteswap(value);
    return value;
}
bool eight_digits(std::uint64_t v) noexcept {
    return (((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) == 0x3333333333333333);
}
std::uint32_t eight_digits_value(std::uint64_t v) noexcept {
    v = (v & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
    v = (v & 0x00FF00FF00FF00FF) * 6553601 >> 16;
    return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFF) * 42949672960001 >> 32);
}

constexpr std::array<std::uint64_t, 9> powers_of_ten = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of 8 to 16 significant digits, or false when one is no digit.
// The last block overlaps the first so no byte past the digits is read; its
// bytes already counted are replaced by '0'.
bool long_number_value(const char* p, std::size_t count, std::uint64_t& n) noexcept {
    const std::uint64_t first = load8(p);
    if (!eight_digits(first)) return false;
    n = eight_digits_value(first);
    if (count == 8) return true;
    const std::size_t rest = count - 8;  // 1 to 8 digits
    std::uint64_t last = load8(p + count - 8);
    if (!eight_digits(last)) return false;
    const std::size_t counted = 8 - rest;  // leading bytes of last already in n
    if (counted > 0) last = (last >> (8 * counted) << (8 * counted)) | (0x3030303030303030ULL >> (8 * rest));
    n = n * powers_of_ten[rest] + eight_digits_value(last);
    return true;
}

// The eight decimal digits of x < 10^8 as ASCII, first digit in the lowest
// byte: all digits at once in the lanes of one 64-bit number.
std::uint64_t eight_digits_text(std::uint32_t x) noexcept {
    const std::uint64_t merged = x / 10000 | static_cast<std::uint64_t>(x % 10000) << 32;
    const std::uint64_t top = ((merged * 10486) >> 20) & 0x0000007F0000007FULL;  // lane / 100
    const std::uint64_t bottom = merged - 100 * top;                             // lane % 100
    const std::uint64_t hundreds = (bottom << 16) + top;
    std::uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000FULL;  // lane / 10
    tens += (hundreds - 10 * tens) << 8;
    return tens | 0x3030303030303030ULL;
}

void store8(char* out, std::uint64_t text) noexcept {
    if constexpr (std::endian::native == std::endian::big) text = byteswap(text);
    std::memcpy(out, &text, sizeof text);
}

// Writes n (at most 16 digits) in decimal without leading zeros; returns the
// number of digits. Writes up to 16 bytes at out, whatever the number's length.
std::size_t write_decimal(std::uint64_t n, char* out) noexcept {
    const auto high = static_cast<std::uint32_t>(n / 100000000);
    const auto low = static_cast<std::uint32_t>(n % 100000000);
    const std::uint64_t lead = eight_digits_text(high != 0 ? high : low);
    // Leading '0' bytes of the first block (keeping at least one digit).
    const std::uint64_t nonzero = lead ^ 0x3030303030303030ULL;
    const std::size_t zeros = nonzero == 0 ? 7 : static_cast<std::size_t>(std::countr_zero(nonzero)) / 8;
    store8(out, lead >> (8 * zeros));  // the digits, then zero bytes that are not counted
    if (high == 0) return 8 - zeros;
    store8(out + 8 - zeros, eight_digits_text(low));
    return 16 - zeros;
}

// Digits only, leading zeros allowed.
Parsed parse_number(std::string_view digits) noexcept {
    if (digits.empty()) return problem(Problem::not_an_identifier);
    std::size_t first = 0;  // first significant digit
    while (first < digits.size() && digits[first] == '0') ++first;
    const std::size_t significant = digits.size() - first;
    const char* p = digits.data() + first;
    std::uint64_t n = 0;
    if (significant < 8 || significant > max_av_digits || !long_number_value(p, significant, n)) {
        n = 0;
        for (std::size_t i = 0; i < significant; ++i) {
            const auto digit = static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0');
            if (digit > 9) return problem(Problem::not_an_identifier);
            if (i < max_av_digits) n = n * 10 + digit;  // no overflow in so few digits
        }
    }
    if (significant > max_av_digits || n > max_av) return problem(Problem::number_too_large);
    Parsed parsed;
    parsed.form = Form::av;
    parsed.av = n;
    return parsed;
}

Parsed parse_bv(std::string_view id, std::size_t start) noexcept {
    if (id.size() != id_length) return problem(Problem::not_an_identifier);
    Parsed parsed;
    if (decode(id, parsed.av)) {
        parsed.form = Form::bv;
        return parsed;
    }
    // Say why: a character that is no symbol, or symbols that make no id.
    for (std::size_t p = prefix_length; p < id_length; ++p)
        if (symbol_value(id[p]) < 0) return problem(Problem::not_a_symbol, start + p);
    return problem(Problem::not_a_real_id);
}

// An identifier on its own: an AV number or a BV id.
Parsed parse_identifier(std::string_view text, std::size_t start) noexcept {
    if (has_bv_prefix(text)) return parse_bv(text, start);
    if (starts_with_ci(text, "av")) text.remove_prefix(2);
    return parse_number(text);
}

// ---- links -------------------------------------------------------------
//
// A link to a video page: [http[s]://]AUTHORITY/video/IDENTIFIER[/...][?...][#...]
// The authority is read as RFC 3986 has it: it ends at the first "/", "?" or
// "#"; userinfo, if any, ends at its last "@"; a port is digits. The host
// must be bilibili.com or one of its subdomains, compared without regard to
// case, with one trailing dot allowed. A link without a scheme, as browsers
// show it, has the text before its first "/" as its authority.

constexpr bool is_alnum(char c) noexcept { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'z'); }
constexpr bool is_hex(char c) noexcept { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f'); }

// RFC 3986: userinfo = *( unreserved / pct-encoded / sub-delims / ":" )
constexpr bool valid_userinfo(std::string_view userinfo) noexcept {
    constexpr std::string_view others = "-._~!$&'()*+,;=:";
    for (std::size_t i = 0; i < userinfo.size(); ++i) {
        const char c = userinfo[i];
        if (c == '%') {
            if (i + 2 >= userinfo.size() || !is_hex(userinfo[i + 1]) || !is_hex(userinfo[i + 2])) return false;
            i += 2;
        } else if (!is_alnum(c) && others.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

constexpr bool all_digits(std::string_view text) noexcept {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A host name of letters, digits and hyphens in dot-separated labels, none
// empty, with at most one dot at the end: bilibili.com or a subdomain of it.
constexpr bool is_site_host(std::string_view host) noexcept {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty() || host.front() == '.') return false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        if (c == '.' ? host[i - 1] == '.' : !(is_alnum(c) || c == '-')) return false;
    }
    return host.back() != '.' &&
           ((host.size() == 12 && starts_with_ci(host, "bilibili.com")) || ends_with_ci(host, ".bilibili.com"));
}

// [ userinfo "@" ] host [ ":" port ]
constexpr bool is_site_authority(std::string_view authority) noexcept {
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        if (!valid_userinfo(authority.substr(0, at))) return false;
        authority.remove_prefix(at + 1);
    }
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        if (!all_digits(authority.substr(colon + 1))) return false;
        authority = authority.substr(0, colon);
    }
    return is_site_host(authority);
}

// Finds the identifier in a link to a video page of the site; text holds no
// white space. start: where the identifier stands in text.
constexpr bool find_linked_identifier(std::string_view text, std::string_view& identifier,
                                      std::size_t& start) noexcept {
    std::string_view rest = text;
    for (const std::string_view scheme : {"https://", "http://"})
        if (starts_with_ci(rest, scheme)) {
            rest.remove_prefix(scheme.size());
            break;
        }
    const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    if (!is_site_authority(rest.substr(0, authority_end))) return false;
    rest.remove_prefix(authority_end);
    if (!starts_with_ci(rest, "/video/")) return false;
    rest.remove_prefix(7);
    identifier = rest.substr(0, rest.find_first_of("/?#"));
    start = static_cast<std::size_t>(identifier.data() - text.data());
    return true;
}

constexpr bool links_to(std::string_view link, std::string_view expected) noexcept {
    std::string_view identifier;
    std::size_t start = 0;
    return find_linked_identifier(link, identifier, start) && identifier == expected;
}
static_assert(links_to("https://www.bilibili.com/video/av1/?p=2", "av1"));
static_assert(links_to("https://u:p%20@www.BILIBILI.com.:443/video/av1", "av1"));
static_assert(links_to("bilibili.com/video/av1#x", "av1"));
static_assert(!links_to("https://evil.com?.bilibili.com/video/av1", "av1"));
static_assert(!links_to("https://evil.com:443@.bilibili.com/video/av1", "av1"));
static_assert(!links_to("https://www.bilibili.com../video/av1", "av1"));

}  // namespace

Parsed parse(std::string_view text) noexcept {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return {};
    const auto start = static_cast<std::size_t>(trimmed.data() - text.data());
    Parsed parsed = parse_identifier(trimmed, start);
    if (parsed.problem != Problem::not_an_identifier || trimmed.find('/') == std::string_view::npos) return parsed;
    // A link holds no white space anywhere.
    for (const char c : trimmed)
        if (is_space(c)) return parsed;
    std::string_view identifier;
    std::size_t identifier_base = 0;
    if (!find_linked_identifier(trimmed, identifier, identifier_base)) return parsed;
    return parse_identifier(identifier, start + identifier_base);
}

std::string_view describe(Problem problem) noexcept {
    switch (problem) {
        case Problem::none:
            return "no problem";
        case Problem::not_an_identifier:
            return "not an AV number or BV id";
        case Problem::not_a_symbol:
            return "a character that is not a symbol of BV ids";
        case Problem::number_too_large:
            return "a number above 2251799813685247";
        case Problem::not_a_real_id:
            return "not a real BV id";
    }
    return "unknown problem";
}

std::size_t write_converted(const Parsed& parsed, char* out) noexcept {
    if (parsed.problem != Problem::none) return 0;
    if (parsed.form == Form::av) {
        return encode_to(parsed.av, out) ? id_length : 0;
    }
    if (parsed.form == Form::bv) {
        out[0] = 'A';
        out[1] = 'V';
        return 2 + write_decimal(parsed.av, out + 2);
    }
    return 0;
}

std::size_t write_as(const Parsed& parsed, Target target, char* out) noexcept {
    if (parsed.problem != Problem::none || parsed.form == Form::blank) return 0;
    switch (target) {
        case Target::bv:
            return encode_to(parsed.av, out) ? id_length : 0;
        case Target::av:
            if (parsed.av > max_av) return 0;
            out[0] = 'A';
            out[1] = 'V';
            return 2 + write_decimal(parsed.av, out + 2);
        case Target::other:
            break;
    }
    return write_converted(parsed, out);
}

}  // namespace bvid
