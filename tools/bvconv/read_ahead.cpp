#include "read_ahead.h"

#if BVCONV_READ_AHEAD
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#endif

namespace bvconv {

namespace io = platform::io;

namespace {

#if BVCONV_READ_AHEAD
// Whether a thread has anything to read ahead: a regular file with more than
// one block left (the first block is waited for either way). Many small
// files (bvconv -i *.md) would each pay for a thread and gain nothing.
bool worth_reading_ahead(int fd, std::size_t block_size) noexcept {
    struct stat s {};
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) return false;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && s.st_size - at > static_cast<off_t>(block_size);
}
#endif

}  // namespace

ReadAhead::ReadAhead(int fd, std::size_t block_size, std::size_t headroom, OutputBuffer* output)
    : fd_(fd), block_size_(block_size) {
#if BVCONV_READ_AHEAD
    const bool ahead = worth_reading_ahead(fd, block_size);
    if (ahead && output != nullptr && output->may_write_behind()) output_ = output;
#else
    (void)output;
    const bool ahead = false;
#endif
    if (!ahead) {
        // Read as InputReader reads, in two blocks, not three.
        plain_.emplace(fd, block_size, headroom, 0);
        return;
    }
    for (Slot& slot : slots_) {
        // Zeroed: the bytes past a block's end that a wide load may read are never undefined.
        slot.storage.reset(new char[headroom + block_size]());
        slot.data = slot.storage.get() + headroom;
    }
#if BVCONV_READ_AHEAD
    if (output_ != nullptr) return;  // its thread reads
    try {
        reader_ = std::thread([this] { read_blocks(); });
    } catch (const std::system_error&) {
        // No thread to be had: read in the caller's thread.
    }
#endif
}

ReadAhead::~ReadAhead() {
    // The output's thread may be reading into a slot.
    if (output_reading_) (void)output_->read_result();
#if BVCONV_READ_AHEAD
    if (reader_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        reader_.join();  // a read of a regular file ends soon
    }
#endif
}

bool ReadAhead::reads_ahead() const noexcept {
#if BVCONV_READ_AHEAD
    return reader_.joinable();
#else
    return false;
#endif
}

#if BVCONV_READ_AHEAD
void ReadAhead::read_blocks() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Block n goes where block n - 3 was, free once the caller has asked
        // for block n - 1.
        changed_.wait(lock, [this] { return stopping_ || read_ < slots || given_ >= read_; });
        if (stopping_) return;
        Slot& slot = slots_[read_ % slots];
        lock.unlock();
        const io::ReadResult got = io::read_some(fd_, slot.data, block_size_);
        lock.lock();
        slot.result = got;
        ++read_;
        changed_.notify_all();
        if (got.size == 0) return;  // the end, or an error: the last block
    }
}
#endif

InputReader::Block ReadAhead::next() noexcept {
    if (plain_) return plain_->next();
    if (ended_) return {slots_[(given_ - 1) % slots].data, end_};
    const std::size_t block = given_;
    Slot& slot = slots_[block % slots];
    if (reads_ahead()) {
#if BVCONV_READ_AHEAD
        std::unique_lock lock(mutex_);
        ++given_;
        changed_.notify_all();
        changed_.wait(lock, [this, block] { return read_ > block; });
#endif
    } else if (output_reading_) {
        slot.result = output_->read_result();
        output_reading_ = false;
        ++given_;
    } else {
        slot.result = io::read_some(fd_, slot.data, block_size_);
        ++given_;
    }
    if (slot.result.size == 0) {
        ended_ = true;
        end_ = slot.result;
    } else if (output_ != nullptr) {
        // The block after it, into the slot of the block before the one before.
        output_reading_ = output_->ask_to_read(fd_, slots_[given_ % slots].data, block_size_);
    }
    return {slot.data, slot.result};
}

}  // namespace bvconv
