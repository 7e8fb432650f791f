// Identifiers inside running text: the streaming around the matching walk
// (text_walk.h), which the implementation in use runs with its scans.
//
// Streaming: a piece is read up to the last point where nothing that
// follows can change the result. What lies after that point (a word that may
// still become an identifier, or the first bytes of a multi-byte character)
// is held back, never more than TextCarry::capacity bytes, and read in front
// of the next piece.
#include "bvid/text.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "kernels.h"
#include "text_walk.h"

namespace bvid {

namespace {

using detail::Progress;
using detail::TextCarry;

// The text before a stretch, as the walk needs to know it.
detail::WalkInput walk_input(const char* text, std::size_t size, bool at_end, const TextCarry& carry,
                             TextEncoding encoding) noexcept {
    return {text, size, at_end, encoding, carry.word_before, carry.key_state};
}

// ---- streaming: the same for the rewriter and the finder ----------------------

void settle(TextCarry& carry, const Progress& progress) {
    carry.offset += progress.committed;
    carry.word_before = progress.word_before;
    carry.key_state = progress.key_state;
    carry.held_size = 0;
}

// step(text, size, at_end, carry, written) walks a stretch with a fresh
// sink that writes (if it writes) after what is already written.
template <typename Step>
std::size_t step_and_hold(TextCarry& carry, const char* text, std::size_t size, std::size_t written, Step& step) {
    const Progress progress = step(text, size, false, carry, written);
    settle(carry, progress);
    carry.held_size = size - progress.committed;
    assert(carry.held_size <= TextCarry::capacity);
    if (carry.held_size > 0) std::memcpy(carry.held, text + progress.committed, carry.held_size);
    return progress.written;
}

template <typename Step>
std::size_t feed_piece(TextCarry& carry, std::string_view piece, Step step) {
    if (piece.empty()) return 0;  // nothing read (its data may be null)
    if (carry.held_size == 0) return step_and_hold(carry, piece.data(), piece.size(), 0, step);
    // The held bytes and the start of the piece, together: enough of the
    // piece to settle whatever the held bytes begin.
    constexpr std::size_t lookahead = TextCarry::capacity + 4;
    char joined[TextCarry::capacity + lookahead];
    const std::size_t taken = std::min(piece.size(), lookahead);
    const std::size_t held = carry.held_size;
    std::memcpy(joined, carry.held, held);
    std::memcpy(joined + held, piece.data(), taken);
    if (taken == piece.size()) return step_and_hold(carry, joined, held + taken, 0, step);
    const Progress progress = step(joined, held + taken, false, carry, 0);
    // The held bytes are settled now; go on in the piece itself from the
    // first byte not yet settled.
    assert(progress.committed >= held);
    settle(carry, progress);
    const std::size_t resume = progress.committed - held;
    return progress.written +
           step_and_hold(carry, piece.data() + resume, piece.size() - resume, progress.written, step);
}

template <typename Step>
std::size_t finish_text(TextCarry& carry, Step step) {
    const std::size_t written = step(carry.held, carry.held_size, true, carry, 0).written;
    carry = TextCarry{};
    return written;
}

// ---- rewriting ---------------------------------------------------------------

struct RewriteStep {
    Target target;
    TextEncoding encoding;
    char* out;
    Progress operator()(const char* text, std::size_t size, bool at_end, const TextCarry& carry,
                        std::size_t written) const noexcept {
        detail::RewriteSink sink(text, target, out + written);
        return detail::active_kernels().rewrite(walk_input(text, size, at_end, carry, encoding), sink);
    }
};

// ---- finding -----------------------------------------------------------------

struct FindStep {
    TextEncoding encoding;
    std::vector<FoundId>& found;
    Progress operator()(const char* text, std::size_t size, bool at_end, const TextCarry& carry, std::size_t) const {
        detail::FindSink sink(carry.offset, found);
        return detail::active_kernels().find(walk_input(text, size, at_end, carry, encoding), sink);
    }
};

}  // namespace

TextRewriter::TextRewriter(Target target, TextEncoding encoding) noexcept : target_(target), encoding_(encoding) {}

std::size_t TextRewriter::feed(std::string_view piece, char* out) noexcept {
    return feed_piece(carry_, piece, RewriteStep{target_, encoding_, out});
}

std::size_t TextRewriter::finish(char* out) noexcept {
    return finish_text(carry_, RewriteStep{target_, encoding_, out});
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

TextFinder::TextFinder(TextEncoding encoding) noexcept : encoding_(encoding) {}

std::size_t TextFinder::feed(std::string_view piece, std::vector<FoundId>& found) {
    const std::size_t before = found.size();
    feed_piece(carry_, piece, FindStep{encoding_, found});
    return found.size() - before;
}

std::size_t TextFinder::finish(std::vector<FoundId>& found) {
    const std::size_t before = found.size();
    finish_text(carry_, FindStep{encoding_, found});
    return found.size() - before;
}

std::vector<FoundId> find_ids(std::string_view text, TextEncoding encoding) {
    TextFinder finder(encoding);
    std::vector<FoundId> found;
    finder.feed(text, found);
    finder.finish(found);
    return found;
}

std::uint64_t count_line_ends(std::string_view text) noexcept {
    return detail::active_kernels().count_line_ends(text.data(), text.size());
}

}  // namespace bvid
