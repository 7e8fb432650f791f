// Input read a block ahead by a thread of its own while the caller works on
// the block before: the wait for the system's copy of the next block then
// overlaps the conversion of this one, on another processor. Only for a
// regular file, whose reads never wait for long, of more than one block
// (a smaller one would gain nothing for the thread); for a pipe or a terminal
// (which may hold back a read for ever), on Windows, or when no thread can
// be started (as under a tight memory limit), the blocks are read in the
// caller's thread. When the output goes to a regular file, whose thread
// writes it once it outgrows a block (output_buffer.h), that thread reads
// ahead too, first: two threads keep two processors busier than three
// would. The blocks are the same either way, and the same as InputReader
// gives.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "input_reader.h"
#include "output_buffer.h"

#if !defined(_WIN32)
#define BVCONV_READ_AHEAD 1
#include <condition_variable>
#include <mutex>
#include <thread>
#else
#define BVCONV_READ_AHEAD 0
#endif

namespace bvconv {

class ReadAhead {
public:
    // Reads fd in blocks of up to block_size bytes, with `headroom` bytes
    // free before each block's data; `output`, when given, is where the
    // conversion goes, and outlives this.
    ReadAhead(int fd, std::size_t block_size, std::size_t headroom, OutputBuffer* output = nullptr);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block, as InputReader::next gives it: exactly as one read
    // returned it; the block returned the time before stays untouched;
    // after the end or an error every later call says the same.
    [[nodiscard]] InputReader::Block next() noexcept;

    // Whether a thread of its own reads ahead (for tests).
    [[nodiscard]] bool reads_ahead() const noexcept;

private:
    // Block n is read into slot n % slots: the caller holds the last block
    // it was given and the one before, the thread fills the third.
    static constexpr std::size_t slots = 3;
    struct Slot {
        std::unique_ptr<char[]> storage;
        char* data = nullptr;
        platform::io::ReadResult result;
    };

    int fd_;
    std::size_t block_size_;
    std::optional<InputReader> plain_;  // where no thread reads ahead
    Slot slots_[slots];
    OutputBuffer* output_ = nullptr;  // whose thread reads ahead, once it writes
    bool output_reading_ = false;     // the output's thread reads the next block
    std::size_t given_ = 0;           // blocks the caller asked for
    bool ended_ = false;              // the caller was given the end or an error
    platform::io::ReadResult end_;

#if BVCONV_READ_AHEAD
    void read_blocks() noexcept;  // the thread's work

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t read_ = 0;  // blocks the thread has read
    bool stopping_ = false;
    std::thread reader_;
#endif
};

}  // namespace bvconv
