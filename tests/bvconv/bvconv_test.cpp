// The bvconv program: forms, messages, exit status, awkward input, round
// trips over the whole range, agreement with the console converter.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "bvid/id51.h"
#include "conversion/encoder.h"
#include "harness.h"
#include "support/known_pairs.h"
#include "support/process.h"

namespace bvconv_test {
namespace {

using testing_support::run_process;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every known pair in every form bvconv reads, each line and each argument
// giving its own output line; then --to writes every form canonically.
struct FormCase {
    std::string line;
    std::string converted;  // without --to
    std::string as_bv;      // with --to=bv
    std::string as_av;      // with --to=av
};

std::vector<FormCase> form_cases() {
    std::vector<FormCase> cases;
    for (const testing_support::KnownPair& pair : testing_support::known_pairs()) {
        const std::string number = std::to_string(pair.av);
        const std::string av = "AV" + number;
        const std::string symbols = pair.bv.substr(2);
        for (const std::string& line :
             {number, "av" + number, "AV" + number, "Av000" + number, "  av" + number + "\t",
              "https://m.bilibili.com/video/av" + number, "www.bilibili.com/video/AV" + number + "/?p=2"})
            cases.push_back({line, pair.bv, pair.bv, av});
        for (const std::string& line :
             {pair.bv, "bv" + symbols, "bV" + symbols, "\t" + pair.bv + "  ",
              "https://www.bilibili.com/video/" + pair.bv + "/?p=2", "https://bilibili.com./video/bv" + symbols})
            cases.push_back({line, av, pair.bv, av});
    }
    cases.push_back({"", "", "", ""});
    return cases;
}

TEST(Bvconv, EachLineFormGivesItsLine) {
    const std::vector<FormCase> cases = form_cases();
    const std::pair<std::vector<std::string>, std::string FormCase::*> modes[] = {
        {{}, &FormCase::converted},
        {{"--to=bv"}, &FormCase::as_bv},
        {{"--to=av"}, &FormCase::as_av},
    };
    for (const auto& [options, expected_of] : modes) {
        SCOPED_TRACE(options.empty() ? "no --to" : options[0]);
        std::string input, expected, expected_from_args;
        std::vector<std::string> args = options;
        for (const FormCase& c : cases) {
            input += c.line + "\n";
            expected += c.*expected_of + "\n";
            if (c.line.empty()) continue;  // a blank line is kept, an empty argument is an error
            args.push_back(c.line);
            expected_from_args += c.*expected_of + "\n";
        }
        std::vector<std::string> command = {program()};
        command.insert(command.end(), options.begin(), options.end());
        const Result result = run_process(command, input);
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_status, 0);

        const Result from_args = run_with(args, "");
        EXPECT_EQ(from_args.out, expected_from_args);
        EXPECT_EQ(from_args.exit_status, 0) << from_args.err;
    }
}

TEST(Bvconv, BadLinesKeepTheirPlaceAndAreReported) {
    const Result result = run_with({}, "av1\nhello\nBV17x411w7K0\n2251799813685248\nBV1FFFFFFFFF\nBV17x411w7KC\n");
    EXPECT_EQ(result.out, "BV1xx411c7mQ\n\n\n\n\nAV170001\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "bvconv: line 2: \"hello\": not an AV number or BV id\n"
              "bvconv: line 3: \"BV17x411w7K0\": a character that is not a symbol of BV ids (\"0\" at byte 12)\n"
              "bvconv: line 4: \"2251799813685248\": a number above 2251799813685247\n"
              "bvconv: line 5: \"BV1FFFFFFFFF\": not a real BV id\n");
}

TEST(Bvconv, AwkwardInput) {
    struct Case {
        const char* name;
        std::string input;
        std::string out;
        int status;
    };
    const std::string long_line(200000, '7');
    const Case cases[] = {
        {"empty input", "", "", 0},
        {"blank lines", "\n\n  \n", "\n\n\n", 0},
        {"CRLF line ends", "av1\r\nBV17x411w7KC\r\n\r\n", "BV1xx411c7mQ\nAV170001\n\n", 0},
        {"no final line end", "av1\nav2", "BV1xx411c7mQ\nBV1xx411c7mD\n", 0},
        {"no final line end, bad", "av1\nxx", "BV1xx411c7mQ\n\n", 1},
        {"very long line between good ones", "av1\n" + long_line + "\nav2\n", "BV1xx411c7mQ\n\nBV1xx411c7mD\n", 1},
        {"very long last line", "av1\n" + long_line, "BV1xx411c7mQ\n\n", 1},
        {"bytes above 127", "\xe7\x95\xaa\xff\nav1\n", "\nBV1xx411c7mQ\n", 1},
        {"NUL byte", std::string("av1\0\nav2\n", 9), "\nBV1xx411c7mD\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run_with({}, c.input);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.exit_status, c.status) << result.err;
        EXPECT_EQ(result.err.empty(), c.status == 0) << result.err;
        EXPECT_LT(result.err.size(), 400u) << "messages shorten long text";
    }
}

// A script that writes one line and waits for its answer, through pipes.
void expect_each_line_answered_at_once(const char* option, const std::vector<std::string>& lines,
                                       const std::string& expected) {
    testing_support::Launch launch;
    launch.argv = {program(), option};
    testing_support::RunningProcess process(launch);
    for (const std::string& line : lines) {
        ASSERT_TRUE(process.write_input(line));
        const std::size_t before = process.output().size();
        // The time limit guards against a hang only.
        ASSERT_TRUE(process.read_output_until(
            [&](const std::string& out) { return out.find('\n', before) != std::string::npos; }, 20))
            << "no answer to " << line;
    }
    const Result result = process.finish();
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exit_status, 0);
}

TEST(Bvconv, AnswersEachLineBeforeTheNextArrives) {
    expect_each_line_answered_at_once("--", {"av170001\n", "BV17x411w7KC\n"}, "BV17x411w7KC\nAV170001\n");
    expect_each_line_answered_at_once("--text", {"see av170001\n", "and BV17x411w7KC\n", "av11\r\n"},
                                      "see BV17x411w7KC\nand av170001\nBV1xx411c7mr\r\n");
}

TEST(Bvconv, MessagesShowTheLineWithoutItsLineEnd) {
    const Result result = run_with({}, "av1\r\nwhat\r\n");
    EXPECT_EQ(result.out, "BV1xx411c7mQ\n\n");
    EXPECT_EQ(result.err, "bvconv: line 2: \"what\": not an AV number or BV id\n");
}

TEST(Bvconv, OwnOutputRoundTripsAcrossTheWholeRange) {
    std::mt19937_64 random(51);
    std::uniform_int_distribution<std::uint64_t> any_av(0, (std::uint64_t{1} << 51) - 1);
    std::string numbers = "0\n268435455\n268435456\n2251799813685247\n";
    for (int i = 0; i < 20000; ++i) numbers += std::to_string(any_av(random)) + "\n";
    const Result ids = run_with({}, numbers);
    ASSERT_EQ(ids.exit_status, 0) << ids.err;
    const Result back = run_with({}, ids.out);
    ASSERT_EQ(back.exit_status, 0) << back.err;
    const auto in = lines_of(numbers), out = lines_of(back.out);
    ASSERT_EQ(in.size(), out.size());
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], "AV" + in[i]);
}

TEST(Bvconv, AgreesWithTheConsoleConverterBelow2To28) {
    std::mt19937 random(28);
    std::uniform_int_distribution<std::uint32_t> any_av(0, (1u << 28) - 1);
    std::vector<std::uint32_t> numbers = {0, 1, 2, 170001, (1u << 28) - 1};
    for (int i = 0; i < 20000; ++i) numbers.push_back(any_av(random));
    std::string input;
    for (const auto n : numbers) input += "av" + std::to_string(n) + "\n";
    const Result result = run_with({}, input);
    ASSERT_EQ(result.exit_status, 0);
    const auto ids = lines_of(result.out);
    ASSERT_EQ(ids.size(), numbers.size());
    abtrans::EncoderData d;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(abtrans::encode_token("av" + std::to_string(numbers[i]), d), abtrans::Scheme::bits28);
        ASSERT_EQ(ids[i], "BV" + std::string(d.abt8.data(), 10)) << numbers[i];
    }
    // And the console program itself, for a few of them.
    for (std::size_t i = 0; i < 5; ++i) {
        const Result console = run_process({ABTRANS_PROGRAM}, "av" + std::to_string(numbers[i]) + " n x\n");
        EXPECT_NE(console.out.find("\n" + ids[i] + "\n"), std::string::npos) << ids[i];
    }
}

// Bare lines take a fast path; the same lines with a blank in front go
// through the general parser. Both must give what the library gives.
TEST(Bvconv, FastPathAndParserAgreeWithTheLibrary) {
    std::mt19937_64 random(11);
    std::uniform_int_distribution<std::uint64_t> any_av(0, bvid::max_av);
    std::vector<std::uint64_t> numbers = {
        0, 1, 9, 10, 99999999, 100000000, 268435455, 268435456, 999999999999999, 1000000000000000, bvid::max_av};
    for (int i = 0; i < 6000; ++i) numbers.push_back(any_av(random) >> (i % 48));
    const char* const number_forms[] = {"", "av", "AV", "aV", "av000", "0"};
    std::string bare, blank_first, expected_bv, expected_av;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        bvid::Id id{};
        ASSERT_TRUE(bvid::encode(numbers[i], id));
        const std::string id_text(id.data(), id.size());
        const std::string number_line = number_forms[i % 6] + std::to_string(numbers[i]);
        const std::string id_line = (i % 2 == 0 ? "BV" : "bv") + id_text.substr(2);
        for (const std::string& line : {number_line, id_line}) {
            bare += line + (i % 3 == 0 ? "\r\n" : "\n");
            blank_first += " " + line + "\n";
            expected_bv += id_text + "\n";
            expected_av += "AV" + std::to_string(numbers[i]) + "\n";
        }
    }
    for (const char* target : {"--to=bv", "--to=av", "--"}) {
        SCOPED_TRACE(target);
        const Result fast = run_process({program(), target}, bare);
        const Result general = run_process({program(), target}, blank_first);
        EXPECT_EQ(fast.exit_status, 0) << fast.err.substr(0, 200);
        EXPECT_EQ(fast.out, general.out);
        if (std::string(target) == "--to=bv") {
            EXPECT_EQ(fast.out, expected_bv);
        } else if (std::string(target) == "--to=av") {
            EXPECT_EQ(fast.out, expected_av);
        }
    }
    // Each to the other form: numbers to ids, ids to numbers.
    const Result other = run_process({program()}, bare);
    const auto out = lines_of(other.out), bv = lines_of(expected_bv), av = lines_of(expected_av);
    ASSERT_EQ(out.size(), bv.size());
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 2 == 0 ? bv[i] : av[i]) << i;
}

}  // namespace
}  // namespace bvconv_test
