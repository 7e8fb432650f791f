#include "file_ranges.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "line_ends.h"

#if BVCONV_FILE_RANGES
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace bvconv {

namespace io = platform::io;

RangeReader::RangeReader(int fd, std::size_t block_size, std::size_t headroom)
    : fd_(fd), block_size_(block_size), headroom_(headroom) {
    // Not zeroed: no conversion reads past the bytes it is given, and the
    // pages are touched first by the reads, in the thread that converts them.
    for (auto& slot : storage_) slot.reset(new char[headroom + block_size + lookahead]);
}

io::ReadResult RangeReader::read_at(unsigned long long at, int slot, std::size_t size) noexcept {
    io::ReadResult result;
    if (pending_error_ != 0) {
        result.error = pending_error_;
        return result;
    }
#if BVCONV_FILE_RANGES
    char* const into = storage_[slot].get() + headroom_;
    while (result.size < size) {
        const ssize_t got = ::pread(fd_, into + result.size, size - result.size, static_cast<off_t>(at + result.size));
        if (got < 0) {
            if (errno == EINTR) continue;
            // The bytes before a failed read are given first, as one pass
            // gives them; the error comes with the next read.
            if (result.size > 0)
                pending_error_ = errno;
            else
                result.error = errno;
            break;
        }
        if (got == 0) break;
        result.size += static_cast<std::size_t>(got);
    }
#else
    (void)at;
    (void)slot;
    (void)size;
    result.error = ENOSYS;
#endif
    return result;
}

void RangeReader::start(unsigned long long origin, std::size_t index) noexcept {
    given_first_ = false;
    done_ = false;
    found_end_ = false;
    ends_file_ = false;
    failed_ = false;
    pending_error_ = 0;
    line_ends_ = 0;
    slot_ = 0;
    // The window: from b(index) (origin for range 0) to b(index + 1), where
    // the LF that ends the range is looked for, and a little past it.
    const unsigned long long window = index == 0 ? origin : origin + index * block_size_ - 1;
    const std::size_t boundary = index == 0 ? block_size_ - 1 : block_size_;  // b(index + 1) in the window
    const std::size_t size = boundary + lookahead;
    first_ = read_at(window, 0, size);
    end_ = window;
    failed_ = first_.error != 0;
    error_ = first_.error;
    if (failed_) return;
    const char* const data = storage_[0].get() + headroom_;
    const std::size_t got = first_.size;
    // Fewer bytes than asked: the end of the file, or a failed read after them.
    const bool at_end_of_file = got < size && pending_error_ == 0;
    std::size_t start = 0;
    if (index > 0) {
        const auto* lf = static_cast<const char*>(std::memchr(data, '\n', std::min(got, boundary)));
        if (lf == nullptr) {
            if (got < boundary && pending_error_ != 0) {
                // Where the range starts is not known: it fails here.
                first_ = {0, pending_error_};
                error_ = pending_error_;
                failed_ = true;
                return;
            }
            // The line that runs over b(index) runs over b(index + 1) too:
            // the range is empty. The file ends with it when nothing after
            // could start a line.
            first_.size = 0;
            ends_file_ = at_end_of_file && std::memchr(data, '\n', got) == nullptr;
            if (ends_file_) end_ = window + got;
            return;
        }
        start = static_cast<std::size_t>(lf - data) + 1;
    }
    first_start_ = start;
    std::size_t stop = got;  // where the bytes given end
    if (got > boundary) {
        const auto* lf = static_cast<const char*>(std::memchr(data + boundary, '\n', got - boundary));
        if (lf != nullptr) {
            stop = static_cast<std::size_t>(lf - data) + 1;
            found_end_ = true;
            pending_error_ = 0;  // past the range: the next range's read meets it
        }
    }
    if (!found_end_ && at_end_of_file) ends_file_ = true;
    first_.size = stop - start;
    end_ = window + stop;
    line_ends_ = count_line_ends(data + start, std::min(stop, boundary) - std::min(start, boundary)) +
                 (found_end_ || !ends_file_ ? 1 : 0);
}

InputReader::Block RangeReader::next() noexcept {
    if (!given_first_) {
        given_first_ = true;
        done_ = first_.error != 0 || found_end_ || ends_file_ || (first_.size == 0 && pending_error_ == 0);
        return {storage_[0].get() + headroom_ + first_start_, first_};
    }
    char* const data = storage_[slot_].get() + headroom_;
    if (done_) return {data, {0, failed_ ? error_ : 0}};
    // The last line goes on past the window: the rest of it, up to its LF.
    slot_ = 1 - slot_;
    char* const into = storage_[slot_].get() + headroom_;
    io::ReadResult got = read_at(end_, slot_, block_size_);
    if (got.error != 0 || got.size == 0) {
        done_ = true;
        failed_ = got.error != 0;
        error_ = got.error;
        ends_file_ = !failed_;
        return {into, got};
    }
    if (const auto* lf = static_cast<const char*>(std::memchr(into, '\n', got.size)); lf != nullptr) {
        got.size = static_cast<std::size_t>(lf - into) + 1;
        found_end_ = true;
        done_ = true;
    } else if (got.size < block_size_ && pending_error_ == 0) {
        ends_file_ = true;
        done_ = true;
    }
    end_ += got.size;
    return {into, got};
}

#if BVCONV_FILE_RANGES

// The processors this process may run on (taskset, a container's CPU set).
unsigned processors() noexcept {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// Which range each thread takes, the line ends before each, and whose turn
// it is to write.
class Ranges {
public:
    Ranges(unsigned threads, unsigned long long origin) : line_ends_(threads), counted_(threads), end_(origin) {}
    Ranges(const Ranges&) = delete;
    Ranges& operator=(const Ranges&) = delete;

    // The next range to convert; nothing once the ranges have stopped.
    std::optional<std::size_t> take() {
        const std::lock_guard lock(mutex_);
        if (taken_ >= limit_) return std::nullopt;
        return taken_++;
    }

    // Range `index` has line_ends LFs. Ranges [summed_, taken_) are being
    // converted, by different threads: at most one a thread.
    void count(std::size_t index, unsigned long long line_ends) {
        const std::lock_guard lock(mutex_);
        line_ends_[index % line_ends_.size()] = line_ends;
        counted_[index % counted_.size()] = true;
        while (counted_[summed_ % counted_.size()]) {
            counted_[summed_ % counted_.size()] = false;
            before_[summed_ % before_.size()] = summed_line_ends_;
            summed_line_ends_ += line_ends_[summed_ % line_ends_.size()];
            ++summed_;
        }
        changed_.notify_all();
    }

    // The LFs before range `index`, counted already, once every range before
    // it is counted; nothing when the ranges stop before it.
    std::optional<unsigned long long> line_ends_before(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return index >= limit_ || summed_ > index; });
        if (index >= limit_) return std::nullopt;
        return before_[index % before_.size()];
    }

    // Waits until the ranges before `index` are written; false when the
    // ranges stop before it.
    bool wait_for_turn(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return index >= limit_ || turn_ == index; });
        return index < limit_;
    }

    // The range whose turn it is is written, up to `end` of the file;
    // `last`: no range after it counts.
    void end_turn(bool last, unsigned long long end) {
        const std::lock_guard lock(mutex_);
        end_ = std::max(end_, end);
        if (last) limit_ = turn_ + 1;
        ++turn_;
        changed_.notify_all();
    }

    // Range `index` ran out of memory: it and the ranges after it are
    // dropped; those before it are still written.
    void give_up(std::size_t index) {
        const std::lock_guard lock(mutex_);
        limit_ = std::min(limit_, index);
        out_of_memory_ = true;
        changed_.notify_all();
    }

    [[nodiscard]] bool out_of_memory() const { return out_of_memory_; }
    // Where in the file the ranges written end.
    [[nodiscard]] unsigned long long end() const { return end_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Of the ranges being converted, by index modulo the threads: their
    // LFs, whether counted, and the LFs before them once summed.
    std::vector<unsigned long long> line_ends_;
    std::vector<bool> counted_;
    std::vector<unsigned long long> before_ = std::vector<unsigned long long>(line_ends_.size());
    std::size_t taken_ = 0;
    std::size_t summed_ = 0;  // ranges whose LFs are in summed_line_ends_
    unsigned long long summed_line_ends_ = 0;
    std::size_t turn_ = 0;
    // The first range that does not count: past the end of the file, a
    // failed read or write, or out of memory.
    std::size_t limit_ = static_cast<std::size_t>(-1);
    bool out_of_memory_ = false;
    unsigned long long end_;
};

#else
class Ranges {};
#endif

// The turn of the range a worker converts, to write its output.
class RangeWorker::Turn final : public WriteTurn {
public:
    explicit Turn(const RangeWorker& worker) : worker_(worker) {}
    bool wait() noexcept override {
#if BVCONV_FILE_RANGES
        return ranges->wait_for_turn(worker_.index);
#else
        return false;
#endif
    }
    Ranges* ranges = nullptr;  // the ranges being converted

private:
    const RangeWorker& worker_;
};

RangeWorker::RangeWorker(unsigned id_, int in_fd, int out_fd, const RangeSplit& split, std::size_t headroom,
                         std::size_t slack, Messages& shared)
    : turn(std::make_unique<Turn>(*this)),
      input(in_fd, split.block_size, headroom),
      output(out_fd, split.block_size, slack, turn.get()),
      messages(shared, kept, [this] { say_kept(); }),
      id(id_),
      shared_(shared) {}

void RangeWorker::say_kept() {
    if (!turn->wait()) {
        kept.clear();
        return;
    }
    if (kept.empty()) return;
    // Written at once, as one pass writes them before each read.
    shared_.say_kept(kept);
    shared_.write_out();
}

RangeWorker::~RangeWorker() = default;

bool convert_in_ranges(int fd, const RangeSplit& split, std::size_t headroom, std::size_t slack, OutputBuffer& out,
                       Messages& messages, const std::function<bool(RangeWorker&)>& convert,
                       const std::function<void(RangeWorker&)>& tally) {
#if BVCONV_FILE_RANGES
    const unsigned threads = std::min(split.threads != 0 ? split.threads : processors(), RangeSplit::max_threads);
    if (threads < 2 || split.block_size == 0 || messages.shares_output()) return false;
    struct stat s {};
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) return false;
    const off_t origin = lseek(fd, 0, SEEK_CUR);
    if (origin < 0 || s.st_size - origin <= static_cast<off_t>(split.block_size)) return false;
    std::vector<std::unique_ptr<RangeWorker>> workers;
    try {
        for (unsigned id = 0; id < threads; ++id)
            workers.push_back(std::make_unique<RangeWorker>(id, fd, out.fd(), split, headroom, slack, messages));
    } catch (const std::bad_alloc&) {
        return false;  // in one pass, in less memory
    }
    // What is waiting goes first: each range writes straight to the file.
    if (!out.write_out()) return false;

    Ranges ranges(threads, static_cast<unsigned long long>(origin));
    const auto work = [&](RangeWorker& worker) noexcept {
        worker.turn->ranges = &ranges;
        try {
            while (const std::optional<std::size_t> index = ranges.take()) {
                worker.index = *index;
                worker.input.start(static_cast<unsigned long long>(origin), worker.index);
                ranges.count(worker.index, worker.input.line_ends());
                const std::optional<unsigned long long> before = ranges.line_ends_before(worker.index);
                if (!before) return;
                worker.line_ends_before = *before;
                const bool stop = convert(worker);
                if (!ranges.wait_for_turn(worker.index)) return;
                worker.say_kept();
                if (worker.output.error() != 0) out.fail(worker.output.error());
                tally(worker);
                ranges.end_turn(
                    stop || worker.output.error() != 0 || worker.input.failed() || worker.input.ends_the_file(),
                    worker.input.end());
            }
        } catch (const std::bad_alloc&) {
            ranges.give_up(worker.index);
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned id = 1; id < threads; ++id) {
        try {
            helpers.emplace_back(work, std::ref(*workers[id]));
        } catch (const std::system_error&) {
            break;  // the ranges are converted by fewer threads
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    work(*workers[0]);
    for (std::thread& helper : helpers) helper.join();
    // As after reading the file through.
    (void)lseek(fd, static_cast<off_t>(ranges.end()), SEEK_SET);
    if (ranges.out_of_memory()) {
        messages.write_out();  // about the ranges written
        throw std::bad_alloc();
    }
    return true;
#else
    (void)fd;
    (void)split;
    (void)headroom;
    (void)slack;
    (void)out;
    (void)messages;
    (void)convert;
    (void)tally;
    return false;
#endif
}

}  // namespace bvconv
