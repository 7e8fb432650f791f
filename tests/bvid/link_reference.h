// A second reading of video links, by uriparser, to hold bvid::parse
// against: used by the link test and by the fuzz target. uriparser splits
// the link into its parts; the rules on the parts (the site's host, the
// "/video/" path, the query of the player and the watch-later list) are
// written here again, plainly, on its parts.
#pragma once

#include <uriparser/Uri.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/parse.h"

namespace link_reference {

struct Verdict {
    bool agrees = true;
    bool library_accepts = false;  // the library read the text as a link to the site
    bool compared = false;         // uriparser read the whole text, and the answers were compared in full
    std::string why;               // when they disagree
};

inline std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

inline bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// bilibili.com or a subdomain: dot-separated labels of letters, digits and
// hyphens, none empty, one trailing dot allowed.
inline bool is_site_host(std::string_view host) {
    std::string name = lowered(host);
    if (!name.empty() && name.back() == '.') name.pop_back();
    std::vector<std::string> labels(1);
    for (const char c : name) {
        if (c == '.') {
            labels.emplace_back();
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            labels.back() += c;
        } else {
            return false;
        }
    }
    if (labels.size() < 2) return false;
    for (const auto& label : labels)
        if (label.empty()) return false;
    return labels[labels.size() - 2] == "bilibili" && labels.back() == "com";
}

struct Reading {
    bool parsed = false;
    bool site = false;                  // the host is the site's
    std::vector<std::string> segments;  // of the path
    bool has_query = false;
    std::string query;  // without its "?"
};

inline std::string text_of(const UriTextRangeA& range) {
    return range.first != nullptr ? std::string(range.first, range.afterLast) : std::string();
}

inline Reading read(std::string_view uri, const char** error = nullptr) {
    Reading reading;
    UriUriA parts;
    const char* error_at = nullptr;
    if (uriParseSingleUriExA(&parts, uri.data(), uri.data() + uri.size(), &error_at) != URI_SUCCESS) {
        if (error != nullptr) *error = error_at;
        return reading;
    }
    reading.parsed = true;
    const bool ip =
        parts.hostData.ip4 != nullptr || parts.hostData.ip6 != nullptr || parts.hostData.ipFuture.first != nullptr;
    reading.site = !ip && is_site_host(text_of(parts.hostText));
    for (const UriPathSegmentA* segment = parts.pathHead; segment != nullptr; segment = segment->next)
        reading.segments.push_back(text_of(segment->text));
    reading.has_query = parts.query.first != nullptr;
    reading.query = text_of(parts.query);
    uriFreeUriMembersA(&parts);
    return reading;
}

// The characters of a text: a well-formed UTF-8 sequence (its code point in
// range for its length, no surrogate, at most U+10FFFF) is one, any other
// byte one of its own.
inline std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::uint32_t code = lead & (0x7Fu >> length);
        bool valid = length > 1 && at + length <= text.size() && lead < 0xF8;
        for (std::size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        at += valid ? length : 1;
    }
    return count;
}

// The video a query of the player or the watch-later list names: every
// "bvid" and "aid" parameter (key in any case) must hold an id of the form
// its key names, none percent-decoded, and all the same video.
inline bvid::Parsed named_in_query(const std::string& query) {
    bvid::Parsed none;
    none.problem = bvid::Problem::not_an_identifier;
    bvid::Parsed named = none;
    bool found = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string parameter = query.substr(start, end - start);
        const std::size_t equals = std::min(parameter.find('='), parameter.size());
        const std::string key = lowered(parameter.substr(0, equals));
        const std::string value = equals < parameter.size() ? parameter.substr(equals + 1) : "";
        if (key == "bvid" || key == "aid") {
            const bool shaped = key == "bvid" ? lowered(value.substr(0, 2)) == "bv"
                                              : !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
                                                    return c >= '0' && c <= '9';
                                                });
            const bvid::Parsed id = shaped ? bvid::parse(value) : none;
            if (id.problem != bvid::Problem::none) return id;
            if (found && id.av != named.av) return none;
            if (!found) named = id;
            found = true;
        }
        if (end == query.size()) return named;
        start = end + 1;
    }
}

inline Verdict check(std::string_view link) {
    Verdict verdict;
    const bvid::Parsed mine = bvid::parse(link);
    verdict.library_accepts = mine.problem != bvid::Problem::not_an_identifier;
    std::string_view text = link;
    while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
    // Texts the library never reads as links: no "/", or an identifier on its
    // own (twelve bytes, or twelve characters with a well-formed UTF-8
    // character counting as one).
    const bool bv_shaped =
        (text.size() == 12 || characters(text) == 12) && (text[0] | 0x20) == 'b' && (text[1] | 0x20) == 'v';
    if (text.find('/') == std::string_view::npos || bv_shaped) return verdict;
    const std::string head = lowered(text.substr(0, 8));
    const bool has_scheme = head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
    const std::string uri = has_scheme ? std::string(text) : "http://" + std::string(text);
    const char* error = nullptr;
    const Reading reading = read(uri, &error);
    if (reading.parsed) {
        verdict.compared = true;
        const bool linked = reading.site && reading.segments.size() >= 2 && lowered(reading.segments[0]) == "video" &&
                            !reading.segments[1].empty();
        const std::vector<std::string>& path = reading.segments;
        const bool query_page = reading.site && reading.has_query &&
                                ((path.size() == 1 && lowered(path[0]) == "player.html") ||
                                 (path.size() == 2 && lowered(path[0]) == "list" && lowered(path[1]) == "watchlater"));
        bvid::Parsed expected;
        expected.problem = bvid::Problem::not_an_identifier;
        if (linked) expected = bvid::parse(reading.segments[1]);
        if (query_page) expected = named_in_query(reading.query);
        if (mine.problem != expected.problem || (mine.problem == bvid::Problem::none && mine.av != expected.av)) {
            verdict.agrees = false;
            verdict.why = std::string("library: ") + std::string(bvid::describe(mine.problem)) +
                          ", uriparser: " + std::string(bvid::describe(expected.problem));
        }
        return verdict;
    }
    // uriparser refuses the whole text. The library may still read it, for
    // what follows the identifier is not its concern; but the start of the
    // link that uriparser reads must then name the site's host.
    if (!verdict.library_accepts) return verdict;
    std::string_view prefix(uri.data(), error != nullptr ? static_cast<std::size_t>(error - uri.data()) : 0);
    Reading start = read(prefix);
    while (!start.parsed) {
        const std::size_t cut = prefix.find_last_of("/?#");
        if (cut == std::string_view::npos || cut == 0) break;
        prefix = prefix.substr(0, cut);
        start = read(prefix);
    }
    if (!start.parsed || !start.site) {
        verdict.agrees = false;
        verdict.why = "the library reads a link whose host uriparser does not find to be the site's";
    }
    return verdict;
}

}  // namespace link_reference
