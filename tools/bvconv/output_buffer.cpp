/*
 * Collects output in a block and writes it to a descriptor, either in the caller's thread or
 * through a writing thread fed from a ring of blocks. The counters passed_ and written_ drive the
 * ring: pass_on raises the first, write_blocks the second, and their difference is the number of
 * blocks the thread still owns. One mutex and one condition variable guard these counters, the
 * thread's error and the single read request. The other members, such as used_, data_ and error_,
 * belong to the caller's thread, so an OutputBuffer is meant to be used from one thread.
 */
#include "output_buffer.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/io.h"

#if BVCONV_WRITE_BEHIND
#include <sys/stat.h>

#include <system_error>
#endif

namespace bvconv {

OutputBuffer::OutputBuffer(int fd, std::size_t flush_size, std::size_t slack, WriteTurn* turn)
    : fd_(fd), turn_(turn), flush_size_(flush_size), slack_(slack) {
    // The slack lies past the flush mark: with used_ at most flush_size, one more step of slack
    // bytes still fits.
    storage_[0].reset(new char[flush_size + slack]);
    data_ = storage_[0].get();
#if BVCONV_WRITE_BEHIND
    struct stat s {};
    may_write_behind_ = turn == nullptr && fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
#else
    may_write_behind_ = false;
#endif
}

OutputBuffer::~OutputBuffer() {
#if BVCONV_WRITE_BEHIND
    if (writer_.joinable()) {
        {
            // Set under the mutex so the thread cannot miss it between testing its condition and
            // going to sleep.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        writer_.join();  // after the block it was given, if any
    }
#endif
}

bool OutputBuffer::writes_behind() const noexcept {
#if BVCONV_WRITE_BEHIND
    return writer_.joinable();
#else
    return false;
#endif
}

void OutputBuffer::append(std::string_view text) noexcept {
    while (!text.empty()) {
        // Checked before each piece, so room() always has slack bytes for the copy. slack must be
        // above 0, or the loop would make no progress.
        if (used_ > flush_size_) pass_on();
        const std::size_t part = text.size() < slack_ ? text.size() : slack_;
        std::memcpy(room(), text.data(), part);
        commit(part);
        text.remove_prefix(part);
    }
}

void OutputBuffer::start_writing_behind() noexcept {
#if BVCONV_WRITE_BEHIND
    // Set before trying, so a failure is not retried at every later block.
    tried_writing_behind_ = true;
    try {
        // Block 0 is left alone because it holds the bytes about to be passed on.
        for (std::size_t b = 1; b < blocks; ++b) storage_[b].reset(new char[flush_size_ + slack_]);
        writer_ = std::thread([this] { write_blocks(); });
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    for (std::size_t b = 1; b < blocks; ++b) storage_[b].reset();
#endif
}

#if BVCONV_WRITE_BEHIND
void OutputBuffer::write_blocks() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto read_waiting = [this] { return read_asked_ && !read_taken_; };
        changed_.wait(lock, [&] { return stopping_ || written_ < passed_ || read_waiting(); });
        if (read_waiting() && written_ == passed_) {
            // When nothing waits to be written: otherwise the caller, done
            // converting first, takes it back.
            read_taken_ = true;
            const int fd = read_fd_;
            char* const data = read_data_;
            const std::size_t size = read_size_;
            lock.unlock();
            const platform::io::ReadResult got = platform::io::read_some(fd, data, size);
            lock.lock();
            read_got_ = got;
            read_done_ = true;
            changed_.notify_all();
            continue;
        }
        if (written_ == passed_) return;  // stopping, with nothing left to write
        const std::size_t block = written_ % blocks;
        const std::size_t size = sizes_[block];
        const bool failed = writer_error_ != 0;
        // Unlocked during the write so the caller can go on filling. The block stays untouched
        // meanwhile, as pass_on does not reuse it before written_ moves on.
        lock.unlock();
        // After a failed write the rest is dropped.
        const int error = failed ? 0 : platform::io::write_all(fd_, storage_[block].get(), size);
        lock.lock();
        if (error != 0) writer_error_ = error;
        // Dropped blocks count as written too; otherwise pass_on and wait_for_writer would wait
        // for ever after an error.
        ++written_;
        changed_.notify_all();
    }
}
#endif

bool OutputBuffer::ask_to_read(int fd, char* data, std::size_t size) noexcept {
#if BVCONV_WRITE_BEHIND
    if (!writer_.joinable()) return false;
    {
        // data must stay valid and unused by the caller until read_result returns.
        const std::lock_guard lock(mutex_);
        read_fd_ = fd;
        read_data_ = data;
        read_size_ = size;
        read_asked_ = true;
        read_taken_ = false;
        read_done_ = false;
    }
    changed_.notify_all();
    return true;
#else
    (void)fd;
    (void)data;
    (void)size;
    return false;
#endif
}

platform::io::ReadResult OutputBuffer::read_result() noexcept {
#if BVCONV_WRITE_BEHIND
    std::unique_lock lock(mutex_);
    // Withdrawn under the mutex, so a read the thread has not taken cannot be started by it
    // afterwards and done twice.
    read_asked_ = false;
    if (!read_taken_) {
        // Still busy writing: the caller reads, as it would otherwise wait.
        lock.unlock();
        return platform::io::read_some(read_fd_, read_data_, read_size_);
    }
    changed_.wait(lock, [this] { return read_done_; });
    return read_got_;
#else
    return {};
#endif
}

void OutputBuffer::wait_for_writer() noexcept {
#if BVCONV_WRITE_BEHIND
    if (!writer_.joinable()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return written_ == passed_; });
    if (error_ == 0) error_ = writer_error_;
#endif
}

bool OutputBuffer::pass_on() noexcept {
    // Small outputs are written here: only one that outgrows a block starts
    // the thread.
    total_ += used_;
    if (may_write_behind_ && !tried_writing_behind_ && total_ > flush_size_) start_writing_behind();
#if BVCONV_WRITE_BEHIND
    if (writer_.joinable()) {
        if (used_ > 0) {
            std::unique_lock lock(mutex_);
            if (error_ == 0) error_ = writer_error_;
            if (error_ == 0) {
                sizes_[filling_] = used_;
                ++passed_;
                changed_.notify_all();
                // The next block is free once the thread has written what it held.
                filling_ = (filling_ + 1) % blocks;
                // With passed_ 5 and written_ 1, all four blocks are taken and the caller waits;
                // at written_ 2 block 1 is free, which is filling_ (5 % 4).
                changed_.wait(lock, [this] { return passed_ - written_ < blocks; });
                data_ = storage_[filling_].get();
            }
        }
        used_ = 0;
        return error_ == 0;
    }
#endif
    // A turn that does not come is recorded as ECANCELED, so later output is dropped as after a
    // failed write.
    if (error_ == 0 && used_ > 0)
        error_ = turn_ != nullptr && !turn_->wait() ? ECANCELED : platform::io::write_all(fd_, data_, used_);
    used_ = 0;
    return error_ == 0;
}

bool OutputBuffer::write_out() noexcept {
    // The result is not used: the thread's error may only be known after the wait.
    pass_on();
    wait_for_writer();
    return error_ == 0;
}

}  // namespace bvconv
