// Running text: every identifier converted where it stands, every other
// byte copied.
#pragma once

#include <cstddef>

#include "bvid/parse.h"
#include "bvid/text.h"
#include "file_ranges.h"
#include "line_ends.h"  // count_line_ends, for naming the line a read error cuts off
#include "messages.h"
#include "output_buffer.h"

namespace bvconv {

// Input is rewritten in pieces of this size; an OutputBuffer for
// rewrite_stream needs room for the rewriting of one piece.
inline constexpr std::size_t text_piece_size = 64 * 1024;
inline constexpr std::size_t text_output_slack = bvid::TextRewriter::max_output(text_piece_size);

struct TextOutcome {
    bool read_failed = false;   // reported already
    bool write_failed = false;  // not reported: the caller says it
};

// Rewrites everything read from fd into out, in constant memory. What is
// rewritten is written out before each wait for more input. After a read
// error nothing held back is written: an identifier cut off by the error is
// never converted. A regular file is cut as `split` says, and rewritten by
// several threads (file_ranges.h), when its start is dense: at least one
// "av" or "bv" (in either case) a KiB in its first 64 KiB. Rewriting such
// text costs more than reading and writing it, and each thread does all
// three; in sparser text, one thread rewriting while another reads and
// writes is faster (they break even at about one a KiB, with an
// identifier every 150 bytes the cut file takes 0.8 times as long, with
// one every 10 KB 1.3 times).
TextOutcome rewrite_stream(int fd, bvid::Target target, bvid::TextEncoding encoding, OutputBuffer& out,
                           Messages& messages, const RangeSplit& split = {});

}  // namespace bvconv
