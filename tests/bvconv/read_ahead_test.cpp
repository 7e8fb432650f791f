// Input read ahead by a thread of its own (tools/bvconv/read_ahead.h): from
// a regular file, a thread reads while the caller works, and the blocks are
// those a plain read gives, in order, the one given before left untouched;
// from a pipe, no thread. Either way the end is said again and again.
#include "read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_test_file.h"

#if !defined(_WIN32)
#include <thread>
#endif

namespace bvconv_test {
namespace {

#if !defined(_WIN32)

// Everything the blocks hold, checking on the way that each block given
// before stays as it was while the next is read.
std::string read_all(bvconv::ReadAhead& input, std::size_t block_size) {
    std::string all, before;
    const char* before_data = nullptr;
    for (;;) {
        const bvconv::InputReader::Block block = input.next();
        EXPECT_EQ(block.result.error, 0);
        EXPECT_LE(block.result.size, block_size);
        if (before_data != nullptr) {
            EXPECT_EQ(std::string(before_data, before.size()), before);
        }
        if (block.result.size == 0) break;
        before.assign(block.data, block.result.size);
        before_data = block.data;
        all += before;
        // Give the thread time to read ahead into the free block meanwhile.
        if (all.size() % 7 == 0) std::this_thread::yield();
    }
    return all;
}

TEST(ReadAhead, AFileIsReadAheadInTheSameBlocks) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{1000},
                                   std::size_t{1001}, std::size_t{300000}}) {
        const std::string content = random_bytes(size, static_cast<unsigned>(size));
        const Folder folder;
        const OpenFile file(folder.write("input", content), O_RDONLY);
        bvconv::ReadAhead input(file.fd(), 1000, 17);
        // A file of one block or less is read without a thread.
        EXPECT_EQ(input.reads_ahead(), size > 1000) << size;
        EXPECT_TRUE(read_all(input, 1000) == content) << size;
        // The end, again and again.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(input.next().result.size, 0u);
    }
}

// Stopped after a block or two: the thread ends with it.
TEST(ReadAhead, StopsWithBlocksLeft) {
    const Folder folder;
    const OpenFile file(folder.write("input", random_bytes(1 << 20, 5)), O_RDONLY);
    for (int taken = 0; taken < 3; ++taken) {
        bvconv::ReadAhead input(file.fd(), 4096, 0);
        for (int i = 0; i < taken; ++i) EXPECT_EQ(input.next().result.size, 4096u);
    }
}

// A pipe may hold back a read for ever: it is read in the caller's thread.
TEST(ReadAhead, APipeIsReadWithoutAThread) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string content = random_bytes(50000, 9);
    std::thread writer([&] {
        for (std::size_t at = 0; at < content.size();) {
            const ssize_t wrote = write(ends[1], content.data() + at, std::min<std::size_t>(4000, content.size() - at));
            if (wrote <= 0) break;
            at += static_cast<std::size_t>(wrote);
        }
        close(ends[1]);
    });
    bvconv::ReadAhead input(ends[0], 1000, 3);
    EXPECT_FALSE(input.reads_ahead());
    EXPECT_TRUE(read_all(input, 1000) == content);
    writer.join();
    close(ends[0]);
}

#endif

}  // namespace
}  // namespace bvconv_test
