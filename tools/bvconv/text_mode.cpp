#include "text_mode.h"

#include <algorithm>
#include <memory>
#include <string>

#include "input_reader.h"
#include "platform_io.h"

namespace bvconv {

TextOutcome rewrite_stream(int fd, bvid::Target target, bvid::TextEncoding encoding, OutputBuffer& out,
                           Messages& messages) {
    constexpr std::size_t read_size = 2 * text_piece_size;
    const std::unique_ptr<char[]> buffer(new char[read_size]);
    InputReader input(fd, read_size, true);
    bvid::TextRewriter rewriter(target, encoding);
    TextOutcome outcome;
    unsigned long long line_ends = 0;  // for naming the line a read error cuts off
    bool waited_short = false;
    for (;;) {
        if (waited_short) {
            messages.write_out();
            if (!out.write_out()) break;
        }
        const io::ReadResult got = input.read(buffer.get());
        if (got.error != 0) {
            outcome.read_failed = true;
            messages.say("line " + std::to_string(line_ends + 1) + ": cannot read the input: " +
                         io::error_text(got.error));
            break;
        }
        if (got.size == 0) {
            out.commit(rewriter.finish(out.room()));
            break;
        }
        waited_short = got.size < read_size;
        line_ends += static_cast<unsigned long long>(std::count(buffer.get(), buffer.get() + got.size, '\n'));
        for (std::size_t done = 0; done < got.size; done += text_piece_size) {
            const std::size_t size = std::min(text_piece_size, got.size - done);
            out.commit(rewriter.feed(std::string_view(buffer.get() + done, size), out.room()));
            if (!out.write_if_full()) break;
        }
        if (out.error() != 0) break;
    }
    messages.write_out();
    outcome.write_failed = !out.finish();
    return outcome;
}

}  // namespace bvconv
