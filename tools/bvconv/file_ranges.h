// A regular file converted by several threads at once. The file is cut
// into ranges of whole lines, about a block each; each thread takes the next
// range, reads it with pread (the file's own offset stays put), converts it
// into its own buffer and writes that out when the ranges before it are
// written. A block's bytes then stay in one processor's cache from the read
// to the write, and every processor reads, converts and writes.
//
// The cut: with b(j) = origin + j * block_size - 1, range j > 0 starts after
// the first LF at or after b(j), range 0 at origin; each range ends where the
// next starts (a range may be empty), the last at the end of the file. Each
// thread finds both ends of its range from its own reads, and no identifier,
// link or character spans an LF (in every encoding bvconv reads, LF is only
// ever a character of its own), so the ranges convert as the whole does.
//
// A range's messages are kept until its turn, then said in order; the lines
// before it are counted from the reads of the ranges before, which each
// thread does first. A failed read or write stops the ranges after it, as
// the end of the file does: what follows is neither converted nor written,
// as in a single pass. At the end the file's offset is where the last range
// read ended, as after reading it through.
//
// Only where threads can be had (never on Windows), for a regular file of
// more than one block, and when messages have their own destination
// (messages put into the output stand between the lines they are about).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "input_reader.h"
#include "messages.h"
#include "output_buffer.h"

#if !defined(_WIN32)
#define BVCONV_FILE_RANGES 1
#else
#define BVCONV_FILE_RANGES 0
#endif

namespace bvconv {

struct RangeSplit {
    // Ranges of about this many bytes each.
    std::size_t block_size = std::size_t{1} << 17;
    // Threads, the caller's among them; 0: one for each processor, at most
    // max_threads.
    unsigned threads = 0;
    static constexpr unsigned max_threads = 8;
    // Text is cut only when it is dense with places where an identifier may
    // start (text_mode.h); false cuts any text.
    bool dense_text_only = true;
};

// One range's input, in blocks as ReadAhead gives them: each with
// `headroom` bytes free before its data, the block given the time before
// untouched.
class RangeReader {
public:
    RangeReader(int fd, std::size_t block_size, std::size_t headroom);

    // Reads the start of range `index` of the ranges from `origin` on.
    void start(unsigned long long origin, std::size_t index) noexcept;
    // The LFs in the range, counting the one it ends with when the file
    // goes on after it.
    [[nodiscard]] unsigned long long line_ends() const noexcept { return line_ends_; }
    // The next block of the range; size 0 at its end.
    [[nodiscard]] InputReader::Block next() noexcept;
    // Whether the file (as read) ends with this range: no range after it.
    [[nodiscard]] bool ends_the_file() const noexcept { return ends_file_; }
    // Whether a read of the range failed: no range after it counts either.
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    // Where in the file the bytes given so far end.
    [[nodiscard]] unsigned long long end() const noexcept { return end_; }

private:
    // Reads up to size bytes at `at` into slot `slot`, as many as there are.
    platform::io::ReadResult read_at(unsigned long long at, int slot, std::size_t size) noexcept;

    static constexpr std::size_t lookahead = 4 * 1024;  // read past a block to find its last line's end

    int fd_;
    std::size_t block_size_;
    std::size_t headroom_;
    std::unique_ptr<char[]> storage_[2];
    int slot_ = 0;  // the slot given last
    platform::io::ReadResult first_;
    std::size_t first_start_ = 0;  // the range's first byte in slot 0
    bool given_first_ = false;
    bool done_ = false;       // the range's end was given, or an error
    bool found_end_ = false;  // its last LF is read
    bool ends_file_ = false;
    bool failed_ = false;
    int error_ = 0;          // of the read that failed
    int pending_error_ = 0;  // of a read that failed after some bytes: for the next read
    unsigned long long line_ends_ = 0;
    unsigned long long end_ = 0;  // where the next read starts
};

// A thread's own buffers, used for each range it takes.
struct RangeWorker {
    class Turn;
    // Its messages are said by `shared`, in their range's turn.
    RangeWorker(unsigned id, int in_fd, int out_fd, const RangeSplit& split, std::size_t headroom, std::size_t slack,
                Messages& shared);
    ~RangeWorker();
    RangeWorker(const RangeWorker&) = delete;
    RangeWorker& operator=(const RangeWorker&) = delete;

    std::unique_ptr<Turn> turn;  // the range's turn to write, for output
    RangeReader input;
    OutputBuffer output;    // written in the range's turn
    std::string kept;       // the range's messages
    Messages messages;      // kept until the range's turn, or until many are
    unsigned id;            // which of the threads, from 0
    std::size_t index = 0;  // the range taken
    unsigned long long line_ends_before = 0;

    // Says the messages kept, in the range's turn; drops them when the
    // ranges stop before it.
    void say_kept();

private:
    Messages& shared_;
};

// Converts each range: `convert` (in any thread, several at once) converts
// the worker's range from its input into its output and messages, starting
// with the line after line_ends_before, and says whether to stop after it
// (a failed read or write); `tally` (in the order of the ranges, one at a
// time) takes in what convert left in the worker. Returns false, having
// read nothing, where the file is not split (see above): the caller then
// reads it in one pass. Throws std::bad_alloc when a thread runs out of
// memory, after the ranges before are written.
bool convert_in_ranges(int fd, const RangeSplit& split, std::size_t headroom, std::size_t slack, OutputBuffer& out,
                       Messages& messages, const std::function<bool(RangeWorker&)>& convert,
                       const std::function<void(RangeWorker&)>& tally);

}  // namespace bvconv
