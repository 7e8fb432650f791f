// Identifiers inside running text.
//
// The text is cut into words: maximal runs of ASCII letters and digits. A
// word is an identifier, and is rewritten, when it has the shape and the
// value of one ("av" and digits, "bv" and ten symbols); every other byte is
// copied. In GBK text the bytes of a multi-byte character are never part of a
// word, so the character boundaries are followed: the end of a run of ASCII
// bytes is found with a wide scan, and so is the end of a run of double-byte
// characters (text_scan.h).
//
// Streaming: a piece is rewritten up to the last point where nothing that
// follows can change the result. What lies after that point (a word that may
// still become an identifier, or the first bytes of a GBK character) is held
// back, never more than TextRewriter::held_capacity bytes, and rewritten in
// front of the next piece.
#include "bvid/text.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bvid/id51.h"
#include "decimal.h"
#include "text_scan.h"

namespace bvid {

namespace {

constexpr std::size_t bv_word_length = id_length;
constexpr std::size_t longest_av_word = 2 + TextRewriter::max_av_digits;
static_assert(TextRewriter::held_capacity >= longest_av_word && TextRewriter::held_capacity >= bv_word_length);
// What a held identifier can become: "av" and 16 digits, or a BV id.
static_assert(TextRewriter::held_capacity >= max_converted_length);
// The largest growth a byte can cause: "av0" (3 bytes) becomes 12.
static_assert(3 * TextRewriter::max_output_per_byte >= id_length);

constexpr bool is_word_byte(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_bv_start(char c) noexcept { return c == 'b' || c == 'B'; }
constexpr bool is_ab(char c) noexcept { return c == 'a' || c == 'A' || c == 'b' || c == 'B'; }
constexpr bool in_range(char c, unsigned low, unsigned high) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// How many bytes the GBK character at text[0] has (1, 2 or 4), or 0 when
// the bytes at hand (available of them) cannot tell yet. A lead byte that
// starts no valid character is a character of its own, and reading goes on
// with the byte after it.
std::size_t gbk_character_length(const char* text, std::size_t available, bool at_end) noexcept {
    if (!in_range(text[0], 0x81, 0xFE)) return 1;
    if (available < 2) return at_end ? 1 : 0;
    if (in_range(text[1], 0x40, 0x7E) || in_range(text[1], 0x80, 0xFE)) return 2;
    if (!in_range(text[1], 0x30, 0x39)) return 1;
    if (available < 4) {
        if (at_end) return 1;
        // Already decided when the third byte rules out a four-byte character.
        return available == 3 && !in_range(text[2], 0x81, 0xFE) ? 1 : 0;
    }
    return in_range(text[2], 0x81, 0xFE) && in_range(text[3], 0x30, 0x39) ? 4 : 1;
}

// One call's work on a stretch of text: everything before `committed` is
// written; what follows is held for the next stretch (nothing when at_end).
struct Progress {
    std::size_t committed = 0;
    std::size_t written = 0;
    bool word_before = false;  // whether the character before `committed` is a letter or digit
};

template <typename Scans>
class Rewrite {
public:
    Rewrite(const char* text, std::size_t size, bool at_end, Target target, char* out) noexcept
        : text_(text), size_(size), at_end_(at_end), target_(target), out_(out) {}

    // UTF-8 (and any other ASCII-compatible text without multi-byte ASCII
    // look-alikes): every byte stands for itself.
    Progress utf8(bool word_before) noexcept {
        const std::size_t end = scan_words(0, word_before);
        return finish(end, end == size_ ? last_is_word_byte(0, word_before) : false);
    }

    // GBK: ASCII runs hold the words; multi-byte characters lie between.
    Progress gbk(bool word_before) noexcept {
        std::size_t run = 0;  // start of the current ASCII run
        for (;;) {
            // Between Chinese characters an ASCII run is often a byte or none:
            // no identifier starts there, and no scan is started for it.
            const bool high_next = run < size_ && static_cast<unsigned char>(text_[run]) >= 0x80;
            const std::size_t high = high_next ? run : Scans::find_high_byte(text_, run, size_);
            const std::size_t stop = high - run < 2 && high < size_ ? high : scan_words(run, word_before, high);
            if (stop < high) return finish(stop, false);  // a word held at the end
            if (high == size_) return finish(size_, last_is_word_byte(run, word_before));
            // From a character boundary, a run of bytes 0x81-0xFE is double-byte
            // characters, two bytes each; what ends the run is read a
            // character at a time.
            std::size_t at = high;
            while (at < size_ && static_cast<unsigned char>(text_[at]) >= 0x80) {
                at += (Scans::skip_double_byte_halves(text_, at, size_) - at) & ~std::size_t{1};
                if (at == size_ || static_cast<unsigned char>(text_[at]) < 0x80) break;
                const std::size_t length = gbk_character_length(text_ + at, size_ - at, at_end_);
                if (length == 0) return finish(at, false);  // a character cut off at the end
                at += length;
            }
            run = at;
            word_before = false;
        }
    }

private:
    // Rewrites the identifiers in text[from, end), which holds no
    // multi-byte character; word_before tells about the character before
    // from. Returns end, or where a word that may still be an identifier
    // starts when it reaches the end of the stretch and more text is to come.
    //
    // Only the words that start with "av" or "bv" are looked at, and of
    // those only as far as an identifier could go: a candidate inside a
    // longer word is refused by the letter or digit before it.
    std::size_t scan_words(std::size_t from, bool word_before) noexcept { return scan_words(from, word_before, size_); }
    std::size_t scan_words(std::size_t from, bool word_before, std::size_t end) noexcept {
        const bool more_to_come = end == size_ && !at_end_;
        std::size_t at = from;
        for (;;) {
            const std::size_t start = Scans::find_candidate(text_, at, end);
            if (start == end) {
                // A lone "a" or "b" at the very end may yet be followed by "v".
                const std::size_t last = end - 1;
                if (more_to_come && end > at && is_ab(text_[last]) && word_starts_at(last, from, word_before))
                    return last;
                return end;
            }
            at = start + 2;
            if (!word_starts_at(start, from, word_before)) continue;
            if (is_bv_start(text_[start])) {
                const std::size_t stop = start + bv_word_length;  // where an id's word ends
                if (stop > end || (stop == end && more_to_come)) {
                    if (more_to_come && all_word_bytes(start + 2, end)) return start;
                    continue;
                }
                if (stop < end && is_word_byte(text_[stop])) continue;
                // Not an id: an identifier may still start inside these twelve bytes.
                std::uint64_t av = 0;
                if (!decode_symbols(std::string_view(text_ + start + 2, symbols_length), av)) continue;
                if (target_ != Target::bv) replace_with_number(start, stop, av);
                at = stop;
            } else {
                const std::size_t limit = std::min(end - at, TextRewriter::max_av_digits + 1);
                const std::size_t digits = detail::count_digits(text_ + at, limit);
                const std::size_t stop = at + digits;
                at = stop;
                if (digits > TextRewriter::max_av_digits) continue;
                if (stop == end && more_to_come) return start;  // more digits may follow
                if (digits == 0 || (stop < end && is_word_byte(text_[stop]))) continue;
                if (target_ != Target::av) replace_with_id(start, stop);
            }
        }
    }

    [[nodiscard]] bool all_word_bytes(std::size_t from, std::size_t end) const noexcept {
        for (std::size_t i = from; i < end; ++i)
            if (!is_word_byte(text_[i])) return false;
        return true;
    }

    // Whether a word starts at text[at]: the character before it is no
    // letter or digit. from is where the current run of single-byte
    // characters began, word_before tells about the character before it.
    [[nodiscard]] bool word_starts_at(std::size_t at, std::size_t from, bool word_before) const noexcept {
        return at == from ? !word_before : !is_word_byte(text_[at - 1]);
    }

    [[nodiscard]] bool last_is_word_byte(std::size_t from, bool word_before) const noexcept {
        return size_ == from ? word_before : is_word_byte(text_[size_ - 1]);
    }

    // A BV id in text[start, end) becomes "av" and its number, the form of
    // the site's own links.
    void replace_with_number(std::size_t start, std::size_t end, std::uint64_t av) noexcept {
        copy_to(start);
        char* out = out_ + written_;
        // write_decimal may store 16 bytes whatever the number's length.
        char number[2 + 16];
        number[0] = 'a';
        number[1] = 'v';
        const std::size_t n = 2 + detail::write_decimal(av, number + 2);
        std::memcpy(out, number, n);
        written_ += n;
        copied_ = end;
    }

    // An AV number in text[start, end) ("av" and 1 to 32 digits) becomes its
    // BV id, when it has one.
    void replace_with_id(std::size_t start, std::size_t end) noexcept {
        const char* digits = text_ + start + 2;
        std::size_t count = end - start - 2;
        while (count > 0 && *digits == '0') {
            ++digits;
            --count;
        }
        std::uint64_t av = 0;
        if (count > 16) return;  // max_av has 16 digits
        if (count >= 8) {
            if (!detail::long_number_value(digits, count, av)) return;
        } else {
            for (std::size_t i = 0; i < count; ++i) av = av * 10 + static_cast<std::uint64_t>(digits[i] - '0');
        }
        if (av > max_av) return;
        copy_to(start);
        written_ += encode_to(av, out_ + written_) ? id_length : 0;
        copied_ = end;
    }

    void copy_to(std::size_t position) noexcept {
        if (position > copied_) std::memcpy(out_ + written_, text_ + copied_, position - copied_);
        written_ += position - copied_;
        copied_ = position;
    }

    Progress finish(std::size_t committed, bool word_before) noexcept {
        copy_to(committed);
        return {committed, written_, word_before};
    }

    const char* text_;
    std::size_t size_;
    bool at_end_;
    Target target_;
    char* out_;
    std::size_t copied_ = 0;   // text[0, copied_) is written
    std::size_t written_ = 0;  // bytes written to out_
};

template <typename Scans>
Progress rewrite_with(const char* text, std::size_t size, bool at_end, bool word_before, Target target,
                      TextEncoding encoding, char* out) noexcept {
    Rewrite<Scans> rewrite(text, size, at_end, target, out);
    return encoding == TextEncoding::gbk ? rewrite.gbk(word_before) : rewrite.utf8(word_before);
}

// The widest scan the processor has, unless BVID_TEXT_SCAN names a narrower
// one the tests ask for ("bytes", "swar", "sse2" or "avx2").
detail::ScanKind chosen_scan() noexcept {
    static const detail::ScanKind kind = [] {
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)  // getenv: only read, once
#endif
        const char* name = std::getenv("BVID_TEXT_SCAN");
        const std::string_view asked = name != nullptr ? name : "";
        const std::pair<std::string_view, detail::ScanKind> kinds[] = {{"bytes", detail::ScanKind::bytes},
                                                                       {"swar", detail::ScanKind::swar},
                                                                       {"sse2", detail::ScanKind::sse2},
                                                                       {"avx2", detail::ScanKind::avx2}};
        for (const auto& [kind_name, kind_value] : kinds)
            if (asked == kind_name && detail::scan_available(kind_value)) return kind_value;
        return detail::widest_scan();
    }();
    return kind;
}

Progress rewrite(const char* text, std::size_t size, bool at_end, bool word_before, Target target,
                 TextEncoding encoding, char* out) noexcept {
    switch (chosen_scan()) {
        case detail::ScanKind::bytes:
            return rewrite_with<detail::ByteScans>(text, size, at_end, word_before, target, encoding, out);
        case detail::ScanKind::swar:
            break;
        case detail::ScanKind::sse2:
#if BVID_HAVE_SSE2
            return rewrite_with<detail::Sse2Scans>(text, size, at_end, word_before, target, encoding, out);
#else
            break;
#endif
        case detail::ScanKind::avx2:
#if BVID_HAVE_AVX2
            return rewrite_with<detail::Avx2Scans>(text, size, at_end, word_before, target, encoding, out);
#else
            break;
#endif
    }
    return rewrite_with<detail::SwarScans>(text, size, at_end, word_before, target, encoding, out);
}

}  // namespace

TextRewriter::TextRewriter(Target target, TextEncoding encoding) noexcept : target_(target), encoding_(encoding) {}

std::size_t TextRewriter::rewrite_and_hold(const char* text, std::size_t size, char* out) noexcept {
    const Progress progress = rewrite(text, size, false, word_before_, target_, encoding_, out);
    held_size_ = size - progress.committed;
    assert(held_size_ <= held_capacity);
    std::memmove(held_, text + progress.committed, held_size_);
    word_before_ = progress.word_before;
    return progress.written;
}

std::size_t TextRewriter::feed(std::string_view piece, char* out) noexcept {
    if (held_size_ == 0) return rewrite_and_hold(piece.data(), piece.size(), out);
    // The held bytes and the start of the piece, together: enough of the
    // piece to settle whatever the held bytes begin.
    constexpr std::size_t lookahead = held_capacity + 4;
    char joined[held_capacity + lookahead];
    const std::size_t taken = std::min(piece.size(), lookahead);
    const std::size_t held = held_size_;
    std::memcpy(joined, held_, held);
    std::memcpy(joined + held, piece.data(), taken);
    if (taken == piece.size()) return rewrite_and_hold(joined, held + taken, out);
    const Progress progress = rewrite(joined, held + taken, false, word_before_, target_, encoding_, out);
    // The held bytes are settled now; go on in the piece itself from the
    // first byte not yet written.
    assert(progress.committed >= held);
    word_before_ = progress.word_before;
    held_size_ = 0;
    const std::size_t resume = progress.committed - held;
    return progress.written + rewrite_and_hold(piece.data() + resume, piece.size() - resume, out + progress.written);
}

std::size_t TextRewriter::finish(char* out) noexcept {
    const std::size_t written = rewrite(held_, held_size_, true, word_before_, target_, encoding_, out).written;
    held_size_ = 0;
    word_before_ = false;
    return written;
}

std::string convert_text(std::string_view text, Target target, TextEncoding encoding) {
    constexpr std::size_t piece_size = 64 * 1024;
    TextRewriter rewriter(target, encoding);
    std::string result;
    result.reserve(text.size() + text.size() / 8 + TextRewriter::held_capacity);
    std::size_t used = 0;
    const auto make_room = [&](std::size_t bytes) {
        if (result.size() < used + bytes) result.resize(used + bytes);  // grows the capacity geometrically
    };
    while (!text.empty()) {
        const std::string_view piece = text.substr(0, piece_size);
        text.remove_prefix(piece.size());
        make_room(TextRewriter::max_output(piece.size()));
        used += rewriter.feed(piece, result.data() + used);
    }
    make_room(TextRewriter::max_output(0));
    used += rewriter.finish(result.data() + used);
    result.resize(used);
    return result;
}

}  // namespace bvid
