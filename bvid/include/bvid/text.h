// Identifiers inside running text: posts, chat logs, Markdown, HTML, CSV,
// subtitles. Every identifier is converted where it stands; every other byte
// is copied unchanged (CR, NUL, invalid UTF-8, a missing final line end).
//
//     bvid::convert_text("视频BV17x411w7KC很好")                  // "视频av170001很好"
//     bvid::convert_text("(av170001)")                            // "(BV17x411w7KC)"
//     bvid::convert_text("see av170001.", bvid::Target::av)       // unchanged: already an AV number
//     bvid::convert_text("BV17x411w7KC av2", bvid::Target::bv)    // "BV17x411w7KC BV1xx411c7mD"
//
// What counts as an identifier:
//   - an AV number: "av" (either letter in either case) and 1 to 32 decimal
//     digits (leading zeros allowed) of a value at most 2251799813685247;
//   - a BV id: "BV" (either case), "1" and nine symbols that form a real id.
// The character before and the character after must not be an ASCII letter
// or digit; the start and the end of the text count as boundaries. So
// "cave170001", "av170001p", "xBV17x411w7KC" stay as they are, while
// "【BV17x411w7KC】", "(av170001)" and "/video/av170001?p=2" convert. A bare
// number is never touched, nor is a larger number, a BV-shaped word that is
// no real id, or "av" with more than 32 digits (the limit keeps the memory
// of a streaming rewriter constant: "av" and a million zeros is left as it
// is, however it arrives).
//
// A BV id becomes "av" and its number (the form of the site's own links); an
// AV number becomes "BV" and its ten symbols. With Target::bv only AV numbers
// are converted, with Target::av only BV ids, so either is idempotent.
//
// In GBK text (GB18030's four-byte characters included) a multi-byte
// character is one character: its trailing bytes, even where they look like
// ASCII letters ("\xB0\x61"), are never read as part of an identifier, nor as
// a letter beside one. A double-byte character is a lead byte 0x81-0xFE and a
// trailing byte 0x40-0x7E or 0x80-0xFE; a four-byte one is a lead byte, a
// digit 0x30-0x39, a byte 0x81-0xFE and a digit. A lead byte followed by
// anything else is a character of its own, and the byte after it is read
// afresh.
//
// Speed: the rewriter looks at 32, 16 or 8 bytes at a time for the places
// where an identifier may start, taking the widest scan the processor has
// (AVX2, SSE2, or 8-byte words anywhere). BVID_TEXT_SCAN=swar, sse2 or bytes
// in the environment makes it take a narrower one, for testing; the results
// are the same.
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
//
//     bvid::TextRewriter rewriter(bvid::Target::other, bvid::TextEncoding::utf8);
//     std::vector<char> out(bvid::TextRewriter::max_output(piece.size()));
//     std::size_t n = rewriter.feed(piece, out.data());  // for each piece
//     ...                                                // write out[0, n)
//     n = rewriter.finish(out.data());                   // at the end
class BVID_API TextRewriter {
public:
    explicit TextRewriter(Target target = Target::other, TextEncoding encoding = TextEncoding::utf8) noexcept;

    // The most digits of an AV number in text.
    static constexpr std::size_t max_av_digits = 32;

    // The bytes held back at most between two pieces: the longest word that
    // may still become an identifier ("av" and 32 digits).
    static constexpr std::size_t held_capacity = 2 + max_av_digits;

    // The most bytes a byte of input turns into ("av0" becomes 12 bytes).
    static constexpr std::size_t max_output_per_byte = 4;

    // The most bytes that feed() of a piece of this size, or finish(), can write.
    [[nodiscard]] static constexpr std::size_t max_output(std::size_t piece_size) noexcept {
        return max_output_per_byte * piece_size + held_capacity;
    }

    // Rewrites the next piece into out (room for max_output(piece.size())
    // bytes, not overlapping the piece) and returns the number of bytes
    // written. Bytes that may still be
    // part of an identifier (at most held_capacity) are held back until the
    // next piece or finish(); a piece that ends in a line end (or any byte
    // that is no ASCII letter or digit and no part of a GBK character)
    // holds nothing back.
    std::size_t feed(std::string_view piece, char* out) noexcept;

    // The end of the text: writes whatever is held back (at most
    // max_output(0) bytes). The rewriter is then ready for a new text.
    std::size_t finish(char* out) noexcept;

private:
    std::size_t rewrite_and_hold(const char* text, std::size_t size, char* out) noexcept;

    Target target_;
    TextEncoding encoding_;
    bool word_before_ = false;  // the character before the held bytes is an ASCII letter or digit
    std::size_t held_size_ = 0;
    char held_[held_capacity] = {};
};

// The whole text at once (memory: the text and its result).
[[nodiscard]] BVID_API std::string convert_text(std::string_view text, Target target = Target::other,
                                                TextEncoding encoding = TextEncoding::utf8);

}  // namespace bvid
