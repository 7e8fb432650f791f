// The matching walk over text (how text.cpp finds identifiers), for each
// implementation to build with its own scans (text_scan.h):
//
//     Progress p = walk<Scans>(input, sink);
//
// The text is cut into words: maximal runs of ASCII letters and digits. A
// word is an identifier when it has the shape and the value of one ("av" and
// digits, "bv" and ten symbols); every other byte is copied. In multi-byte
// encodings the bytes of a multi-byte character are never part of a word, so
// the character boundaries are followed: the end of a run of ASCII bytes is
// found with a wide scan, and in GBK and UHC text so is the end of a run of
// double-byte characters.
//
// One walk finds the identifiers; what is done with them is its sink's
// business: the rewriter writes the text with them replaced (RewriteSink),
// the finder lists them (FindSink). Both therefore see exactly the same
// identifiers. Internal to the library: not installed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "../internal/digits.h"
#include "bvid/id51.h"
#include "bvid/text.h"

namespace bvid::detail {

inline constexpr std::size_t bv_word_length = id_length;
inline constexpr std::size_t max_av_digits = TextRewriter::max_av_digits;
inline constexpr std::size_t longest_av_word = 2 + max_av_digits;
static_assert(TextCarry::capacity >= longest_av_word && TextCarry::capacity >= bv_word_length);
// What a held identifier can become: "av" and 16 digits, or a BV id.
static_assert(TextCarry::capacity >= max_converted_length);
// The largest growth: "av10" (4 bytes) becomes 12.
static_assert(4 * TextRewriter::max_output_per_byte >= id_length);
// max_av has 16 digits.
static_assert(max_av >= 1000000000000000ULL && max_av <= 9999999999999999ULL);

constexpr bool is_word_byte(char c) noexcept {
    return detail::is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_bv_start(char c) noexcept { return c == 'b' || c == 'B'; }
constexpr bool is_ab(char c) noexcept { return c == 'a' || c == 'A' || c == 'b' || c == 'B'; }
constexpr bool is_high(char c) noexcept { return static_cast<unsigned char>(c) >= 0x80; }
constexpr bool in_range(char c, unsigned low, unsigned high) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// ---- characters of the multi-byte encodings --------------------------------

// How many bytes the GBK character at text[0] has (1, 2 or 4), or 0 when
// the bytes at hand (available of them) cannot tell yet. A lead byte that
// starts no valid character is a character of its own, and reading goes on
// with the byte after it.
inline std::size_t gbk_character_length(const char* text, std::size_t available, bool at_end) noexcept {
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

// The same for the double-byte encodings: a lead byte and a trailing byte.
template <bool (*is_lead)(char), bool (*is_trail)(char)>
std::size_t double_byte_length(const char* text, std::size_t available, bool at_end) noexcept {
    if (!is_lead(text[0])) return 1;
    if (available < 2) return at_end ? 1 : 0;
    return is_trail(text[1]) ? 2 : 1;
}

// Code page 950.
constexpr bool big5_lead(char c) noexcept { return in_range(c, 0x81, 0xFE); }
constexpr bool big5_trail(char c) noexcept { return in_range(c, 0x40, 0x7E) || in_range(c, 0xA1, 0xFE); }
// Code page 932; 0xA1-0xDF are single-byte katakana.
constexpr bool shift_jis_lead(char c) noexcept { return in_range(c, 0x81, 0x9F) || in_range(c, 0xE0, 0xFC); }
constexpr bool shift_jis_trail(char c) noexcept { return in_range(c, 0x40, 0x7E) || in_range(c, 0x80, 0xFC); }
// Code page 949.
constexpr bool uhc_lead(char c) noexcept { return in_range(c, 0x81, 0xFE); }
constexpr bool uhc_trail(char c) noexcept {
    return in_range(c, 0x41, 0x5A) || in_range(c, 0x61, 0x7A) || in_range(c, 0x81, 0xFE);
}

inline std::size_t character_length(TextEncoding encoding, const char* text, std::size_t available,
                                    bool at_end) noexcept {
    switch (encoding) {
        case TextEncoding::utf8:
            return 1;
        case TextEncoding::gbk:
            return gbk_character_length(text, available, at_end);
        case TextEncoding::big5:
            return double_byte_length<big5_lead, big5_trail>(text, available, at_end);
        case TextEncoding::shift_jis:
            return double_byte_length<shift_jis_lead, shift_jis_trail>(text, available, at_end);
        case TextEncoding::uhc:
            return double_byte_length<uhc_lead, uhc_trail>(text, available, at_end);
    }
    return 1;
}

// Whether, from a character boundary, a run of bytes 0x81-0xFE is read two
// bytes a character: every such byte leads, and every one trails.
constexpr bool high_runs_pair_up(TextEncoding encoding) noexcept {
    return encoding == TextEncoding::gbk || encoding == TextEncoding::uhc;
}

// ---- "bvid=": the parameter whose BV id stays --------------------------------

inline constexpr std::string_view bvid_key = "bvid=";

// The key counts as a word of its own: "?bvid=" and "&BVID=" are keys, while
// the "bvid=" at the end of "BV17x411bvid=" is part of an identifier (which,
// once converted, would leave the next id without its key).
//
// The state after c: the number of bytes of bvid_key that end the text read
// so far, and otherwise at_boundary (c is no letter or digit, so a key may
// start next) or in_word.
inline constexpr unsigned char at_boundary = 0;
inline constexpr unsigned char in_word = bvid_key.size() + 1;
constexpr unsigned char next_key_state(unsigned char state, char c) noexcept {
    const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
    if ((state > at_boundary && state < bvid_key.size()) && folded == bvid_key[state])
        return static_cast<unsigned char>(state + 1);
    if ((state == at_boundary || state == bvid_key.size()) && folded == bvid_key[0]) return 1;
    return is_word_byte(c) ? in_word : at_boundary;
}

// ---- the matching walk -------------------------------------------------------

// One call's work on a stretch of text: everything before `committed` is
// settled; what follows is held for the next stretch (nothing when at_end).
struct Progress {
    std::size_t committed = 0;
    std::size_t written = 0;      // what the sink wrote
    bool word_before = false;     // whether the character before `committed` is a letter or digit
    unsigned char key_state = 0;  // how much of "bvid=" ends right before `committed`
};

// The value of "av"'s 2 to 16 digits (the first no 0), when at most max_av.
inline bool av_number_value(const char* digits, std::size_t count, std::uint64_t& av) noexcept {
    return detail::number_value(digits, count, av) && av <= max_av;
}

// Walks text[0, size) and hands every identifier to the sink:
//   sink.found(start, stop, form, av, after_key): an identifier in
//     text[start, stop); after_key when it is a BV id right after "bvid=";
//   sink.commit(committed): the text is settled up to there; returns the
//     bytes the sink wrote.
template <typename Scans, typename Sink>
class Scanner {
public:
    Scanner(const char* text, std::size_t size, bool at_end, TextEncoding encoding, unsigned char key_state, Sink& sink)
        : text_(text), size_(size), at_end_(at_end), encoding_(encoding), key_state_(key_state), sink_(sink) {}

    Progress walk(bool word_before) {
        return encoding_ == TextEncoding::utf8 ? single_byte(word_before) : multi_byte(word_before);
    }

private:
    // UTF-8 (and any other ASCII-compatible text without multi-byte ASCII
    // look-alikes): every byte stands for itself.
    Progress single_byte(bool word_before) {
        const std::size_t end = scan_words(0, word_before, size_);
        return finish(end, 0, end == size_ ? last_is_word_byte(0, word_before) : false);
    }

    // Multi-byte encodings: ASCII runs hold the words; multi-byte characters lie between.
    Progress multi_byte(bool word_before) {
        const bool pairs = high_runs_pair_up(encoding_);
        std::size_t run = 0;  // start of the current ASCII run
        // No identifier starts before the next "av" or "bv" pair of bytes,
        // wherever the characters begin: the walk leaps to the last byte
        // below 0x30 before it, after which a character surely starts (no
        // encoding here continues a character with such a byte).
        std::size_t next_pair = 0;  // no pair starts in [run, next_pair)
        for (;;) {
            // The leap is made once, as the next pair is found.
            if (next_pair < run || next_pair == 0) {
                next_pair = Scans::find_candidate(text_, run, size_, size_);
                if (const std::size_t start = character_start_before(run, next_pair); start > run) {
                    run = start;
                    word_before = false;
                }
            }
            // Between Chinese characters an ASCII run is often a byte or none:
            // no identifier starts there, and no scan is started for it.
            const bool high_next = run < size_ && is_high(text_[run]);
            const std::size_t high = high_next ? run : Scans::find_high_byte(text_, run, size_);
            const std::size_t stop = high - run < 2 && high < size_ ? high : scan_words(run, word_before, high);
            if (stop < high) return finish(stop, run, false);  // a word held at the end
            if (high == size_) return finish(size_, run, last_is_word_byte(run, word_before));
            std::size_t at = high;
            while (at < size_ && is_high(text_[at])) {
                if (pairs) {
                    // From a character boundary, a run of bytes 0x81-0xFE is
                    // double-byte characters, two bytes each; what ends the run
                    // is read a character at a time.
                    at += (Scans::skip_double_byte_halves(text_, at, size_) - at) & ~std::size_t{1};
                    if (at == size_ || !is_high(text_[at])) break;
                }
                const std::size_t length = character_length(encoding_, text_ + at, size_ - at, at_end_);
                if (length == 0) return finish(at, at == high ? run : at, false);  // a character cut off at the end
                at += length;
            }
            run = at;
            word_before = false;
        }
    }

    // Finds the identifiers in text[from, end), a run of single-byte
    // characters; word_before tells about the character before from.
    // Returns end, or where a word that may still be an identifier starts
    // when it reaches the end of the stretch and more text is to come.
    //
    // Only the words that start with "av" or "bv" are looked at, and of
    // those only as far as an identifier could go: a candidate inside a
    // longer word is refused by the letter or digit before it.
    std::size_t scan_words(std::size_t from, bool word_before, std::size_t end) {
        const bool more_to_come = end == size_ && !at_end_;
        std::size_t at = from;
        for (;;) {
            const std::size_t start = Scans::find_candidate(text_, at, end, size_);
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
                sink_.found(start, stop, Form::bv, av, after_key(start, from));
                at = stop;
            } else {
                const std::size_t limit = std::min(end - at, max_av_digits + 1);
                const std::size_t digits = detail::count_digits(text_ + at, limit);
                const std::size_t stop = at + digits;
                const bool leading_zero = digits > 0 && text_[at] == '0';
                at = stop;
                if (digits > max_av_digits || leading_zero) continue;
                if (stop == end && more_to_come) return start;  // more digits may follow
                if (digits < 2 || (stop < end && is_word_byte(text_[stop]))) continue;
                std::uint64_t av = 0;
                if (!av_number_value(text_ + start + 2, digits, av)) continue;
                sink_.found(start, stop, Form::av, av, false);
            }
        }
    }

    // Where the character after the last byte below 0x30 among the few
    // before limit (from on) starts; from when there is none.
    [[nodiscard]] std::size_t character_start_before(std::size_t from, std::size_t limit) const {
        constexpr std::size_t look_back = 256;
        const std::size_t first = limit - from > look_back ? limit - look_back : from;
        for (std::size_t j = limit; j > first; --j)
            if (static_cast<unsigned char>(text_[j - 1]) < 0x30) return j;
        return from;
    }

    [[nodiscard]] bool all_word_bytes(std::size_t from, std::size_t end) const {
        for (std::size_t i = from; i < end; ++i)
            if (!is_word_byte(text_[i])) return false;
        return true;
    }

    // Whether a word starts at text[at]: the character before it is no
    // letter or digit. from is where the current run of single-byte
    // characters began, word_before tells about the character before it.
    [[nodiscard]] bool word_starts_at(std::size_t at, std::size_t from, bool word_before) const {
        return at == from ? !word_before : !is_word_byte(text_[at - 1]);
    }

    [[nodiscard]] bool last_is_word_byte(std::size_t from, bool word_before) const {
        return size_ == from ? word_before : is_word_byte(text_[size_ - 1]);
    }

    // Whether the whole of "bvid=" ends right before text[at]: only when an
    // '=' does, so the key is looked for only then.
    [[nodiscard]] bool after_key(std::size_t at, std::size_t from) const {
        if (at > from && text_[at - 1] != '=') return false;
        return key_state_at(at, from) == bvid_key.size();
    }

    // How many bytes of "bvid=" end right before text[at], in the run of
    // single-byte characters that starts at from (a run at the start of the
    // stretch goes on from the text before it).
    [[nodiscard]] unsigned char key_state_at(std::size_t at, std::size_t from) const {
        unsigned char state = 0;
        std::size_t begin = from;
        if (at - from > bvid_key.size())
            begin = at - bvid_key.size() - 1;  // the last bytes decide
        else if (from == 0)
            state = key_state_;
        for (std::size_t i = begin; i < at; ++i) state = next_key_state(state, text_[i]);
        return state;
    }

    Progress finish(std::size_t committed, std::size_t run, bool word_before) {
        return {committed, sink_.commit(committed), word_before, key_state_at(committed, run)};
    }

    const char* text_;
    std::size_t size_;
    bool at_end_;
    TextEncoding encoding_;
    unsigned char key_state_;  // how much of "bvid=" ends right before text_
    Sink& sink_;
};

// A stretch of text to walk, and what is known of the text before it.
struct WalkInput {
    const char* text;
    std::size_t size;
    bool at_end;  // no more text follows
    TextEncoding encoding;
    bool word_before;         // the character before text is an ASCII letter or digit
    unsigned char key_state;  // how much of "bvid=" ends right before text
};

// Walks a stretch with the scans Scans (each implementation's own type, so
// that every implementation gets its own copy of the walk, compiled for its
// processor) and hands the identifiers to sink.
template <typename Scans, typename Sink>
Progress walk(const WalkInput& input, Sink& sink) {
    Scanner<Scans, Sink> scanner(input.text, input.size, input.at_end, input.encoding, input.key_state, sink);
    return scanner.walk(input.word_before);
}

// ---- the sinks -----------------------------------------------------------------

class RewriteSink {
public:
    RewriteSink(const char* text, Target target, char* out) noexcept : text_(text), target_(target), out_(out) {}

    void found(std::size_t start, std::size_t stop, Form form, std::uint64_t av, bool after_key) noexcept {
        if (form == Form::bv) {
            if (target_ == Target::bv || after_key) return;
            // A BV id becomes "av" and its number, the form of the site's links.
            copy_to(start);
            // write_prefixed_decimal stores 18 bytes whatever the number's
            // length, straight into the output: what is written before the id
            // is at most 3 bytes a byte of the piece before it and the 18 that
            // held bytes can become, and the id (at least 12 bytes of the
            // piece, when it is not all held) leaves the 18 bytes of room.
            written_ += detail::write_prefixed_decimal("av", av, out_ + written_);
        } else {
            if (target_ == Target::av) return;
            copy_to(start);
            written_ += encode_to(av, out_ + written_) ? id_length : 0;
        }
        copied_ = stop;
    }

    std::size_t commit(std::size_t committed) noexcept {
        copy_to(committed);
        return written_;
    }

private:
    void copy_to(std::size_t position) noexcept {
        if (position > copied_) std::memcpy(out_ + written_, text_ + copied_, position - copied_);
        written_ += position - copied_;
        copied_ = position;
    }

    const char* text_;
    Target target_;
    char* out_;
    std::size_t copied_ = 0;   // text[0, copied_) is written
    std::size_t written_ = 0;  // bytes written to out_
};

class FindSink {
public:
    FindSink(std::uint64_t offset, std::vector<FoundId>& found) noexcept : offset_(offset), found_(found) {}

    void found(std::size_t start, std::size_t stop, Form form, std::uint64_t av, bool after_key) {
        found_.push_back({offset_ + start, offset_ + stop, av, form, after_key});
    }

    static std::size_t commit(std::size_t) noexcept { return 0; }

private:
    std::uint64_t offset_;  // where the stretch starts in the whole text
    std::vector<FoundId>& found_;
};

}  // namespace bvid::detail
