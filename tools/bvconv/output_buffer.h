// Output gathered in blocks of our own and written in large writes. The
// first failed write is kept: everything after it is dropped, and the caller
// stops at its next check.
//
// With a background writer, full blocks are written by a thread of their
// own while the caller fills the next one, so writing overlaps converting on
// a second core; on one core it is merely interleaved. Output order is the
// order of the blocks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace bvconv {

class OutputBuffer {
public:
    // Writes to fd once more than flush_size bytes are waiting; room() gives
    // up to slack bytes beyond that.
    OutputBuffer(int fd, std::size_t flush_size, std::size_t slack, bool background_writer = false);
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Where the next bytes go: at least `slack` bytes of room. Bytes put
    // there count once commit() is called.
    [[nodiscard]] char* room() noexcept { return block_ + used_; }
    // Where the bytes that make the buffer full start: room() up to here
    // can be filled without a check, each step taking no more than slack.
    [[nodiscard]] char* full_mark() noexcept { return block_ + flush_size_; }
    void commit(std::size_t size) noexcept { used_ += size; }
    void append(std::string_view text) noexcept;

    // Hands the bytes over when more than flush_size wait; false once a write failed.
    bool write_if_full() noexcept { return used_ <= flush_size_ ? error() == 0 : write_out(); }
    // Hands over everything waiting: written at once, or by the background
    // writer without delay. False once a write failed.
    bool write_out() noexcept;
    // Hands over everything and waits until it is written. False once a write failed.
    bool finish() noexcept;

    // errno of the failed write, or 0.
    [[nodiscard]] int error() const noexcept { return error_.load(std::memory_order_relaxed); }

private:
    struct Full {
        char* data;
        std::size_t size;
    };
    void write_block(const char* data, std::size_t size) noexcept;
    void background_loop() noexcept;

    int fd_;
    std::size_t flush_size_;
    std::size_t slack_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* block_;  // the block being filled
    std::size_t used_ = 0;
    std::atomic<int> error_{0};

    // The background writer: full blocks in order, and blocks free to fill.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Full> full_;
    std::vector<char*> free_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace bvconv
