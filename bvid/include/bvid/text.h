// Identifiers inside running text: posts, chat logs, Markdown, HTML, CSV,
// subtitles. Every identifier is converted where it stands; every other byte
// is copied unchanged (CR, NUL, invalid UTF-8, a missing final line end).
//
//     bvid::convert_text("视频BV17x411w7KC很好")                  // "视频av170001很好"
//     bvid::convert_text("(av170001)")                            // "(BV17x411w7KC)"
//     bvid::convert_text("see av170001.", bvid::Target::av)       // unchanged: already an AV number
//     bvid::convert_text("BV17x411w7KC av22", bvid::Target::bv)   // "BV17x411w7KC BV1xx411c7mB"
//
// What counts as an identifier:
//   - an AV number: "av" (either letter in either case) and 2 to 16 decimal
//     digits, the first of them not 0, of a value at most 2251799813685247;
//   - a BV id: "BV" (either case), "1" and nine symbols that form a real id.
// The character before and the character after must not be an ASCII letter
// or digit; the start and the end of the text count as boundaries. So
// "cave170001", "av170001p", "xBV17x411w7KC" stay as they are, while
// "【BV17x411w7KC】", "(av170001)" and "/video/av170001?p=2" convert. A bare
// number is never touched, nor is a larger number, a BV-shaped word that is
// no real id, a number of one digit or with a leading zero (the video codec
// in "AV1编码" and "av01.0.05M.08", "av0170001"), or one of more than 16
// digits. "av10" converts.
//
// A BV id becomes "av" and its number (the form of the site's own links); an
// AV number becomes "BV" and its ten symbols. With Target::bv only AV numbers
// are converted, with Target::av only BV ids, so either is idempotent.
//
// A BV id right after "bvid=" (any case) is kept as it is, whatever the
// target: the site's player takes only BV ids there. The key is a word of its
// own (no ASCII letter or digit right before it: "?bvid=" and "_bvid=" are
// keys, "xbvid=" is not, nor the end of an identifier such as "BV17x411bvid=",
// which converts).
//
//     bvid::convert_text("player.html?bvid=BV17x411w7KC&p=1")  // unchanged
//     bvid::convert_text("AV1编码 av10")                       // "AV1编码 BV1xx411c7mk"
//
// Multi-byte text encodings (TextEncoding other than utf8): a multi-byte
// character is one character. Its trailing bytes, even where they look like
// ASCII letters (GBK "\xB0\x61", Big5 丁 "\xA4\x42"), are never read as part
// of an identifier, nor as a letter beside one. A lead byte followed by a
// byte that cannot trail it is a character of its own, and the byte after
// it is read afresh. The characters of each encoding:
//   - gbk (code page 936, GB 18030): a lead byte 0x81-0xFE and a trailing
//     byte 0x40-0x7E or 0x80-0xFE; or four bytes: a lead byte, a digit
//     0x30-0x39, a byte 0x81-0xFE and a digit;
//   - big5 (code page 950): a lead byte 0x81-0xFE and a trailing byte
//     0x40-0x7E or 0xA1-0xFE;
//   - shift_jis (code page 932): a lead byte 0x81-0x9F or 0xE0-0xFC and a
//     trailing byte 0x40-0x7E or 0x80-0xFC (0xA1-0xDF are single-byte
//     katakana);
//   - uhc (code page 949, a superset of EUC-KR): a lead byte 0x81-0xFE and a
//     trailing byte 0x41-0x5A, 0x61-0x7A or 0x81-0xFE.
//
//     // Big5 "丁av170001": 丁 is A4 42, its trailing byte a 'B'
//     bvid::convert_text("\xA4\x42" "av170001", bvid::Target::other, bvid::TextEncoding::big5)
//     // "\xA4\x42" "BV17x411w7KC"
//
// Speed: the rewriter looks at 32 bytes at a time (avx2, avx512) or 8 (the
// fallback) for the places where an identifier may start, as the
// implementation in use does (bvid/implementation.h); the results are the
// same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/export.h"
#include "bvid/parse.h"  // Target, Form

namespace bvid {

// The character set of a text. utf8 also serves any ASCII-compatible text
// whose multi-byte characters hold no ASCII bytes (EUC-JP, EUC-KR as such, ...).
enum class TextEncoding {
    utf8,
    gbk,        // code page 936, GB2312, GB 18030
    big5,       // code page 950
    shift_jis,  // code page 932
    uhc,        // code page 949
};

namespace detail {
// What a streaming reader of text carries from one piece to the next: the
// bytes that may still become an identifier, and what it knows of the text
// before them. Internal.
struct TextCarry {
    static constexpr std::size_t capacity = 18;  // "av" and 16 digits
    std::uint64_t offset = 0;                    // where held[0] stands in the whole text
    bool word_before = false;                    // the character before held is an ASCII letter or digit
    unsigned char key_state = 0;                 // how many bytes of "bvid=" end right before held
    std::size_t held_size = 0;
    char held[capacity] = {};
};
}  // namespace detail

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
    static constexpr std::size_t max_av_digits = 16;

    // The bytes held back at most between two pieces: the longest word that
    // may still become an identifier ("av" and 16 digits).
    static constexpr std::size_t held_capacity = detail::TextCarry::capacity;

    // The most bytes a byte of input turns into ("av10" becomes 12 bytes).
    static constexpr std::size_t max_output_per_byte = 3;

    // The most bytes that feed() of a piece of this size, or finish(), can write.
    [[nodiscard]] static constexpr std::size_t max_output(std::size_t piece_size) noexcept {
        return max_output_per_byte * piece_size + held_capacity;
    }

    // Rewrites the next piece into out (room for max_output(piece.size())
    // bytes, not overlapping the piece) and returns the number of bytes
    // written. Bytes that may still be part of an identifier (at most
    // held_capacity) are held back until the next piece or finish(); a
    // piece that ends in a line end (or any byte that is no ASCII letter or
    // digit and no part of a multi-byte character) holds nothing back. An
    // empty piece (a default std::string_view too) writes nothing.
    std::size_t feed(std::string_view piece, char* out) noexcept;

    // The end of the text: writes whatever is held back (at most
    // max_output(0) bytes). The rewriter is then ready for a new text.
    std::size_t finish(char* out) noexcept;

private:
    Target target_;
    TextEncoding encoding_;
    detail::TextCarry carry_;
};

// An identifier found in a text: the bytes text[start, end), counted from
// the start of the whole text.
struct FoundId {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t av = 0;     // its AV number
    Form form = Form::av;     // Form::av ("av170001") or Form::bv ("BV17x411w7KC")
    bool after_bvid = false;  // a BV id right after "bvid=", which rewriting keeps
};

// Finds the identifiers of a text that arrives in pieces, by the rules of
// the rewriter: the ids it reports are exactly the ones TextRewriter
// converts (for Target::other), plus the BV ids after "bvid=" (after_bvid),
// which it keeps. Positions are in bytes from the start of the whole text,
// however it is cut.
//
//     bvid::TextFinder finder(bvid::TextEncoding::utf8);
//     std::vector<bvid::FoundId> found;
//     finder.feed(piece, found);  // for each piece: appends the ids it settles
//     finder.finish(found);       // at the end
//
//     bvid::find_ids("视频BV17x411w7KC ?bvid=BV1xx411c7mD av10")
//     // {6, 18, 170001, bv}, {25, 37, 2, bv, after_bvid}, {38, 42, 10, av}
class BVID_API TextFinder {
public:
    explicit TextFinder(TextEncoding encoding = TextEncoding::utf8) noexcept;

    // Appends to found, in order, the identifiers that the text so far
    // settles (one that may go on in the next piece waits, as in the
    // rewriter); returns how many it appended. An empty piece appends none.
    std::size_t feed(std::string_view piece, std::vector<FoundId>& found);

    // The end of the text: appends what the held bytes hold and returns how
    // many. The finder is then ready for a new text, counting from 0.
    std::size_t finish(std::vector<FoundId>& found);

private:
    TextEncoding encoding_;
    detail::TextCarry carry_;
};

// Every identifier of a whole text, in order.
[[nodiscard]] BVID_API std::vector<FoundId> find_ids(std::string_view text, TextEncoding encoding = TextEncoding::utf8);

// The LF bytes of a text: with the offsets TextFinder gives, the line an
// identifier stands on (1 + the count before its start).
[[nodiscard]] BVID_API std::uint64_t count_line_ends(std::string_view text) noexcept;

// The whole text at once (memory: the text and its result).
[[nodiscard]] BVID_API std::string convert_text(std::string_view text, Target target = Target::other,
                                                TextEncoding encoding = TextEncoding::utf8);

}  // namespace bvid
