// Lines of identifiers converted a block at a time (bvid/lines.h), on every
// implementation this machine has, against what parse and write_as make of
// each line: random identifiers over the whole 51-bit range and the known
// pairs, in each target and with each line end; stopping exactly at a line
// of another shape, at an unfinished last line and once the output is
// full; never reading past the input nor writing past the room.
#include "bvid/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "bvid/id51.h"
#include "bvid/parse.h"
#include "support/each_implementation.h"
#include "support/known_pairs.h"

namespace {

using bvid::LineConverter;
using bvid::LineEnd;
using bvid::Target;
using Stop = LineConverter::Stop;

std::string text_of(LineEnd line_end) { return line_end == LineEnd::crlf ? "\r\n" : "\n"; }

// What a line (without its line end) converts to: write_as of what parse
// reads, then the line end.
std::string converted(std::string_view line, Target target, LineEnd line_end) {
    char out[bvid::max_converted_length];
    const std::size_t size = bvid::write_as(bvid::parse(line), target, out);
    return std::string(out, size) + text_of(line_end);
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

// A line holding av's id, its prefix in any case, LF or CRLF.
std::string id_line(std::uint64_t av, std::mt19937_64& random) {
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

// The conversion of each complete line of text, line by line.
std::string expected_of(std::string_view text, Target target, LineEnd line_end) {
    std::string expected;
    for (std::size_t start = 0, lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
        std::string_view line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        expected += converted(line, target, line_end);
    }
    return expected;
}

// Input exactly as long as the text, and output with bytes after the room
// that must stay untouched.
struct Converted {
    std::string out;
    LineConverter::Result result;
    bool wrote_past_room = false;
};
Converted convert(LineConverter& converter, std::string_view text, std::size_t room) {
    const std::vector<char> input(text.begin(), text.end());
    std::vector<char> out(room + 256, '?');
    Converted got;
    got.result = converter.convert(std::string_view(input.data(), input.size()), out.data(), room);
    got.out.assign(out.data(), got.result.written);
    got.wrote_past_room = std::count(out.begin() + static_cast<std::ptrdiff_t>(room), out.end(), '?') != 256;
    return got;
}

// Where two outputs first differ, for a failure's message.
std::size_t first_difference(const std::string& a, const std::string& b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

class Lines : public each_implementation::OnEach {};
BVID_ON_EACH_IMPLEMENTATION(Lines);

const Target targets[] = {Target::other, Target::bv, Target::av};
const LineEnd line_ends[] = {LineEnd::lf, LineEnd::crlf};

TEST_P(Lines, RandomIdentifiersOverThe51BitRangeAsParseAndWriteAs) {
    for (const auto line : {number_line, id_line}) {
        std::mt19937_64 random(20261216);
        std::string text;
        for (int i = 0; i < 100000; ++i) text += line(random_av(random), random);
        for (const Target target : targets) {
            for (const LineEnd line_end : line_ends) {
                LineConverter converter(target, line_end);
                const std::string expected = expected_of(text, target, line_end);
                const Converted got = convert(converter, text, expected.size() + 64);
                EXPECT_EQ(got.result.lines, 100000u);
                EXPECT_EQ(got.result.read, text.size());
                EXPECT_EQ(got.result.stop, Stop::unfinished_line);
                EXPECT_TRUE(got.out == expected) << "target " << static_cast<int>(target) << ": first difference at "
                                                 << first_difference(got.out, expected);
            }
        }
    }
}

TEST_P(Lines, KnownPairs) {
    std::string numbers, ids, ids_out, numbers_out;
    for (const auto& pair : testing_support::known_pairs()) {
        numbers += "av" + std::to_string(pair.av) + "\n";
        ids += pair.bv + "\n";
        ids_out += pair.bv + "\n";
        numbers_out += "AV" + std::to_string(pair.av) + "\n";
    }
    LineConverter converter;
    EXPECT_EQ(convert(converter, numbers, 2 * ids_out.size()).out, ids_out);
    EXPECT_EQ(convert(converter, ids, 2 * numbers_out.size()).out, numbers_out);
}

// Lines that parse reads otherwise, or not at all: the converter stops
// exactly before them. First those that look like numbers, then those like
// ids.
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
    "https://www.bilibili.com/video/BV17x411w7KC",
};

// Thirty lines of one kind with another line at each of the first twenty
// places: converted up to it, then, called again after it, the rest.
TEST_P(Lines, StopsExactlyAtALineOfAnotherShape) {
    std::mt19937_64 random(7);
    for (const auto line : {number_line, id_line}) {
        for (const char* other : other_lines) {
            for (std::size_t before = 0; before < 20; ++before) {
                std::string text;
                for (std::size_t i = 0; i < 30; ++i) {
                    if (i != before) {
                        text += line(random_av(random), random);
                    } else {
                        text += other;
                        text += '\n';
                    }
                }
                const std::string expected = expected_of(text, Target::other, LineEnd::lf);
                const std::size_t other_start = [&] {
                    std::size_t at = 0;
                    for (std::size_t i = 0; i < before; ++i) at = text.find('\n', at) + 1;
                    return at;
                }();
                std::string where = other;
                where += " after " + std::to_string(before) + " lines";
                LineConverter converter;
                const Converted first = convert(converter, text, 4096);
                EXPECT_EQ(first.result.lines, before) << where;
                EXPECT_EQ(first.result.read, other_start) << where;
                EXPECT_EQ(first.result.stop, Stop::other_line) << where;
                const std::size_t after = text.find('\n', other_start) + 1;
                const Converted rest = convert(converter, std::string_view(text).substr(after), 4096);
                EXPECT_EQ(rest.result.lines, 30 - before - 1) << where;
                EXPECT_EQ(rest.result.read, text.size() - after) << where;
                EXPECT_EQ(first.out + converted(other, Target::other, LineEnd::lf) + rest.out, expected) << where;
            }
        }
    }
}

// A last line without its LF is left, however long; so is a lone CR.
TEST_P(Lines, StopsAtAnUnfinishedLastLine) {
    std::mt19937_64 random(8);
    for (const auto line : {number_line, id_line}) {
        std::string text;
        for (int i = 0; i < 21; ++i) text += line(random_av(random), random);
        for (const std::string& last :
             {std::string("170001"), std::string("BV17x411w7KC"), std::string("BV17x411w7KC\r"), std::string("av"),
              std::string("\r"), std::string(200, '7')}) {
            LineConverter converter;
            const Converted got = convert(converter, text + last, 4096);
            EXPECT_EQ(got.result.lines, 21u) << last;
            EXPECT_EQ(got.result.read, text.size()) << last;
            EXPECT_EQ(got.result.stop, Stop::unfinished_line) << last;
        }
    }
    LineConverter converter;
    for (const std::string_view empty : {std::string_view(), std::string_view("x", 0)}) {
        char out[64];
        const LineConverter::Result result = converter.convert(empty, out, sizeof out);
        EXPECT_EQ(result.read + result.written + result.lines, 0u);
        EXPECT_EQ(result.stop, Stop::unfinished_line);
    }
}

// With every room from none to a few lanes' worth, and then a call for each
// piece of output, never a byte past the room, and the whole output the
// same.
TEST_P(Lines, StopsBeforeTheOutputIsFullAndGoesOnWhereItStopped) {
    std::mt19937_64 random(10);
    for (const auto line : {number_line, id_line}) {
        std::string text;
        for (int i = 0; i < 100; ++i) text += line(random_av(random), random);
        for (const LineEnd line_end : line_ends) {
            const std::string expected = expected_of(text, Target::other, line_end);
            for (std::size_t room = 0; room < 400; ++room) {
                LineConverter converter(Target::other, line_end);
                std::string out;
                std::size_t read = 0;
                for (int calls = 0; read < text.size() && calls < 1000; ++calls) {
                    const Converted got = convert(converter, std::string_view(text).substr(read), room);
                    ASSERT_FALSE(got.wrote_past_room) << "room " << room;
                    ASSERT_LE(got.result.written, room);
                    if (room < LineConverter::max_output_line) {
                        ASSERT_EQ(got.result.stop, Stop::output_full) << "room " << room;
                        ASSERT_EQ(got.result.read, 0u);
                        break;
                    }
                    ASSERT_GT(got.result.lines, 0u) << "room " << room;
                    out += got.out;
                    read += got.result.read;
                }
                if (room >= LineConverter::max_output_line) {
                    EXPECT_EQ(read, text.size()) << "room " << room;
                    EXPECT_TRUE(out == expected) << "room " << room;
                }
            }
        }
    }
}

// Numbers and ids in runs of every length, other lines among them as the
// caller reads them: the same as line by line, with the converter giving
// up on eight at a time for a while and trying again.
TEST_P(Lines, MixedLinesAsParseAndWriteAs) {
    std::mt19937_64 random(9);
    std::string text;
    for (int run = 0; run < 3000; ++run) {
        const auto length = random() % 40;
        const auto line = random() % 2 == 0 ? number_line : id_line;
        for (std::uint64_t i = 0; i < length; ++i) text += line(random_av(random), random);
        if (random() % 3 == 0) text += std::string(other_lines[random() % std::size(other_lines)]) + "\n";
    }
    for (const Target target : targets) {
        LineConverter converter(target);
        std::string out;
        std::string_view rest = text;
        std::vector<char> room(1 << 16);
        for (;;) {
            const LineConverter::Result result = converter.convert(rest, room.data(), room.size());
            out.append(room.data(), result.written);
            rest.remove_prefix(result.read);
            if (result.stop == Stop::unfinished_line) break;
            if (result.stop == Stop::other_line) {
                std::string_view line = rest.substr(0, rest.find('\n'));
                rest.remove_prefix(line.size() + 1);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                out += converted(line, target, LineEnd::lf);
            }
        }
        EXPECT_TRUE(rest.empty());
        const std::string expected = expected_of(text, target, LineEnd::lf);
        EXPECT_TRUE(out == expected) << "target " << static_cast<int>(target) << ": first difference at "
                                     << first_difference(out, expected);
    }
}

#if defined(__linux__)
// Input that ends where the readable memory ends (the page after it is
// mapped without access): any read past it would crash the test.
TEST_P(Lines, ReadsNothingPastTheInput) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = 16 * page;
    void* const mapped = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const memory = static_cast<char*>(mapped);
    ASSERT_EQ(mprotect(memory + size, page, PROT_NONE), 0);
    std::mt19937_64 random(11);
    std::vector<char> out(1 << 20);
    for (const auto line : {number_line, id_line}) {
        std::string text;
        while (text.size() < size - 100) text += line(random_av(random), random);
        // Every length of the last line and of what follows it, at the very end.
        for (std::size_t cut = 0; cut < 40; ++cut) {
            const std::string_view piece = std::string_view(text).substr(cut);
            char* const start = memory + size - piece.size();
            std::memcpy(start, piece.data(), piece.size());
            for (const Target target : targets) {
                LineConverter converter(target);
                const LineConverter::Result result =
                    converter.convert(std::string_view(start, piece.size()), out.data(), out.size());
                EXPECT_LE(result.read, piece.size());
            }
            // And without the last line's LF.
            LineConverter converter;
            (void)converter.convert(std::string_view(start, piece.size() - 1), out.data(), out.size());
        }
    }
    munmap(mapped, size + page);
}
#endif

}  // namespace
