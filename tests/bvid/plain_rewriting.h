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

// Bytes of the character at text[at]: GB18030's rules in GBK text, one byte
// otherwise.
inline std::size_t character_length(std::string_view text, std::size_t at, TextEncoding encoding) {
    if (encoding == TextEncoding::utf8 || !between(text[at], 0x81, 0xFE)) return 1;
    const std::size_t left = text.size() - at;
    if (left >= 2 && (between(text[at + 1], 0x40, 0x7E) || between(text[at + 1], 0x80, 0xFE))) return 2;
    if (left >= 4 && between(text[at + 1], 0x30, 0x39) && between(text[at + 2], 0x81, 0xFE) &&
        between(text[at + 3], 0x30, 0x39))
        return 4;
    return 1;
}

// The new form of a word, or the word itself: the number read with
// std::from_chars, the id written with bvid::encode.
inline std::string rewritten_word(std::string_view word, Target target) {
    const bool av_shape = word.size() >= 3 && (word[0] | 0x20) == 'a' && (word[1] | 0x20) == 'v';
    const bool bv_shape = word.size() == 12 && (word[0] | 0x20) == 'b' && (word[1] | 0x20) == 'v';
    if (av_shape && target != Target::av && word.size() - 2 <= bvid::TextRewriter::max_av_digits) {
        const std::string_view digits = word.substr(2);
        for (const char c : digits)
            if (c < '0' || c > '9') return std::string(word);
        std::uint64_t av = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), av);
        bvid::Id id{};
        if (result.ec == std::errc{} && bvid::encode(av, id)) return std::string(id.data(), id.size());
    }
    if (bv_shape && target != Target::bv) {
        std::uint64_t av = 0;
        if (bvid::decode(word, av)) return "av" + std::to_string(av);
    }
    return std::string(word);
}

struct Replacement {
    std::string before, after;
};

inline std::string plain_rewrite(std::string_view text, Target target, TextEncoding encoding,
                          std::vector<Replacement>& replacements) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_word_byte(text[at])) {
            std::size_t end = at;
            while (end < text.size() && is_word_byte(text[end])) ++end;
            const std::string_view word = text.substr(at, end - at);
            const std::string after = rewritten_word(word, target);
            if (after != word) replacements.push_back({std::string(word), after});
            result += after;
            at = end;
        } else {
            const std::size_t length = character_length(text, at, encoding);
            result.append(text.substr(at, length));
            at += length;
        }
    }
    return result;
}

}  // namespace plain_rewriting
