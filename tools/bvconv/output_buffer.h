// Output gathered in a block of our own and written in large writes. The
// first failed write is kept: everything after it is dropped, and the caller
// stops at its next check.
//
// Into a regular file, once the output outgrows one block, a thread of its
// own writes the blocks passed on, in order, while the caller fills the
// next ones: the system's copy of the bytes into the file then overlaps the
// conversion, on another processor. The bytes and their order are the same either way. Never into
// a pipe or a terminal (a reader there sees output as it comes), on Windows,
// or when no thread or second block can be had (as under a tight memory
// limit): there every block is written in the caller's thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/io.h"

#if !defined(_WIN32)
#define BVCONV_WRITE_BEHIND 1
#include <condition_variable>
#include <mutex>
#include <thread>
#else
#define BVCONV_WRITE_BEHIND 0
#endif

namespace bvconv {

// Waited for before each write of an OutputBuffer that shares its
// destination with others, each writing in its turn: false when the turn
// never comes, and the output is dropped.
class WriteTurn {
public:
    [[nodiscard]] virtual bool wait() noexcept = 0;

protected:
    ~WriteTurn() = default;
};

class OutputBuffer {
public:
    // Writes to fd once more than flush_size bytes are waiting; room() gives
    // up to slack bytes beyond that. With a turn, each write waits for it,
    // and no thread writes behind.
    OutputBuffer(int fd, std::size_t flush_size, std::size_t slack, WriteTurn* turn = nullptr);
    // Waits for a block still being written (nothing is lost); what is
    // still waiting in the buffer is dropped.
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Where the next bytes go: at least `slack` bytes of room. Bytes put
    // there count once commit() is called.
    [[nodiscard]] char* room() noexcept { return data_ + used_; }
    // Where the bytes that make the buffer full start: room() up to here
    // can be filled without a check, each step taking no more than slack.
    [[nodiscard]] char* full_mark() noexcept { return data_ + flush_size_; }
    void commit(std::size_t size) noexcept { used_ += size; }
    void append(std::string_view text) noexcept;

    // Passes the output on when more than flush_size bytes wait; false once
    // a write failed.
    bool write_if_full() noexcept { return used_ <= flush_size_ ? error_ == 0 : pass_on(); }
    // Passes on everything waiting: written before it returns, or, into a
    // regular file, by the writing thread while the caller goes on. False
    // once a write failed (one passed on before may fail later).
    bool pass_on() noexcept;
    // Writes out everything waiting and waits until it is written; false
    // once a write failed.
    bool write_out() noexcept;

    // Its thread, once it writes, reads too, for a caller that reads a
    // regular file: the block after the one at hand is read there while
    // the caller converts, ahead of any blocks still to write. Asks it to
    // read up to `size` bytes of fd into data; false when no thread writes
    // (the caller then reads itself). One read at a time.
    bool ask_to_read(int fd, char* data, std::size_t size) noexcept;
    // The result of the read asked for, once it is done; one the thread has
    // not started yet (busy writing) is taken back and done here.
    [[nodiscard]] platform::io::ReadResult read_result() noexcept;

    [[nodiscard]] int fd() const noexcept { return fd_; }

    // errno of the failed write, or 0; final after write_out().
    [[nodiscard]] int error() const noexcept { return error_; }
    // A write of the same output made elsewhere failed: as if this one had.
    void fail(int error) noexcept {
        if (error_ == 0) error_ = error;
    }

    // Whether a thread writes the output once it outgrows a block: into a
    // regular file, where threads can be had.
    [[nodiscard]] bool may_write_behind() const noexcept { return may_write_behind_; }
    // Whether a thread writes (for tests).
    [[nodiscard]] bool writes_behind() const noexcept;

private:
    // Starts the writing thread where it pays and can be had.
    void start_writing_behind() noexcept;
    // Waits until the thread has written every block passed on; its error
    // becomes ours.
    void wait_for_writer() noexcept;

    // With a writing thread, the blocks go round: the caller fills one
    // while the thread writes the ones passed on before (at most all but
    // one), in the order they were passed on.
    static constexpr std::size_t blocks = 4;

    int fd_;
    WriteTurn* turn_;
    std::size_t flush_size_;
    std::size_t slack_;
    std::unique_ptr<char[]> storage_[blocks];  // all but the first only while a thread writes
    std::size_t filling_ = 0;                  // the block being filled
    char* data_;                               // its bytes
    std::size_t used_ = 0;
    unsigned long long total_ = 0;  // bytes passed on, in all
    int error_ = 0;
    bool may_write_behind_;
    bool tried_writing_behind_ = false;

#if BVCONV_WRITE_BEHIND
    void write_blocks() noexcept;  // the thread's work

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t sizes_[blocks] = {};  // of the blocks passed on
    std::size_t passed_ = 0;          // blocks passed on, in all
    std::size_t written_ = 0;         // of them, the blocks the thread has written
    int writer_error_ = 0;            // errno of the thread's failed write
    // The read asked for, and its result.
    int read_fd_ = -1;
    char* read_data_ = nullptr;
    std::size_t read_size_ = 0;
    bool read_asked_ = false;
    bool read_taken_ = false;  // the thread has started it
    bool read_done_ = false;
    platform::io::ReadResult read_got_;
    bool stopping_ = false;
    std::thread writer_;
#endif
};

}  // namespace bvconv
