// Output gathered and written in blocks (tools/bvconv/output_buffer.h):
// every byte arrives, in order, whether the caller's thread writes or, into
// a regular file, a thread of its own; a failed write is kept and what
// follows it dropped; that thread reads the input ahead too.
#include "output_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "block_test_file.h"
#include "read_ahead.h"

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#include <thread>
#endif

namespace bvconv_test {
namespace {

#if !defined(_WIN32)

// Puts content through the buffer in pieces of the given sizes, in turn, as
// the stream loops do: each into room() or by append(), a write_if_full()
// after each and a pass_on() now and then, write_out() at the end.
bool put_through(bvconv::OutputBuffer& out, const std::string& content, const std::vector<std::size_t>& pieces,
                 std::size_t slack) {
    std::size_t at = 0;
    for (std::size_t turn = 0; at < content.size(); ++turn) {
        const std::size_t size = std::min({pieces[turn % pieces.size()], content.size() - at, slack});
        if (turn % 3 == 0) {
            out.append(std::string_view(content).substr(at, size));
        } else {
            std::copy_n(content.data() + at, size, out.room());
            out.commit(size);
        }
        at += size;
        out.write_if_full();
        if (turn % 11 == 5) out.pass_on();
        if (turn % 13 == 0) std::this_thread::yield();
    }
    return out.write_out();
}

struct Case {
    const char* name;
    std::size_t size;
    std::size_t flush_size;
    std::vector<std::size_t> pieces;
};

const Case cases[] = {
    {"nothing", 0, 1000, {7}},
    {"less than a block", 999, 1000, {1, 300}},
    {"one block and a byte", 1001, 1000, {1001}},
    {"many blocks in odd pieces", 300000, 1000, {1, 4093, 17, 999, 1000, 3}},
    {"many blocks, a block at a time", 200000, 4096, {4096}},
};

TEST(OutputBuffer, ARegularFileGetsEveryByteInOrder) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = random_bytes(c.size, static_cast<unsigned>(c.size));
        const Folder folder;
        const OpenFile file(folder.write("output", ""), O_WRONLY);
        bvconv::OutputBuffer out(file.fd(), c.flush_size, 5000);
        EXPECT_TRUE(out.may_write_behind());
        EXPECT_TRUE(put_through(out, content, c.pieces, 5000));
        // A thread writes once the output outgrows a block, never before.
        EXPECT_EQ(out.writes_behind(), c.size > c.flush_size);
        EXPECT_EQ(out.error(), 0);
        EXPECT_TRUE(folder.read("output") == content);
    }
}

// A reader of a pipe sees output as it comes: no thread writes there.
TEST(OutputBuffer, APipeIsWrittenWithoutAThread) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::string got;
        std::thread reader([&] {
            char block[4096];
            ssize_t n;
            while ((n = read(ends[0], block, sizeof block)) > 0) got.append(block, static_cast<std::size_t>(n));
        });
        const std::string content = random_bytes(c.size, static_cast<unsigned>(c.size) + 1);
        {
            bvconv::OutputBuffer out(ends[1], c.flush_size, 5000);
            EXPECT_FALSE(out.may_write_behind());
            EXPECT_TRUE(put_through(out, content, c.pieces, 5000));
            EXPECT_FALSE(out.writes_behind());
        }
        close(ends[1]);
        reader.join();
        close(ends[0]);
        EXPECT_TRUE(got == content);
    }
}

// A file that may grow only so far (ulimit -f): the first failed write is
// kept, the file holds exactly the bytes before it, and nothing after it is
// written, even bytes the thread was already given.
TEST(OutputBuffer, AFailedWriteIsKeptAndTheRestDropped) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    constexpr rlim_t limit = 25000;
    for (const std::size_t flush_size : {std::size_t{1000}, std::size_t{4096}, std::size_t{30000}}) {
        SCOPED_TRACE(flush_size);
        const std::string content = random_bytes(200000, static_cast<unsigned>(flush_size));
        const Folder folder;
        const OpenFile file(folder.write("limited", ""), O_WRONLY);
        bool ok = true;
        {
            const rlimit limited{limit, before.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
            bvconv::OutputBuffer out(file.fd(), flush_size, 5000);
            ok = put_through(out, content, {1, 4093, 999}, 5000);
            setrlimit(RLIMIT_FSIZE, &before);
            EXPECT_EQ(out.error(), EFBIG);
        }
        EXPECT_FALSE(ok);
        const std::string written = folder.read("limited");
        EXPECT_EQ(written.size(), limit);
        EXPECT_TRUE(written == content.substr(0, written.size()));
    }
    std::signal(SIGXFSZ, old_handler);
}

// With the output going to a regular file, input is read ahead by the
// output's thread once it writes, not by a thread of its own (two threads
// keep two processors busier than three). The blocks are the same, and the
// output is whole, whether that thread takes a read or the caller takes it
// back; a reader stopped with a read asked for waits for it.
TEST(OutputBuffer, ItsThreadReadsAheadForTheInput) {
    const std::string content = random_bytes(300000, 3);
    const Folder folder;
    const std::string input_path = folder.write("input", content);
    for (const std::size_t output_size : {std::size_t{0}, std::size_t{500}, std::size_t{100000}}) {
        SCOPED_TRACE(output_size);
        const OpenFile output_file(folder.write("output", ""), O_WRONLY);
        bvconv::OutputBuffer out(output_file.fd(), 1000, 5000);
        std::string output = random_bytes(output_size, 4);
        // Output beyond a block starts the writing thread.
        EXPECT_TRUE(put_through(out, output, {999, 7}, 5000));
        EXPECT_EQ(out.writes_behind(), output_size > 1000);
        for (const std::size_t blocks_taken : {std::size_t{2}, std::size_t{1000}}) {
            const int fd = open(input_path.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            {
                bvconv::ReadAhead input(fd, 1000, 17, &out);
                EXPECT_FALSE(input.reads_ahead());
                std::string all, before;
                const char* before_data = nullptr;
                std::size_t taken = 0;
                for (auto block = input.next(); block.result.size != 0 && taken < blocks_taken; block = input.next()) {
                    // The block given before stays untouched while the next is read.
                    if (before_data != nullptr) {
                        EXPECT_EQ(std::string(before_data, before.size()), before);
                    }
                    before.assign(block.data, block.result.size);
                    before_data = block.data;
                    all += before;
                    ++taken;
                    // Now and then output to write, so that the thread is busy.
                    if (taken % 3 == 0) {
                        std::copy_n(content.data() + taken, 1500, out.room());
                        out.commit(1500);
                        out.pass_on();
                        output.append(content, taken, 1500);
                    }
                }
                if (blocks_taken > 300) {
                    EXPECT_TRUE(all == content);
                } else {
                    EXPECT_TRUE(content.starts_with(all));
                }
            }
            close(fd);
        }
        EXPECT_TRUE(out.write_out());
        EXPECT_TRUE(folder.read("output") == output);
    }
}

#endif

}  // namespace
}  // namespace bvconv_test
