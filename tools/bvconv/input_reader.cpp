#include "input_reader.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace bvconv {

namespace {
constexpr std::size_t blocks_ahead = 4;
}

struct InputReader::Shared {
    struct Block {
        char* data;
        io::ReadResult result;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<char*> free;
    std::deque<Block> ready;
    bool stopping = false;

    void read_ahead(int fd, std::size_t block_size) noexcept {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !free.empty(); });
            if (stopping) return;
            char* const data = free.back();
            free.pop_back();
            lock.unlock();
            const io::ReadResult result = io::read_some(fd, data, block_size);
            lock.lock();
            ready.push_back({data, result});
            changed.notify_all();
            if (result.size == 0) return;  // the end, or an error: nothing more to read
        }
    }
};

InputReader::InputReader(int fd, std::size_t block_size, bool read_ahead) : fd_(fd), block_size_(block_size) {
    if (!read_ahead) return;
    shared_ = std::make_shared<Shared>();
    for (std::size_t i = 0; i < blocks_ahead; ++i) {
        shared_->storage.emplace_back(new char[block_size]);
        shared_->free.push_back(shared_->storage.back().get());
    }
    // The thread keeps what it uses alive; it is left to end by itself (or
    // with the program) since a read may wait for input that never comes.
    std::thread([shared = shared_, fd, block_size] { shared->read_ahead(fd, block_size); }).detach();
}

InputReader::~InputReader() {
    if (!shared_) return;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->changed.notify_all();
}

io::ReadResult InputReader::read(char* into) noexcept {
    if (!shared_) return io::read_some(fd_, into, block_size_);
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return !shared_->ready.empty(); });
    const Shared::Block block = shared_->ready.front();
    if (block.result.size == 0) return block.result;  // stays at the front: the end is the end
    shared_->ready.pop_front();
    lock.unlock();
    std::memcpy(into, block.data, block.result.size);
    lock.lock();
    shared_->free.push_back(block.data);
    shared_->changed.notify_all();
    return block.result;
}

}  // namespace bvconv
