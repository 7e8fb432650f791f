// A plain rewriting of identifiers in text, a character and a word at a
// time, written apart from the library's rewriter to hold it against: used
// by the text tests and the text fuzz target. Numbers are read with
// std::from_chars, ids written with bvid::encode.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bvid/id51.h"
#include "bvid/text.h"

namespace plain_rewriting {

using bvid::Target;
using bvid::TextEncoding;

inline bool is_word_byte(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool between(char c, int low, int high) {
    const int byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// Bytes of the character at text[at]: one in UTF-8; in the others a lead
// byte and a trailing byte of the code page (GB18030's four-byte characters
// in GBK), or one byte.
inline std::size_t character_length(std::string_view text, std::size_t at, TextEncoding encoding) {
    const std::size_t left = text.size() - at;
    const char lead = text[at];
    const char trail = left >= 2 ? text[at + 1] : '\0';
    switch (encoding) {
        case TextEncoding::utf8:
            return 1;
        case TextEncoding::gbk:
            if (!between(lead, 0x81, 0xFE)) return 1;
            if (left >= 2 && (between(trail, 0x40, 0x7E) || between(trail, 0x80, 0xFE))) return 2;
            if (left >= 4 && between(trail, 0x30, 0x39) && between(text[at + 2], 0x81, 0xFE) &&
                between(text[at + 3], 0x30, 0x39))
                return 4;
            return 1;
        case TextEncoding::big5:
            return between(lead, 0x81, 0xFE) && left >= 2 && (between(trail, 0x40, 0x7E) || between(trail, 0xA1, 0xFE))
                       ? 2
                       : 1;
        case TextEncoding::shift_jis:
            return (between(lead, 0x81, 0x9F) || between(lead, 0xE0, 0xFC)) && left >= 2 &&
                           (between(trail, 0x40, 0x7E) || between(trail, 0x80, 0xFC))
                       ? 2
                       : 1;
        case TextEncoding::uhc:
            return between(lead, 0x81, 0xFE) && left >= 2 &&
                           (between(trail, 0x41, 0x5A) || between(trail, 0x61, 0x7A) || between(trail, 0x81, 0xFE))
                       ? 2
                       : 1;
    }
    return 1;
}

// An identifier found: text[start, end).
struct Match {
    std::size_t start = 0, end = 0;
    std::uint64_t av = 0;
    bool is_bv = false;
    bool after_bvid = false;  // a BV id right after "bvid="
};

// Whether the word is an identifier: "av" and 2 to 16 digits, the first no
// 0, read with std::from_chars; "bv" and a real id, read with bvid::decode.
inline bool identify(std::string_view word, Match& match) {
    const bool av_shape =
        word.size() >= 4 && word.size() <= 18 && (word[0] | 0x20) == 'a' && (word[1] | 0x20) == 'v' && word[2] != '0';
    if (av_shape) {
        const std::string_view digits = word.substr(2);
        for (const char c : digits)
            if (c < '0' || c > '9') return false;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), match.av);
        bvid::Id id{};
        match.is_bv = false;
        return result.ec == std::errc{} && bvid::encode(match.av, id);
    }
    match.is_bv = true;
    return word.size() == 12 && (word[0] | 0x20) == 'b' && (word[1] | 0x20) == 'v' && bvid::decode(word, match.av);
}

inline std::string converted(const Match& match) {
    if (match.is_bv) return "av" + std::to_string(match.av);
    bvid::Id id{};
    (void)bvid::encode(match.av, id);
    return std::string(id.data(), id.size());
}

struct Replacement {
    std::string before, after;
};

// Every identifier of the text, in order.
inline std::vector<Match> plain_find(std::string_view text, TextEncoding encoding) {
    std::vector<Match> matches;
    std::string recent;  // the single-byte characters right before, up to six, lower case
    std::size_t at = 0;
    const auto remember = [&recent](std::string_view bytes) {
        for (const char c : bytes) recent += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
        if (recent.size() > 6) recent.erase(0, recent.size() - 6);
    };
    while (at < text.size()) {
        if (is_word_byte(text[at])) {
            std::size_t end = at;
            while (end < text.size() && is_word_byte(text[end])) ++end;
            Match match;
            if (identify(text.substr(at, end - at), match)) {
                match.start = at;
                match.end = end;
                // "bvid=" as a word of its own: at the start, after a multi-byte
                // character, or after a byte that is no letter or digit.
                match.after_bvid =
                    match.is_bv && (recent == "bvid=" ||
                                    (recent.size() == 6 && recent.substr(1) == "bvid=" && !is_word_byte(recent[0])));
                matches.push_back(match);
            }
            remember(text.substr(at, end - at));
            at = end;
        } else {
            const std::size_t length = character_length(text, at, encoding);
            if (length == 1)
                remember(text.substr(at, 1));
            else
                recent.clear();
            at += length;
        }
    }
    return matches;
}

inline std::string plain_rewrite(std::string_view text, Target target, TextEncoding encoding,
                                 std::vector<Replacement>& replacements) {
    std::string result;
    std::size_t copied = 0;
    for (const Match& match : plain_find(text, encoding)) {
        if (match.after_bvid || target == (match.is_bv ? Target::bv : Target::av)) continue;
        const std::string before(text.substr(match.start, match.end - match.start));
        const std::string after = converted(match);
        replacements.push_back({before, after});
        result.append(text.substr(copied, match.start - copied));
        result += after;
        copied = match.end;
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace plain_rewriting
