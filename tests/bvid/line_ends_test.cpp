// bvconv's count of line ends, in every form this build and processor have,
// against a plain byte count.
#include "line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

unsigned long long plain_count(std::string_view text) {
    return static_cast<unsigned long long>(std::count(text.begin(), text.end(), '\n'));
}

class LineEnds : public testing::TestWithParam<std::string_view> {
protected:
    void SetUp() override { bvconv::choose_line_count(GetParam()); }
};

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
            ASSERT_EQ(bvconv::count_line_ends(piece.data(), piece.size()), plain_count(piece))
                << "offset " << offset << ", size " << size;
        }
    }
}

// Nothing but line ends, past the most steps a byte counter can take
// (255 of 128 bytes) and then some, and text without any.
TEST_P(LineEnds, CountsLongRunsOfLineEndsAndOfNone) {
    for (const std::size_t size : {std::size_t{255 * 128 - 1}, std::size_t{255 * 128}, std::size_t{255 * 128 + 1},
                                   std::size_t{3 * 255 * 128 + 77}, std::size_t{128 * 1024}}) {
        const std::string lines(size, '\n');
        EXPECT_EQ(bvconv::count_line_ends(lines.data(), lines.size()), size) << size;
        const std::string none(size, 'x');
        EXPECT_EQ(bvconv::count_line_ends(none.data(), none.size()), 0u) << size;
    }
}

// Running text, one 128 KiB read of it as bvconv reads.
TEST_P(LineEnds, CountsReadsOfRunningText) {
    std::mt19937 random(150);
    std::string text;
    while (text.size() < 128 * 1024) {
        text.append(random() % 400, 'w');
        text += random() % 4 == 0 ? "\r\n" : "\n";
    }
    text.resize(128 * 1024);
    EXPECT_EQ(bvconv::count_line_ends(text.data(), text.size()), plain_count(text));
}

std::string form_name(const testing::TestParamInfo<std::string_view>& form) { return std::string(form.param); }

INSTANTIATE_TEST_SUITE_P(Form, LineEnds, testing::ValuesIn(bvconv::line_count_forms()), form_name);

// The widest form is the one in use until a test chooses another; a name
// that is no form is refused loudly and changes nothing.
TEST(LineCount, WidestByDefaultAndNoOtherName) {
    EXPECT_EQ(bvconv::chosen_line_count(), bvconv::line_count_forms().back());
    const std::string_view before = bvconv::chosen_line_count();
    EXPECT_THROW(bvconv::choose_line_count("sse9"), std::invalid_argument);
    EXPECT_THROW(bvconv::choose_line_count(""), std::invalid_argument);
    EXPECT_EQ(bvconv::chosen_line_count(), before);
}

}  // namespace
