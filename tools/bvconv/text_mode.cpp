#include "text_mode.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/io.h"
#include "read_ahead.h"
#include "stream_step.h"

namespace bvconv {

TextOutcome rewrite_stream(int fd, bvid::Target target, bvid::TextEncoding encoding, OutputBuffer& out,
                           Messages& messages) {
    constexpr std::size_t read_size = 2 * text_piece_size;
    ReadAhead input(fd, read_size, 0, &out);
    bvid::TextRewriter rewriter(target, encoding);
    TextOutcome outcome;
    unsigned long long line_ends = 0;  // for naming the line a read error cuts off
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

}  // namespace bvconv
