// libFuzzer target for the text rewriter. The first byte of an input
// chooses the encoding, the target and how the text is cut into pieces; the
// rest is the text. Checked:
//   - the result equals a plain character-by-character rewriting written
//     here, so it differs from the input only where identifiers stood;
//   - every rewritten identifier converts back to the one it replaced;
//   - the text fed in pieces gives the same bytes as the text whole, and no
//     call writes more than max_output;
//   - Target::bv and Target::av are idempotent.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bvid/id51.h"
#include "bvid/parse.h"
#include "bvid/text.h"

namespace {

using bvid::Target;
using bvid::TextEncoding;

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_word_byte(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool between(char c, int low, int high) {
    const int byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// Bytes of the character at text[at]: GB18030's rules in GBK text, one byte
// otherwise.
std::size_t character_length(std::string_view text, std::size_t at, TextEncoding encoding) {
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
std::string rewritten_word(std::string_view word, Target target) {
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

std::string plain_rewrite(std::string_view text, Target target, TextEncoding encoding,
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

std::string in_pieces(std::string_view text, Target target, TextEncoding encoding, unsigned seed) {
    bvid::TextRewriter rewriter(target, encoding);
    std::string result;
    std::vector<char> out;
    while (!text.empty()) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t size = (seed >> 16) % 40;  // empty pieces too
        const std::string_view piece = text.substr(0, size);
        text.remove_prefix(piece.size());
        out.assign(bvid::TextRewriter::max_output(piece.size()), '\0');
        const std::size_t n = rewriter.feed(piece, out.data());
        require(n <= out.size());
        result.append(out.data(), n);
    }
    out.assign(bvid::TextRewriter::max_output(0), '\0');
    const std::size_t n = rewriter.finish(out.data());
    require(n <= out.size());
    result.append(out.data(), n);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TextEncoding encoding = (choice & 1) != 0 ? TextEncoding::gbk : TextEncoding::utf8;
    const Target targets[] = {Target::other, Target::bv, Target::av, Target::other};
    const Target target = targets[(choice >> 1) & 3];

    const std::string whole = bvid::convert_text(text, target, encoding);
    std::vector<Replacement> replacements;
    require(whole == plain_rewrite(text, target, encoding, replacements));
    for (const Replacement& r : replacements) {
        const bvid::Parsed before = bvid::parse(r.before);
        const bvid::Parsed after = bvid::parse(r.after);
        require(before.problem == bvid::Problem::none && after.problem == bvid::Problem::none);
        require(before.av == after.av && before.form != after.form);
    }
    require(in_pieces(text, target, encoding, choice >> 3) == whole);
    for (const Target once : {Target::bv, Target::av}) {
        const std::string first = target == once ? whole : bvid::convert_text(text, once, encoding);
        require(bvid::convert_text(first, once, encoding) == first);
    }
    return 0;
}
