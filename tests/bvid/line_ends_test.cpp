// The count of line ends, on every implementation this machine has, against
// a plain byte count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "bvid/text.h"
#include "support/each_implementation.h"

namespace {

unsigned long long plain_count(std::string_view text) {
    return static_cast<unsigned long long>(std::count(text.begin(), text.end(), '\n'));
}

class LineEnds : public each_implementation::OnEach {};
BVID_ON_EACH_IMPLEMENTATION(LineEnds);

// Every length to a few steps of four vectors, at every alignment, with a
// line end at the first and the last byte, the bytes around '\n' (0x0A)
// that a compare must tell apart, and high bytes.
TEST_P(LineEnds, CountsAtEveryLengthAndAlignment) {
    std::mt19937 random(20);
    std::string text(600, 'x');
    const char bytes[] = {'\n', '\n', '\x0B', '\x09', '\x8A', 'a', '\r', '\0'};
    for (char& c : text) c = bytes[random() % std::size(bytes)];
    for (std::size_t offset = 0; offset < 32; ++offset) {
        for (std::size_t size = 0; offset + size <= text.size(); ++size) {
            const std::string_view piece(text.data() + offset, size);
            ASSERT_EQ(bvid::count_line_ends(piece), plain_count(piece)) << "offset " << offset << ", size " << size;
        }
    }
}

// Nothing but line ends, past the most steps a byte counter can take
// (255 of 128 bytes) and then some, and text without any.
TEST_P(LineEnds, CountsLongRunsOfLineEndsAndOfNone) {
    for (const std::size_t size : {std::size_t{255 * 128 - 1}, std::size_t{255 * 128}, std::size_t{255 * 128 + 1},
                                   std::size_t{3 * 255 * 128 + 77}, std::size_t{128 * 1024}}) {
        const std::string lines(size, '\n');
        EXPECT_EQ(bvid::count_line_ends(lines), size) << size;
        const std::string none(size, 'x');
        EXPECT_EQ(bvid::count_line_ends(none), 0u) << size;
    }
}

// Running text, one 128 KiB read of it as bvconv reads it.
TEST_P(LineEnds, CountsReadsOfRunningText) {
    std::mt19937 random(150);
    std::string text;
    while (text.size() < 128 * 1024) {
        text.append(random() % 400, 'w');
        text += random() % 4 == 0 ? "\r\n" : "\n";
    }
    text.resize(128 * 1024);
    EXPECT_EQ(bvid::count_line_ends(text), plain_count(text));
}

// An empty text, also one with no bytes behind it.
TEST_P(LineEnds, CountsNothingInAnEmptyText) {
    EXPECT_EQ(bvid::count_line_ends({}), 0u);
    EXPECT_EQ(bvid::count_line_ends(std::string_view("\n", 0)), 0u);
}

}  // namespace
