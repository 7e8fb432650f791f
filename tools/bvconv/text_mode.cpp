#include "text_mode.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "file_ranges.h"
#include "platform/io.h"
#include "read_ahead.h"
#include "stream_step.h"

namespace bvconv {

namespace {

// Read in blocks of two pieces.
constexpr std::size_t read_size = 2 * text_piece_size;

// Rewrites what input gives (a ReadAhead or a RangeReader) up to its end;
// the lines are counted from the one after line_ends.
template <typename Input>
TextOutcome rewrite_blocks(Input& input, bvid::Target target, bvid::TextEncoding encoding, OutputBuffer& out,
                           Messages& messages, unsigned long long line_ends) {
    bvid::TextRewriter rewriter(target, encoding);
    TextOutcome outcome;
    for (;;) {
        const std::optional<InputReader::Block> next = hand_over_then_read(input, out, messages, line_ends + 1);
        if (!next) break;
        const InputReader::Block got = *next;
        if (got.result.error != 0) {
            outcome.read_failed = true;
            break;
        }
        const std::size_t size = got.result.size;
        if (size == 0) {
            out.commit(rewriter.finish(out.room()));
            break;
        }
        line_ends += count_line_ends(got.data, size);
        for (std::size_t done = 0; done < size; done += text_piece_size) {
            const std::size_t piece = std::min(text_piece_size, size - done);
            out.commit(rewriter.feed(std::string_view(got.data + done, piece), out.room()));
            if (!out.write_if_full()) break;
        }
        if (out.error() != 0) break;
    }
    messages.write_out();
    outcome.write_failed = !out.write_out();
    return outcome;
}

// Whether the text from fd's offset on starts dense with places where an
// identifier may start (see rewrite_stream); false when it cannot be read
// without reading it away (a pipe).
bool dense_text(int fd) {
    constexpr std::size_t sample_size = 64 * 1024;
    std::string sample(sample_size, '\0');
    const std::optional<std::size_t> got = platform::io::peek(fd, sample.data(), sample.size());
    if (!got) return false;
    std::size_t places = 0;
    for (std::size_t i = 0; i + 1 < *got; ++i) {
        const char c = static_cast<char>(sample[i] | 0x20);
        places += (c == 'a' || c == 'b') && (sample[i + 1] | 0x20) == 'v';
    }
    return places * 1024 >= *got && *got > 0;
}

}  // namespace

TextOutcome rewrite_stream(int fd, bvid::Target target, bvid::TextEncoding encoding, OutputBuffer& out,
                           Messages& messages, const RangeSplit& split) {
    TextOutcome parts[RangeSplit::max_threads];
    TextOutcome total;
    const bool in_ranges =
        (!split.dense_text_only || dense_text(fd)) &&
        convert_in_ranges(
            fd, split, 0, text_output_slack, out, messages,
            [&](RangeWorker& worker) {
                TextOutcome& part = parts[worker.id];
                part = rewrite_blocks(worker.input, target, encoding, worker.output, worker.messages,
                                      worker.line_ends_before);
                return part.read_failed || part.write_failed;
            },
            [&](RangeWorker& worker) { total.read_failed = total.read_failed || parts[worker.id].read_failed; });
    if (!in_ranges) {
        ReadAhead input(fd, read_size, 0, &out);
        return rewrite_blocks(input, target, encoding, out, messages, 0);
    }
    messages.write_out();
    total.write_failed = !out.write_out();
    return total;
}

}  // namespace bvconv
