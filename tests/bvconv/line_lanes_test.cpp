// Lines of numbers and of ids converted eight at a time in lanes, on every
// implementation this machine has that converts in lanes: against the library's encoder and decoder on random
// identifiers over the whole 51-bit range and the known pairs, stopping
// exactly before any eight lines that hold a line of another shape, at the
// end of input and once the output is full, and, through the whole line
// stream, the same output and messages as converting line by line.
#include "line_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch_converter.h"
#include "bvid/id51.h"
#include "messages.h"
#include "output_buffer.h"
#include "platform/io.h"
#include "support/each_implementation.h"
#include "support/known_pairs.h"

namespace {

namespace io = platform::io;
namespace lanes = bvconv::lanes;

// The lines bvconv writes for av: its id, or "AV" and the number.
std::string id_line(std::uint64_t av) {
    bvid::Id id{};
    EXPECT_TRUE(bvid::encode(av, id));
    return std::string(id.data(), id.size()) + std::string(io::line_end);
}
std::string av_line(std::uint64_t av) { return "AV" + std::to_string(av) + std::string(io::line_end); }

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

// A line holding av's id, its prefix in any case, LF or CRLF.
std::string id_text_line(std::uint64_t av, std::mt19937_64& random) {
    static const char* const prefixes[] = {"BV", "bv", "Bv", "bV"};
    bvid::Id id{};
    EXPECT_TRUE(bvid::encode(av, id));
    return prefixes[random() % 4] + std::string(id.data() + 2, id.size() - 2) + (random() % 4 == 0 ? "\r\n" : "\n");
}

// An AV number with from 1 to 16 digits, each length as likely, and the
// ends of the range now and then.
std::uint64_t random_av(std::mt19937_64& random) {
    switch (random() % 64) {
        case 0:
            return bvid::max_av - random() % 3;
        case 1:
            return random() % 3;
        case 2:
            return (std::uint64_t{1} << 28) - 1 + random() % 2;
        default:
            return (random() & bvid::max_av) >> (random() % 51);
    }
}

// One direction of converting: the lines it takes and what it makes of them.
struct Direction {
    const char* name;
    lanes::NumbersToIds (*chosen)();
    std::string (*line)(std::uint64_t, std::mt19937_64&);
    std::string (*converted)(std::uint64_t);
};
const Direction numbers_to_ids{"numbers to ids", lanes::numbers_to_ids, number_line, id_line};
const Direction ids_to_numbers{"ids to numbers", lanes::ids_to_numbers, id_text_line, av_line};

// What one call made of text.
struct Converted {
    std::string out;
    std::size_t consumed;  // bytes of text before `next`
    unsigned long long lines;
};

Converted convert_in_lanes(const Direction& direction, const std::string& text, std::size_t room = 0) {
    // The sentinel LF, then bytes that must never be taken for input.
    std::string input = text + "\n" + std::string(80, '7');
    const char* const end = input.data() + text.size();
    std::vector<char> out(3 * text.size() + 1024, '?');
    const char* const full = out.data() + (room != 0 ? room : 3 * text.size());
    const lanes::Run run = direction.chosen()(input.data(), end, out.data(), full);
    EXPECT_GE(run.next, input.data());
    EXPECT_LE(run.next, end);
    // Nothing written beyond the room promised past full.
    const auto untouched = static_cast<std::size_t>(full - out.data()) + lanes::written_past_full;
    EXPECT_EQ(std::count(out.begin() + static_cast<std::ptrdiff_t>(untouched), out.end(), '?'),
              static_cast<std::ptrdiff_t>(out.size() - untouched));
    return {std::string(out.data(), run.out), static_cast<std::size_t>(run.next - input.data()), run.lines};
}

// Where two outputs first differ, for a failure's message.
std::size_t first_difference(const std::string& a, const std::string& b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

class LineLanes : public each_implementation::OnEach {
protected:
    void SetUp() override {
        OnEach::SetUp();
        if (lanes::numbers_to_ids() == nullptr) GTEST_SKIP() << GetParam() << " converts every line on its own";
    }
};
BVID_ON_EACH_IMPLEMENTATION(LineLanes);

TEST_P(LineLanes, RandomIdentifiersOverThe51BitRangeAsTheLibrary) {
    for (const Direction* direction : {&numbers_to_ids, &ids_to_numbers}) {
        std::mt19937_64 random(20261216);
        std::string text, expected;
        for (int i = 0; i < 200000; ++i) {
            const std::uint64_t av = random_av(random);
            text += direction->line(av, random);
            expected += direction->converted(av);
        }
        const Converted got = convert_in_lanes(*direction, text);
        EXPECT_EQ(got.lines, 200000u) << direction->name;
        EXPECT_EQ(got.consumed, text.size()) << direction->name;
        EXPECT_TRUE(got.out == expected) << direction->name << ": first difference at byte "
                                         << first_difference(got.out, expected);
    }
}

TEST_P(LineLanes, KnownPairs) {
    std::string numbers, ids, numbers_out, ids_out;
    const auto& pairs = testing_support::known_pairs();
    for (std::size_t i = 0; i < pairs.size() - pairs.size() % 8; ++i) {
        numbers += "av" + std::to_string(pairs[i].av) + "\n";
        ids += pairs[i].bv + "\n";
        ids_out += pairs[i].bv + std::string(io::line_end);
        numbers_out += "AV" + std::to_string(pairs[i].av) + std::string(io::line_end);
    }
    ASSERT_GE(numbers.size(), 8u);
    EXPECT_EQ(convert_in_lanes(numbers_to_ids, numbers).out, ids_out);
    EXPECT_EQ(convert_in_lanes(ids_to_numbers, ids).out, numbers_out);
}

// Lines the per-line fast path leaves to the general parser, or that it
// takes otherwise: eight lines holding one are never converted in
// lanes. First those that look like numbers, then those like ids.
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
    "av170001\r\r",       // CR CR LF
    "\r",                 //
    "170\r001",           //
    "\xEF\xBC\x91",       // a full-width digit
    "a",                  //
    "v1",                 //
    "\x80\xFF",           //
    "av\xB0\xB1",         // digits with the top bit set
    "BV17x411w7K",        // eleven symbols' worth
    "BV17x411w7KCC",      // thirteen
    "BV27x411w7KC",       // not version 1
    "BW17x411w7KC",       // another prefix
    "AV17x411w7KC",       //
    "BV17x411w7K0",       // 0, I, O and l are no symbols
    "BV17x411w7KI",       //
    "BVl7x411w7KC",       //
    "BV1Ox411w7KC",       //
    "BV17x411w7K\xC3",    // a byte with the top bit set
    "BV17x411w7K\x7F",    //
    "BV1 7x411w7K",       //
    "BV1zzzzzzzzz",       // no real id: its number is 2^52 or more
    "BV1FFFFFFFFF",       // no real id: its number is below 2^51
    "BV17x411w7KC\r\r",   //
};

TEST_P(LineLanes, StopsBeforeTheEightLinesThatHoldAnotherLine) {
    std::mt19937_64 random(7);
    for (const Direction* direction : {&numbers_to_ids, &ids_to_numbers}) {
        for (const char* other : other_lines) {
            for (std::size_t before = 0; before < 20; ++before) {
                std::string text, expected;
                std::vector<std::size_t> starts;
                for (std::size_t i = 0; i < 30; ++i) {
                    starts.push_back(text.size());
                    if (i == before) {
                        text += std::string(other) + "\n";
                    } else {
                        const std::uint64_t av = random_av(random);
                        text += direction->line(av, random);
                        if (i < before - before % 8) expected += direction->converted(av);
                    }
                }
                const Converted got = convert_in_lanes(*direction, text);
                const std::size_t converted = before - before % 8;
                const std::string where =
                    std::string(direction->name) + ", \"" + other + "\" after " + std::to_string(before) + " lines";
                EXPECT_EQ(got.lines, converted) << where;
                EXPECT_EQ(got.consumed, starts[converted]) << where;
                EXPECT_EQ(got.out, expected) << where;
            }
        }
    }
}

TEST_P(LineLanes, StopsBeforeEightLinesNotCompleteBeforeTheEnd) {
    for (const Direction* direction : {&numbers_to_ids, &ids_to_numbers}) {
        std::mt19937_64 random(8);
        std::string text;
        for (int i = 0; i < 21; ++i) text += direction->line(random_av(random), random);
        // 21 lines: two groups; the last line's LF is the last byte, before the sentinel.
        EXPECT_EQ(convert_in_lanes(*direction, text).lines, 16u) << direction->name;
        // Without the last line's LF, the sentinel ends it: not complete.
        std::string cut;
        for (int i = 0; i < 17; ++i) cut += direction->line(170001, random);
        cut.pop_back();
        EXPECT_EQ(convert_in_lanes(*direction, cut).lines, 16u) << direction->name;
        EXPECT_EQ(convert_in_lanes(*direction, cut.substr(0, cut.find("\n") + 1)).lines, 0u) << direction->name;
        EXPECT_EQ(convert_in_lanes(*direction, "").lines, 0u) << direction->name;
    }
}

TEST_P(LineLanes, StopsOnceTheOutputIsPastFull) {
    for (const Direction* direction : {&numbers_to_ids, &ids_to_numbers}) {
        std::mt19937_64 random(10);
        std::string text;
        for (int i = 0; i < 64; ++i) text += direction->line(170001, random);
        EXPECT_EQ(convert_in_lanes(*direction, text, 1).lines, 8u) << direction->name;
        EXPECT_EQ(convert_in_lanes(*direction, text, 8 * direction->converted(170001).size()).lines, 16u)
            << direction->name;
    }
}

// The whole line stream of a file through one implementation.
std::string stream_through(const std::string& implementation, const std::string& input_path,
                           const std::string& output_path, bvid::Target target) {
    const each_implementation::Using chosen(implementation);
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
// among them, across many reads: each implementation gives what the
// fallback, line by line, gives.
TEST(LineLanesStream, EachImplementationWritesWhatLineByLineWrites) {
    std::mt19937_64 random(9);
    std::string text;
    for (int run = 0; run < 4000; ++run) {
        const auto length = random() % 40;
        const auto line = random() % 2 == 0 ? number_line : id_text_line;
        for (std::uint64_t i = 0; i < length; ++i) text += line(random_av(random), random);
        switch (random() % 3) {
            case 0:
                text += std::string(other_lines[random() % std::size(other_lines)]) + "\n";
                break;
            default:
                break;
        }
    }
    text += "170001";  // no line end at the end
    const std::string input = testing::TempDir() + "line_lanes_input";
    const std::string output = testing::TempDir() + "line_lanes_output";
    {
        std::FILE* const f = std::fopen(input.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (const bvid::Target target : {bvid::Target::other, bvid::Target::bv, bvid::Target::av}) {
        const std::string line_by_line = stream_through("fallback", input, output, target);
        ASSERT_GT(line_by_line.size(), text.size() / 2);
        for (const std::string& implementation : each_implementation::available())
            EXPECT_TRUE(stream_through(implementation, input, output, target) == line_by_line)
                << implementation << ", target " << static_cast<int>(target);
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
}

}  // namespace
