/*
 * Writes only the identifiers found in a stream, one a line, optionally after the input's name and
 * an offset. extract_stream feeds each block to one TextFinder kept for the whole stream, and
 * write_found formats each result straight into the output buffer's room. Reading ends at the end
 * of input, a read error or an output error.
 */
#include "extract.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "input_reader.h"
#include "platform/io.h"
#include "stream_step.h"
#include "text_mode.h"

namespace bvconv {

namespace {

// One output line: at most "AV" and 16 digits, a tab, a BV id, an offset
// of 20 digits, two colons and a line end, after the name.
static_assert(extract_output_slack >= 2 * bvid::max_converted_length + 20 + 2 + 1 + 2);

void write_found(const bvid::FoundId& id, std::string_view name, const ExtractFormat& format, OutputBuffer& out) {
    if (format.with_position) {
        out.append(name);
        out.write_if_full();  // room() holds the slack again
        char* p = out.room();
        *p++ = ':';
        p = std::to_chars(p, p + 20, id.start).ptr;
        *p++ = ':';
        out.commit(static_cast<std::size_t>(p - out.room()));
    }
    bvid::Parsed parsed;
    parsed.form = id.form;
    parsed.av = id.av;
    char* const start = out.room();
    char* p = start;
    if (format.both_forms) {
        p += bvid::write_as(parsed, bvid::Target::av, p);
        *p++ = '\t';
        p += bvid::write_as(parsed, bvid::Target::bv, p);
    } else {
        bvid::Target as = format.target;
        // With no form asked for, an id found as av is written as AV and any other as BV.
        if (as == bvid::Target::other) as = id.form == bvid::Form::av ? bvid::Target::av : bvid::Target::bv;
        p += bvid::write_as(parsed, as, p);
    }
    for (const char c : platform::io::line_end) *p++ = c;
    out.commit(static_cast<std::size_t>(p - start));
}

}  // namespace

InputResult extract_stream(int fd, std::string_view name, const ExtractFormat& format, OutputBuffer& out,
                           Messages& messages) {
    InputReader input(fd, 2 * text_piece_size, 0, 0);
    bvid::TextFinder finder(format.encoding);
    std::vector<bvid::FoundId> found;
    unsigned long long line_ends = 0;
    InputResult result = InputResult::done;
    for (;;) {
        // The last argument is the line the read starts on: after two counted line ends, 3.
        const std::optional<InputReader::Block> next = hand_over_then_read(input, out, messages, line_ends + 1);
        if (!next) break;
        const InputReader::Block got = *next;
        if (got.result.error != 0) {
            result = InputResult::failed;
            break;
        }
        const std::size_t size = got.result.size;
        found.clear();
        // An empty block without an error is the end of input, so the finder is told that no text
        // follows.
        if (size == 0)
            finder.finish(found);
        else
            finder.feed(std::string_view(got.data, size), found);
        line_ends += count_line_ends(got.data, size);
        for (const bvid::FoundId& id : found) {
            write_found(id, name, format, out);
            // This leaves only the loop over found ids; the check of out.error() below stops the
            // reading.
            if (!out.write_if_full()) break;
        }
        if (size == 0 || out.error() != 0) break;
    }
    messages.write_out();
    // A failed write outranks a failed read in the result.
    if (!out.write_out()) return InputResult::output_failed;
    return result;
}

}  // namespace bvconv
