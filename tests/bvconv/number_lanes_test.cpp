// Number lines converted eight at a time in lanes, for every way this
// machine has: against the library's encoder on random numbers over the
// whole 51-bit range and the known pairs, stopping exactly before any eight
// lines that hold a line of another shape, and, through the whole line
// stream, the same output and messages as converting line by line.
#include "number_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch_converter.h"
#include "bvid/detail/digits.h"
#include "bvid/id51.h"
#include "each_lanes_way.h"
#include "messages.h"
#include "output_buffer.h"
#include "platform/io.h"
#include "support/known_pairs.h"

namespace {

namespace io = platform::io;
using bvconv::lanes::Run;

// The id's line as bvconv writes it.
std::string id_line(std::uint64_t av) {
    bvid::Id id{};
    EXPECT_TRUE(bvid::encode(av, id));
    return std::string(id.data(), id.size()) + std::string(io::line_end);
}

// A line holding av as users write it: any case of "av" or none, leading
// zeros up to 16 digits, LF or CRLF.
std::string number_line(std::uint64_t av, std::mt19937_64& random) {
    static const char* const prefixes[] = {"", "av", "AV", "aV", "Av"};
    std::string line = prefixes[random() % 5];
    const std::string digits = std::to_string(av);
    line += std::string(random() % 4 == 0 ? random() % (17 - digits.size()) : 0, '0') + digits;
    line += random() % 4 == 0 ? "\r\n" : "\n";
    return line;
}

// What one call of the chosen way made of text.
struct Converted {
    std::string out;
    std::size_t consumed;  // bytes of text before `next`
    unsigned long long lines;
};

Converted convert_in_lanes(const std::string& text, std::size_t room = 0) {
    // The sentinel LF, then bytes that must never be taken for input.
    std::string input = text + "\n" + std::string(80, '7');
    const char* const end = input.data() + text.size();
    std::vector<char> out(2 * text.size() + 1024, '?');
    const char* const full = out.data() + (room != 0 ? room : 2 * text.size());
    const Run run = bvconv::lanes::numbers_to_ids()(input.data(), end, out.data(), full);
    EXPECT_GE(run.next, input.data());
    EXPECT_LE(run.next, end);
    return {std::string(out.data(), run.out), static_cast<std::size_t>(run.next - input.data()), run.lines};
}

class NumberLanes : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { bvconv::lanes::choose(GetParam()); }
};

TEST_P(NumberLanes, RandomNumbersOverThe51BitRangeAsTheEncoder) {
    std::mt19937_64 random(20261216);
    std::string text, expected;
    for (int i = 0; i < 200000; ++i) {
        // Half over the whole range, half below 2^28, and the ends of both.
        std::uint64_t av = i % 2 == 0 ? random() & bvid::max_av : random() & ((1u << 28) - 1);
        if (i % 1000 == 1) av = bvid::max_av - i % 3;
        if (i % 1000 == 3) av = i % 3;
        text += number_line(av, random);
        expected += id_line(av);
    }
    const Converted got = convert_in_lanes(text);
    EXPECT_EQ(got.lines, 200000u);
    EXPECT_EQ(got.consumed, text.size());
    EXPECT_TRUE(got.out == expected) << "first difference at byte "
                                     << std::mismatch(got.out.begin(), got.out.end(), expected.begin()).first -
                                            got.out.begin();
}

TEST_P(NumberLanes, KnownPairs) {
    std::string text, expected;
    const auto& pairs = testing_support::known_pairs();
    for (std::size_t i = 0; i < pairs.size() - pairs.size() % 8; ++i) {
        text += "av" + std::to_string(pairs[i].av) + "\n";
        expected += pairs[i].bv + std::string(io::line_end);
    }
    ASSERT_GE(text.size(), 8u);
    EXPECT_EQ(convert_in_lanes(text).out, expected);
}

// Lines the per-line fast path leaves to the general parser, or that it
// takes in another way: eight lines holding one are never converted in lanes.
const char* const other_lines[] = {
    "",                   // blank
    "av",                 // no digits
    "12345678901234567",  // 17 digits
    "00000000000000001",  // 17 digits, most of them zeros
    "2251799813685248",   // max_av + 1
    "9999999999999999",   // the largest 16 digits
    " 170001",            // white space
    "170001 ",            //
    "\t170001",           //
    "av 170001",          //
    "-1",                 //
    "1.5",                //
    "17/0001",            // the bytes either side of the digits
    "17:0001",            //
    "ab170001",           //
    "bv170001",           //
    "BV17x411w7KC",       // an id
    "av170001\r\r",       // CR CR LF
    "\r",                 //
    "170\r001",           //
    "\xEF\xBC\x91",       // a full-width digit
    "a",                  //
    "v1",                 //
    "\x80\xFF",           //
    "av\xB0\xB1",         // digits with the top bit set
};

TEST_P(NumberLanes, StopsBeforeTheEightLinesThatHoldAnotherLine) {
    std::mt19937_64 random(7);
    for (const char* other : other_lines) {
        for (std::size_t before = 0; before < 20; ++before) {
            std::string text, expected;
            std::vector<std::size_t> starts;
            for (std::size_t i = 0; i < 30; ++i) {
                starts.push_back(text.size());
                if (i == before) {
                    text += std::string(other) + "\n";
                } else {
                    const std::uint64_t av = random() & bvid::max_av;
                    text += number_line(av, random);
                    if (i < before - before % 8) expected += id_line(av);
                }
            }
            const Converted got = convert_in_lanes(text);
            const std::size_t converted = before - before % 8;
            EXPECT_EQ(got.lines, converted) << '"' << other << "\" after " << before << " lines";
            EXPECT_EQ(got.consumed, starts[converted]) << '"' << other << "\" after " << before << " lines";
            EXPECT_EQ(got.out, expected) << '"' << other << "\" after " << before << " lines";
        }
    }
}

TEST_P(NumberLanes, StopsBeforeEightLinesNotCompleteBeforeTheEnd) {
    std::mt19937_64 random(8);
    std::string text;
    for (int i = 0; i < 21; ++i) text += number_line(random() & bvid::max_av, random);
    // 21 lines: two groups; the last line's LF is the last byte, before the sentinel.
    EXPECT_EQ(convert_in_lanes(text).lines, 16u);
    // Without the last line's LF, the sentinel ends it: not complete.
    std::string cut;
    for (int i = 0; i < 16; ++i) cut += "170001\n";
    cut += "170001";
    EXPECT_EQ(convert_in_lanes(cut).lines, 16u);
    EXPECT_EQ(convert_in_lanes(cut.substr(0, 7 * 7)).lines, 0u);  // seven lines
    EXPECT_EQ(convert_in_lanes("").lines, 0u);
}

TEST_P(NumberLanes, StopsOnceTheOutputIsPastFull) {
    std::string text;
    for (int i = 0; i < 64; ++i) text += "170001\n";
    EXPECT_EQ(convert_in_lanes(text, 1).lines, 8u);  // past full after the first eight
    EXPECT_EQ(convert_in_lanes(text, 8 * id_line(0).size()).lines, 16u);
}

INSTANTIATE_TEST_SUITE_P(EachWay, NumberLanes, testing::ValuesIn(each_lanes_way::with_lanes()),
                         [](const auto& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NumberLanes);

TEST(NumberLanesChoice, AWayThatIsNotThereIsRefusedLoudly) {
    EXPECT_THROW(bvconv::lanes::choose("sse9"), std::invalid_argument);
    for (const std::string_view name : bvconv::lanes::way_names) {
        if (bvconv::lanes::available(name)) continue;
        EXPECT_THROW(bvconv::lanes::choose(name), std::invalid_argument) << name;
    }
    bvconv::lanes::choose("none");
    EXPECT_EQ(bvconv::lanes::chosen_name(), "none");
    EXPECT_EQ(bvconv::lanes::numbers_to_ids(), nullptr);
}

// The whole line stream of a file through one way.
std::string stream_through(const std::string& way, const std::string& input_path, const std::string& output_path,
                           bvid::Target target) {
    bvconv::lanes::choose(way);
    std::FILE* const in = std::fopen(input_path.c_str(), "rb");
    std::FILE* const out_file = std::fopen(output_path.c_str(), "wb");
    if (in == nullptr || out_file == nullptr) throw std::runtime_error("cannot open the test's files");
    {
        bvconv::OutputBuffer out(fileno(out_file), std::size_t{1} << 17, bvconv::output_slack);
        bvconv::Messages messages(out, true, bvid::TextEncoding::utf8);  // messages in the output, in order
        const bvconv::Outcome outcome = bvconv::convert_stream(fileno(in), target, out, messages);
        EXPECT_FALSE(outcome.read_failed || outcome.write_failed);
    }
    std::fclose(in);
    std::fclose(out_file);
    std::FILE* const back = std::fopen(output_path.c_str(), "rb");
    std::string result;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, back)) > 0;) result.append(buffer, got);
    std::fclose(back);
    return result;
}

// Numbers in runs of every length, ids, lines of other shapes and messages
// among them, across many reads: each way gives what line-by-line gives.
TEST(NumberLanesStream, EachWayWritesWhatLineByLineWrites) {
    std::mt19937_64 random(9);
    std::string text;
    for (int run = 0; run < 4000; ++run) {
        const auto length = random() % 40;
        for (std::uint64_t i = 0; i < length; ++i) text += number_line(random() & bvid::max_av, random);
        switch (random() % 4) {
            case 0: {
                bvid::Id id{};
                (void)bvid::encode(random() & bvid::max_av, id);
                text += std::string(id.data(), id.size()) + "\n";
                break;
            }
            case 1:
                text += std::string(other_lines[random() % std::size(other_lines)]) + "\n";
                break;
            default:
                break;
        }
    }
    text += "170001";  // no line end at the end
    const std::string input = testing::TempDir() + "number_lanes_input";
    const std::string output = testing::TempDir() + "number_lanes_output";
    {
        std::FILE* const f = std::fopen(input.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (const bvid::Target target : {bvid::Target::other, bvid::Target::bv, bvid::Target::av}) {
        const std::string line_by_line = stream_through("none", input, output, target);
        ASSERT_GT(line_by_line.size(), text.size() / 2);
        for (const std::string& way : each_lanes_way::with_lanes())
            EXPECT_TRUE(stream_through(way, input, output, target) == line_by_line)
                << way << ", target " << static_cast<int>(target);
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
}

}  // namespace
