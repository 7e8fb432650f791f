// Identifiers inside running text: posts, chat logs, Markdown, HTML, CSV,
// subtitles. Every identifier is converted where it stands; every other byte
// is copied unchanged (CR, NUL, invalid UTF-8, a missing final line end).
//
//     bvid::convert_text("视频BV17x411w7KC很好")            // "视频av170001很好"
//     bvid::convert_text("see av170001.", bvid::Target::av)  // unchanged: already an AV number
//
// What counts as an identifier:
//   - an AV number: "av" (either letter in either case) and decimal digits,
//     at most 2251799813685247 (leading zeros allowed);
//   - a BV id: "BV" (either case), "1" and nine symbols that form a real id.
// The character before and the character after must not be an ASCII letter
// or digit; the start and the end of the text count as boundaries. So
// "cave170001", "av170001p", "xBV17x411w7KC" stay as they are, while
// "【BV17x411w7KC】", "(av170001)" and "/video/av170001?p=2" convert. A bare
// number is never touched.
//
// A BV id becomes "av" and its number (the form of the site's own links); an
// AV number becomes "BV" and its ten symbols.
//
// In GBK text (GB18030's four-byte characters included) a multi-byte
// character is one character: its trailing bytes, even where they look like
// ASCII letters ("\xB0\x61"), are never read as part of an identifier, nor as
// a letter beside one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bvid/export.h"
#include "bvid/parse.h"  // Target

namespace bvid {

enum class TextEncoding { utf8, gbk };

// Rewrites a text that arrives in pieces, in constant memory. The result is
// the same however the text is cut: an identifier split across two pieces
// converts as if it had come whole.
class BVID_API TextRewriter {
public:
    explicit TextRewriter(Target target = Target::other, TextEncoding encoding = TextEncoding::utf8) noexcept;

    // The most bytes that feed() of a piece of this size, or finish(), can write.
    [[nodiscard]] static constexpr std::size_t max_output(std::size_t piece_size) noexcept {
        return 4 * piece_size + held_capacity;
    }

    // Rewrites the next piece into out (room for max_output(piece.size())
    // bytes) and returns the number of bytes written. Bytes that may still be
    // part of an identifier are held back until the next piece or finish();
    // a piece that ends in a line end (or any byte that cannot continue an
    // identifier) holds nothing back.
    std::size_t feed(std::string_view piece, char* out) noexcept;

    // The end of the text: writes whatever is held back. The rewriter is then
    // ready for a new text.
    std::size_t finish(char* out) noexcept;

    // The bytes held back at most between two pieces.
    static constexpr std::size_t held_capacity = 64;

private:
    // Implementation state; see text.cpp.
    Target target_;
    TextEncoding encoding_;
    std::uint32_t state_ = 0;
    std::uint64_t zeros_ = 0;
    std::size_t held_size_ = 0;
    char held_[held_capacity] = {};
};

// The whole text at once.
[[nodiscard]] BVID_API std::string convert_text(std::string_view text, Target target = Target::other,
                                                TextEncoding encoding = TextEncoding::utf8);

}  // namespace bvid
