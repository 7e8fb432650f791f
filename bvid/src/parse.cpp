#include "bvid/parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "../internal/digits.h"
#include "bvid/id51.h"

namespace bvid {

namespace {

constexpr bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// read_decimal reads up to 16 significant digits: all that max_av has.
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

// Digits only, leading zeros allowed.
Parsed parse_number(std::string_view digits) noexcept {
    std::uint64_t n = 0;
    switch (detail::read_decimal(digits, n)) {
        case detail::DecimalRead::not_digits:
            return problem(Problem::not_an_identifier);
        case detail::DecimalRead::too_long:
            return problem(Problem::number_too_large);
        case detail::DecimalRead::number:
            break;
    }
    if (n > max_av) return problem(Problem::number_too_large);
    Parsed parsed;
    parsed.form = Form::av;
    parsed.av = n;
    return parsed;
}

// The length of the well-formed UTF-8 sequence (RFC 3629) of two to four
// bytes at text[at], or 1 for any other byte.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;
    }
    if (text.size() - at < length || byte(1) < low || byte(1) > high) return 1;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 1;
    return length;
}

// An id of twelve characters where some are UTF-8 characters of several
// bytes ("BV17x411w7K视"): a character that is no symbol, at the offset of
// its first byte. Any other byte counts as a character of its own.
Parsed parse_multi_byte_bv(std::string_view id, std::size_t start) noexcept {
    std::size_t characters = prefix_length;
    std::size_t first_bad = id.size();
    for (std::size_t at = prefix_length; at < id.size() && characters <= id_length; ++characters) {
        const std::size_t length = utf8_sequence_length(id, at);
        if (first_bad == id.size() && (length > 1 || symbol_value(id[at]) < 0)) first_bad = at;
        at += length;
    }
    if (characters != id_length || first_bad == id.size()) return problem(Problem::not_an_identifier);
    return problem(Problem::not_a_symbol, start + first_bad);
}

Parsed parse_bv(std::string_view id, std::size_t start) noexcept {
    if (id.size() != id_length) return parse_multi_byte_bv(id, start);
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
// A link to a video page: [http[s]://]AUTHORITY/video/IDENTIFIER[/...][?...][#...],
// or to a page that names its video in the query:
// [http[s]://]AUTHORITY/player.html?QUERY[#...] (and /list/watchlater).
// The authority is read as RFC 3986 has it: it ends at the first "/", "?" or
// "#"; userinfo, if any, ends at its last "@"; a port is digits. The host
// must be bilibili.com or one of its subdomains, compared without regard to
// case, with one trailing dot allowed. A link without a scheme, as browsers
// show it, has the text before its first "/" as its authority.

constexpr bool is_alnum(char c) noexcept { return detail::is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z'); }
constexpr bool is_hex(char c) noexcept { return detail::is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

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
    return std::all_of(text.begin(), text.end(), detail::is_digit);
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

// Where a link to the site holds its video: the segment after "/video/", or
// the query of a page that names the video there.
enum class LinkKind { none, video_path, video_query };
struct SiteLink {
    LinkKind kind = LinkKind::none;
    std::string_view part;  // the segment or the query (after "?", up to "#"), a view into the link
};

// The site's pages that name their video in the query: the player
// (player.html?bvid=BV17x411w7KC&page=1, player.html?aid=170001) and the
// watch-later list (list/watchlater?bvid=BV17x411w7KC). The path is compared
// in any case, as "/video/" is.
constexpr std::string_view query_pages[] = {"/player.html", "/list/watchlater"};

constexpr bool equals_ci(std::string_view text, std::string_view lower_text) noexcept {
    return text.size() == lower_text.size() && starts_with_ci(text, lower_text);
}

// Reads a link to the site; text holds no white space.
constexpr SiteLink read_site_link(std::string_view text) noexcept {
    std::string_view rest = text;
    for (const std::string_view scheme : {"https://", "http://"})
        if (starts_with_ci(rest, scheme)) {
            rest.remove_prefix(scheme.size());
            break;
        }
    const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    if (!is_site_authority(rest.substr(0, authority_end))) return {};
    rest.remove_prefix(authority_end);
    if (starts_with_ci(rest, "/video/")) {
        rest.remove_prefix(7);
        return {LinkKind::video_path, rest.substr(0, rest.find_first_of("/?#"))};
    }
    rest = rest.substr(0, rest.find('#'));
    const std::size_t query_start = rest.find('?');
    if (query_start == std::string_view::npos) return {};
    const std::string_view path = rest.substr(0, query_start);
    for (const std::string_view page : query_pages)
        if (equals_ci(path, page)) return {LinkKind::video_query, rest.substr(query_start + 1)};
    return {};
}

constexpr bool links_to(std::string_view link, LinkKind kind, std::string_view part) noexcept {
    const SiteLink found = read_site_link(link);
    return found.kind == kind && found.part == part;
}
static_assert(links_to("https://www.bilibili.com/video/av1/?p=2", LinkKind::video_path, "av1"));
static_assert(links_to("https://u:p%20@www.BILIBILI.com.:443/video/av1", LinkKind::video_path, "av1"));
static_assert(links_to("bilibili.com/video/av1#x", LinkKind::video_path, "av1"));
static_assert(links_to("player.bilibili.com/Player.html?aid=1#bvid=x", LinkKind::video_query, "aid=1"));
static_assert(links_to("https://www.bilibili.com/list/watchlater?bvid=x", LinkKind::video_query, "bvid=x"));
static_assert(!links_to("https://evil.com?.bilibili.com/video/av1", LinkKind::video_path, "av1"));
static_assert(!links_to("https://evil.com:443@.bilibili.com/video/av1", LinkKind::video_path, "av1"));
static_assert(!links_to("https://www.bilibili.com../video/av1", LinkKind::video_path, "av1"));
static_assert(!links_to("https://evil.com/player.html?aid=1&.bilibili.com/", LinkKind::video_query, "aid=1"));
static_assert(read_site_link("player.bilibili.com/player.html#?aid=1").kind == LinkKind::none);
static_assert(read_site_link("www.bilibili.com/list/watchlater/?bvid=x").kind == LinkKind::none);

// The video a query names with its "bvid" and "aid" parameters (keys in any
// case): a BV id after bvid=, the digits of an AV number after aid=. Every
// such parameter must hold one, nothing percent-encoded, and all must name
// the same video: its number, in the form of the first. A query naming none,
// or two videos, names no video. start: where the query stands in the text.
Parsed parse_query(std::string_view query, std::size_t start) noexcept {
    Parsed named = problem(Problem::not_an_identifier);
    bool found = false;
    for (std::size_t at = 0; at <= query.size();) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string_view parameter = query.substr(at, end - at);
        const std::size_t equals = std::min(parameter.find('='), parameter.size());
        const std::string_view key = parameter.substr(0, equals);
        const std::string_view value = parameter.substr(std::min(equals + 1, parameter.size()));
        const std::size_t value_start = start + at + equals + 1;
        at = end + 1;
        Parsed id;
        if (equals_ci(key, "bvid"))
            id = has_bv_prefix(value) ? parse_bv(value, value_start) : problem(Problem::not_an_identifier);
        else if (equals_ci(key, "aid"))
            id = !value.empty() && all_digits(value) ? parse_number(value) : problem(Problem::not_an_identifier);
        else
            continue;
        if (id.problem != Problem::none) return id;
        if (found && id.av != named.av) return problem(Problem::not_an_identifier);
        if (!found) named = id;
        found = true;
    }
    return named;
}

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
    const SiteLink link = read_site_link(trimmed);
    if (link.kind == LinkKind::none) return parsed;
    const std::size_t part_start = start + static_cast<std::size_t>(link.part.data() - trimmed.data());
    return link.kind == LinkKind::video_path ? parse_identifier(link.part, part_start)
                                             : parse_query(link.part, part_start);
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

std::size_t write_as(const Parsed& parsed, Target target, char* out) noexcept {
    if (parsed.problem != Problem::none || parsed.form == Form::blank) return 0;
    if (target == Target::other) target = parsed.form == Form::av ? Target::bv : Target::av;
    if (target == Target::bv) return encode_to(parsed.av, out) ? id_length : 0;
    if (parsed.av > max_av) return 0;  // no id has it; and write_decimal takes 16 digits at most
    return detail::write_prefixed_decimal("AV", parsed.av, out);
}

std::size_t write_converted(const Parsed& parsed, char* out) noexcept { return write_as(parsed, Target::other, out); }

}  // namespace bvid
