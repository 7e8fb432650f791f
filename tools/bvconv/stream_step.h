// The step both stream loops take before converting a block: hand over what
// is done, then read.
#pragma once

#include <optional>
#include <string>

#include "input_reader.h"
#include "messages.h"
#include "output_buffer.h"
#include "platform/io.h"

namespace bvconv {

// Writes out the messages and passes on the output made so far, then reads
// the next block. Any read may wait, even after one that filled the whole block (a
// burst into a large pipe or a socket, then a pause), so the hand-over comes
// before every read: at most one write per block read. Nothing when the
// output cannot be written. A read error is reported, naming the line it
// cuts off, and comes back in the block's result.
// Input is an InputReader or a ReadAhead.
template <typename Input>
[[nodiscard]] std::optional<InputReader::Block> hand_over_then_read(Input& input, OutputBuffer& out, Messages& messages,
                                                                    unsigned long long current_line) {
    messages.write_out();
    if (!out.pass_on()) return std::nullopt;
    const InputReader::Block got = input.next();
    if (got.result.error != 0)
        messages.say("line " + std::to_string(current_line) +
                     ": cannot read the input: " + platform::io::error_text(got.result.error));
    return got;
}

}  // namespace bvconv
