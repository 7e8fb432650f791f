// Standard input read ahead by a thread of its own, so that reading overlaps
// converting on a second core (on one core it is merely interleaved). Blocks
// come out exactly as the system's reads returned them: a read that got less
// than asked (a line typed at a terminal, what a pipe held) still says so,
// and the caller writes its output before asking for more.
#pragma once

#include <cstddef>
#include <memory>

#include "platform_io.h"

namespace bvconv {

class InputReader {
public:
    // Reads fd in blocks of block_size bytes, ahead of the caller when
    // read_ahead is set, else only when asked.
    InputReader(int fd, std::size_t block_size, bool read_ahead);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // The next block into `into` (room for block_size bytes): its size, 0 at
    // the end of input, or the error that ended it. After the end or an
    // error, every later call says the same.
    [[nodiscard]] io::ReadResult read(char* into) noexcept;

    [[nodiscard]] std::size_t block_size() const noexcept { return block_size_; }

private:
    struct Shared;
    int fd_;
    std::size_t block_size_;
    std::shared_ptr<Shared> shared_;  // with the reading thread, which may outlive us
};

}  // namespace bvconv
