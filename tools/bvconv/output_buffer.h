// Output gathered in a block of our own and written in large writes. The
// first failed write is kept: everything after it is dropped, and the caller
// stops at its next check.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace bvconv {

class OutputBuffer {
public:
    // Writes to fd once more than flush_size bytes are waiting; room() gives
    // up to slack bytes beyond that.
    OutputBuffer(int fd, std::size_t flush_size, std::size_t slack);

    // Where the next bytes go: at least `slack` bytes of room. Bytes put
    // there count once commit() is called.
    [[nodiscard]] char* room() noexcept { return data_.get() + used_; }
    // Where the bytes that make the buffer full start: room() up to here
    // can be filled without a check, each step taking no more than slack.
    [[nodiscard]] char* full_mark() noexcept { return data_.get() + flush_size_; }
    void commit(std::size_t size) noexcept { used_ += size; }
    void append(std::string_view text) noexcept;

    // Writes out when more than flush_size bytes wait; false once a write failed.
    bool write_if_full() noexcept { return used_ <= flush_size_ ? error_ == 0 : write_out(); }
    // Writes out everything waiting; false once a write failed.
    bool write_out() noexcept;

    [[nodiscard]] int error() const noexcept { return error_; }  // errno of the failed write, or 0

private:
    int fd_;
    std::size_t flush_size_;
    std::size_t slack_;
    std::unique_ptr<char[]> data_;
    std::size_t used_ = 0;
    int error_ = 0;
};

}  // namespace bvconv
