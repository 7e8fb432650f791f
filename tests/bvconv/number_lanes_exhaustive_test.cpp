// Every AV number of the original range, 0 to 2^28 - 1, as a line converted
// in lanes by every way this machine has, against the library's encoder.
// Some seconds a way in a release build; labelled long.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bvid/detail/digits.h"
#include "bvid/id51.h"
#include "each_lanes_way.h"
#include "number_lanes.h"
#include "platform/io.h"

namespace {

namespace io = platform::io;

class NumberLanesExhaustive : public testing::TestWithParam<std::string> {};

TEST_P(NumberLanesExhaustive, EveryNumberBelow2To28) {
    bvconv::lanes::choose(GetParam());
    constexpr std::uint64_t chunk = 1 << 16;  // numbers a call
    const std::size_t out_line = bvid::id_length + io::line_end.size();
    std::string input(chunk * 20 + 128, '\n');
    std::vector<char> out(chunk * out_line + 256);
    std::string expected(chunk * out_line, '\0');
    std::uint64_t failures = 0;
    for (std::uint64_t first = 0; first < (std::uint64_t{1} << 28) && failures < 10; first += chunk) {
        // Prefixes, leading zeros and line ends vary with the number.
        char* p = input.data();
        for (std::uint64_t av = first; av < first + chunk; ++av) {
            if (av % 3 != 0) {
                *p++ = av % 3 == 1 ? 'a' : 'A';
                *p++ = av % 5 == 0 ? 'v' : 'V';
            }
            if (av % 7 == 0) *p++ = '0';
            p += bvid::detail::write_decimal(av, p);
            if (av % 4 == 0) *p++ = '\r';
            *p++ = '\n';
            bvid::Id id{};
            (void)bvid::encode(av, id);
            const std::size_t at = (av - first) * out_line;
            std::copy(id.begin(), id.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy(io::line_end.begin(), io::line_end.end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(at + bvid::id_length));
        }
        const char* const end = p;
        *p = '\n';  // the sentinel
        const bvconv::lanes::Run run =
            bvconv::lanes::numbers_to_ids()(input.data(), end, out.data(), out.data() + out.size() - 128);
        if (run.lines != chunk || run.next != end ||
            std::string_view(out.data(), static_cast<std::size_t>(run.out - out.data())) != expected) {
            ADD_FAILURE() << "numbers " << first << " to " << first + chunk - 1 << ": " << run.lines
                          << " lines converted";
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(EachWay, NumberLanesExhaustive, testing::ValuesIn(each_lanes_way::with_lanes()),
                         [](const auto& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NumberLanesExhaustive);

}  // namespace
