#include "output_buffer.h"

#include <cstring>

#include "platform_io.h"

namespace bvconv {

namespace {
constexpr std::size_t background_blocks = 3;  // one filled, one written, one spare
}

OutputBuffer::OutputBuffer(int fd, std::size_t flush_size, std::size_t slack, bool background_writer)
    : fd_(fd), flush_size_(flush_size), slack_(slack) {
    const std::size_t count = background_writer ? background_blocks : 1;
    for (std::size_t i = 0; i < count; ++i) blocks_.emplace_back(new char[flush_size + slack]);
    block_ = blocks_[0].get();
    for (std::size_t i = 1; i < count; ++i) free_.push_back(blocks_[i].get());
    if (background_writer) writer_ = std::thread([this] { background_loop(); });
}

OutputBuffer::~OutputBuffer() {
    if (!writer_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void OutputBuffer::append(std::string_view text) noexcept {
    while (!text.empty()) {
        if (used_ > flush_size_) write_out();
        const std::size_t part = text.size() < slack_ ? text.size() : slack_;
        std::memcpy(room(), text.data(), part);
        commit(part);
        text.remove_prefix(part);
    }
}

void OutputBuffer::write_block(const char* data, std::size_t size) noexcept {
    if (error() != 0 || size == 0) return;
    const int failed = io::write_all(fd_, data, size);
    if (failed != 0) error_.store(failed, std::memory_order_relaxed);
}

bool OutputBuffer::write_out() noexcept {
    if (!writer_.joinable()) {
        write_block(block_, used_);
        used_ = 0;
        return error() == 0;
    }
    if (used_ == 0) return error() == 0;
    std::unique_lock lock(mutex_);
    full_.push_back({block_, used_});
    changed_.notify_all();
    changed_.wait(lock, [this] { return !free_.empty(); });
    block_ = free_.back();
    free_.pop_back();
    used_ = 0;
    return error() == 0;
}

bool OutputBuffer::finish() noexcept {
    write_out();
    if (writer_.joinable()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return full_.empty() && !writing_; });
    }
    return error() == 0;
}

void OutputBuffer::background_loop() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !full_.empty(); });
        if (full_.empty()) return;  // stopping, with everything written
        const Full block = full_.front();
        full_.pop_front();
        writing_ = true;
        lock.unlock();
        write_block(block.data, block.size);
        lock.lock();
        writing_ = false;
        free_.push_back(block.data);
        changed_.notify_all();
    }
}

}  // namespace bvconv
