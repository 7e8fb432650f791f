// Reading identifiers in the forms people paste.
#include "bvid/parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "bvid/id51.h"
#include "support/known_pairs.h"

namespace {

using bvid::Form;
using bvid::Problem;

struct Case {
    std::string text;
    Form form;
    Problem problem;
    std::uint64_t av;
    std::string converted;
};

TEST(Parse, FormsAndTheirConversions) {
    const Case cases[] = {
        {"170001", Form::av, Problem::none, 170001, "BV17x411w7KC"},
        {"av170001", Form::av, Problem::none, 170001, "BV17x411w7KC"},
        {"AV170001", Form::av, Problem::none, 170001, "BV17x411w7KC"},
        {"Av0", Form::av, Problem::none, 0, "BV1xx411c7mX"},
        {"000170001", Form::av, Problem::none, 170001, "BV17x411w7KC"},
        {"2251799813685247", Form::av, Problem::none, 2251799813685247, "BV1aPPTfmvQq"},
        {"00000000000000002251799813685247", Form::av, Problem::none, 2251799813685247, "BV1aPPTfmvQq"},
        {"1234567812345678", Form::av, Problem::none, 1234567812345678, "BV14XjzWztQf"},
        {"12345678", Form::av, Problem::none, 12345678, "BV1fx411v7eo"},
        {"123456789", Form::av, Problem::none, 123456789, "BV1yn411L7tG"},
        {"BV17x411w7KC", Form::bv, Problem::none, 170001, "AV170001"},
        {"bv17x411w7KC", Form::bv, Problem::none, 170001, "AV170001"},
        {"bV1aPPTfmvQq", Form::bv, Problem::none, 2251799813685247, "AV2251799813685247"},
        {"  \tBV17x411w7KC\r\n", Form::bv, Problem::none, 170001, "AV170001"},
        {"https://www.bilibili.com/video/BV17x411w7KC/?p=2", Form::bv, Problem::none, 170001, "AV170001"},
        {"https://m.bilibili.com/video/av170001", Form::av, Problem::none, 170001, "BV17x411w7KC"},
        {"http://bilibili.com/video/BV1mH4y1u7UA#reply", Form::bv, Problem::none, 1054803170, "AV1054803170"},
        {"HTTPS://WWW.BILIBILI.COM/VIDEO/av2?x", Form::av, Problem::none, 2, "BV1xx411c7mD"},
        {"www.bilibili.com/video/BV1L9Uoa9EUx", Form::bv, Problem::none, 111298867365120, "AV111298867365120"},
        {"", Form::blank, Problem::none, 0, ""},
        {" \t\r", Form::blank, Problem::none, 0, ""},
        {"av", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV", Form::blank, Problem::not_an_identifier, 0, ""},
        {"av-5", Form::blank, Problem::not_an_identifier, 0, ""},
        {"17 0001", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7K", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7KCC", Form::blank, Problem::not_an_identifier, 0, ""},
        {"aboutme", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7K0", Form::blank, Problem::not_a_symbol, 0, ""},
        {"BV17x411w7K\xe4", Form::blank, Problem::not_a_symbol, 0, ""},
        // Twelve characters only when a UTF-8 sequence counts as one; a
        // broken or overlong sequence is a byte a character.
        {"BV17x411w7K视视", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7视", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7K\xe8\xa7", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7K\xc0\x80", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7K\xed\xa0\x80", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7K\xf4\x90\x80\x80", Form::blank, Problem::not_an_identifier, 0, ""},
        {"BV17x411w7K\xf4\x8f\xbf\xbf", Form::blank, Problem::not_a_symbol, 0, ""},
        // Twelve characters with a "/": an id on its own, not a link.
        {"BVx\x80\xc8\xb4\xcf\x7fs:/K0", Form::blank, Problem::not_a_symbol, 0, ""},
        {"BV\xe1\xb4\xb4\xb4\xe1\xb4\x88\xb4//", Form::blank, Problem::not_a_symbol, 0, ""},  // twelve bytes
        {"2251799813685248", Form::blank, Problem::number_too_large, 0, ""},
        {"22517998136852470", Form::blank, Problem::number_too_large, 0, ""},
        {"1234x678", Form::blank, Problem::not_an_identifier, 0, ""},
        {"12345678x", Form::blank, Problem::not_an_identifier, 0, ""},
        {"1234567/12345678", Form::blank, Problem::not_an_identifier, 0, ""},
        {"12345678:2345678", Form::blank, Problem::not_an_identifier, 0, ""},
        {"99999999999999999999x", Form::blank, Problem::not_an_identifier, 0, ""},
        {"av" + std::string(500, '9'), Form::blank, Problem::number_too_large, 0, ""},
        {"BV1FFFFFFFFF", Form::blank, Problem::not_a_real_id, 0, ""},
        {"BV27x411w7KC", Form::blank, Problem::not_a_real_id, 0, ""},
        {"https://example.com/video/BV17x411w7KC", Form::blank, Problem::not_an_identifier, 0, ""},
        {"https://evilbilibili.com/video/BV17x411w7KC", Form::blank, Problem::not_an_identifier, 0, ""},
        {"https://www.bilibili.com/watch/BV17x411w7KC", Form::blank, Problem::not_an_identifier, 0, ""},
        {"https://www.bilibili.com/video/", Form::blank, Problem::not_an_identifier, 0, ""},
        {"av170001/", Form::blank, Problem::not_an_identifier, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const bvid::Parsed parsed = bvid::parse(c.text);
        EXPECT_EQ(parsed.problem, c.problem);
        char out[bvid::max_converted_length];
        EXPECT_EQ(std::string(out, bvid::write_converted(parsed, out)), c.converted);
        if (c.problem == Problem::none) {
            EXPECT_EQ(parsed.form, c.form);
            EXPECT_EQ(parsed.av, c.av);
        }
    }
}

// Every known pair in every form a user pastes.
TEST(Parse, KnownPairsInEveryForm) {
    for (const auto& pair : testing_support::known_pairs()) {
        const std::string number = std::to_string(pair.av);
        std::string lower_prefix = pair.bv;
        lower_prefix[0] = 'b';
        lower_prefix[1] = 'v';
        const std::pair<std::string, Form> forms[] = {
            {number, Form::av},
            {"av" + number, Form::av},
            {"AV00" + number, Form::av},
            {pair.bv, Form::bv},
            {lower_prefix, Form::bv},
            {"https://www.bilibili.com/video/" + pair.bv + "/?p=1", Form::bv},
            {"m.bilibili.com/video/av" + number, Form::av},
        };
        for (const auto& [text, form] : forms) {
            const bvid::Parsed parsed = bvid::parse(text);
            ASSERT_EQ(parsed.problem, Problem::none) << text;
            EXPECT_EQ(parsed.form, form) << text;
            EXPECT_EQ(parsed.av, pair.av) << text;
            char out[bvid::max_converted_length];
            EXPECT_EQ(std::string(out, bvid::write_converted(parsed, out)), form == Form::av ? pair.bv : "AV" + number)
                << text;
            EXPECT_EQ(std::string(out, bvid::write_as(parsed, bvid::Target::bv, out)), pair.bv) << text;
            EXPECT_EQ(std::string(out, bvid::write_as(parsed, bvid::Target::av, out)), "AV" + number) << text;
        }
    }
}

TEST(Parse, NamesWhereTheBadCharacterStands) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"BV17x411w7K0", 11},
        {"  BV1Ox411w7KC", 5},
        {"https://www.bilibili.com/video/BV17x4l1w7KC?p=1", 37},
        // Twelve characters, one of them a UTF-8 character of several bytes:
        // the character stands at its first byte.
        {"BV17x411w7K视", 11},
        {"BV17x411w7K\xc3\xa9", 11},  // é
        {"BV\xf0\x9f\x98\x80"
         "7x411w7KC",
         2},  // U+1F600
        {" bv17x411w7é!", 11},
        {"www.bilibili.com/video/BV17x411w7K视", 34},
    };
    for (const auto& [text, offset] : cases) {
        const bvid::Parsed parsed = bvid::parse(text);
        ASSERT_EQ(parsed.problem, Problem::not_a_symbol) << text;
        EXPECT_EQ(parsed.bad_offset, offset) << text;
    }
}

TEST(Parse, EveryProblemHasItsOwnReason) {
    const Problem problems[] = {Problem::not_an_identifier, Problem::not_a_symbol, Problem::number_too_large,
                                Problem::not_a_real_id};
    for (const Problem a : problems)
        for (const Problem b : problems)
            if (a != b) {
                EXPECT_NE(bvid::describe(a), bvid::describe(b));
            }
    EXPECT_NE(bvid::describe(Problem::number_too_large).find("2251799813685247"), std::string_view::npos);
}

// Numbers of every length, read and written back: the fast paths for
// blocks of eight digits against the standard library.
TEST(Parse, NumbersOfEveryLengthReadAndWriteExactly) {
    std::mt19937_64 random(10);
    std::vector<std::uint64_t> numbers = {0, 9, 10, 99999999, 100000000, 100000001, 1000000000000000, bvid::max_av};
    for (std::uint64_t power = 1; power <= bvid::max_av; power *= 10) {
        numbers.push_back(power);
        numbers.push_back(power - 1);
        for (int i = 0; i < 200; ++i)
            numbers.push_back(
                std::uniform_int_distribution<std::uint64_t>(power, std::min(power * 10 - 1, bvid::max_av))(random));
    }
    for (const std::uint64_t n : numbers) {
        char expected[24];
        const std::string digits(expected, std::to_chars(expected, expected + sizeof expected, n).ptr);
        for (const std::string& text : {digits, "av" + digits, "000" + digits}) {
            const bvid::Parsed parsed = bvid::parse(text);
            ASSERT_EQ(parsed.problem, Problem::none) << text;
            ASSERT_EQ(parsed.av, n) << text;
        }
        bvid::Parsed id;
        id.form = Form::bv;
        id.av = n;
        char out[bvid::max_converted_length];
        ASSERT_EQ(std::string(out, bvid::write_converted(id, out)), "AV" + digits);
    }
}

// A wrong byte anywhere in a long number is noticed, whichever block holds it.
TEST(Parse, ABadByteAnywhereInALongNumberIsNoticed) {
    const std::string number = "1234567890123456";
    for (std::size_t length = 8; length <= number.size(); ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (const char bad : {'/', ':', 'a', ' ', '\0', '\xb0'}) {
                if (bad == ' ' && (at == 0 || at == length - 1)) continue;  // white space around is ignored
                std::string text = number.substr(0, length);
                text[at] = bad;
                EXPECT_NE(bvid::parse(text).problem, Problem::none) << length << " " << at << " " << int(bad);
            }
}

// Writing in a chosen form: canonical whatever the form read.
TEST(Parse, WritesInTheChosenForm) {
    const struct {
        const char* text;
        std::string bv, av, other;
    } cases[] = {
        {"170001", "BV17x411w7KC", "AV170001", "BV17x411w7KC"},
        {"AV00170001", "BV17x411w7KC", "AV170001", "BV17x411w7KC"},
        {"av0", "BV1xx411c7mX", "AV0", "BV1xx411c7mX"},
        {"bv17x411w7KC", "BV17x411w7KC", "AV170001", "AV170001"},
        {"BV1aPPTfmvQq", "BV1aPPTfmvQq", "AV2251799813685247", "AV2251799813685247"},
        {"https://www.bilibili.com/video/av2", "BV1xx411c7mD", "AV2", "BV1xx411c7mD"},
        {"", "", "", ""},
        {"av2251799813685248", "", "", ""},
        {"BV1FFFFFFFFF", "", "", ""},
    };
    for (const auto& c : cases) {
        const bvid::Parsed parsed = bvid::parse(c.text);
        char out[bvid::max_converted_length];
        EXPECT_EQ(std::string(out, bvid::write_as(parsed, bvid::Target::bv, out)), c.bv) << c.text;
        EXPECT_EQ(std::string(out, bvid::write_as(parsed, bvid::Target::av, out)), c.av) << c.text;
        EXPECT_EQ(std::string(out, bvid::write_as(parsed, bvid::Target::other, out)), c.other) << c.text;
    }
}

// A Parsed put together by the caller with a number out of range writes
// nothing in any form, as one that parse() refused.
TEST(Parse, ANumberOutOfRangeIsWrittenInNoForm) {
    for (const std::uint64_t av : {bvid::max_av + 1, std::uint64_t{9999999999999999}, ~std::uint64_t{0}}) {
        for (const Form form : {Form::av, Form::bv}) {
            SCOPED_TRACE(std::to_string(av) + (form == Form::av ? " as an AV number" : " as a BV id"));
            bvid::Parsed parsed;
            parsed.form = form;
            parsed.av = av;
            char out[32];
            EXPECT_EQ(bvid::write_converted(parsed, out), 0u);
            for (const bvid::Target target : {bvid::Target::bv, bvid::Target::av, bvid::Target::other})
                EXPECT_EQ(bvid::write_as(parsed, target, out), 0u);
        }
    }
}

// Links: the host is read from the authority as RFC 3986 has it.
TEST(Parse, LinksOnlyToTheSiteItself) {
    const std::pair<std::string, std::uint64_t> accepted[] = {
        {"https://www.bilibili.com:443/video/BV17x411w7KC", 170001},
        {"https://www.bilibili.com./video/BV17x411w7KC", 170001},
        {"https://WWW.Bilibili.COM/video/av170001", 170001},
        {"https://bilibili.com/video/av170001?p=2", 170001},
        {"https://user:pass@www.bilibili.com/video/av170001", 170001},
        {"https://evil.com@www.bilibili.com/video/av170001", 170001},  // userinfo "evil.com"
        {"http://m.bilibili.com:/video/av170001", 170001},             // an empty port
        {"www.bilibili.com/video/BV17x411w7KC", 170001},
        {"www.bilibili.com:8080/video/av170001#reply", 170001},
        {"  https://www.bilibili.com/video/av170001/\r\n", 170001},
        {"https://a-b.c.bilibili.com/video/av170001", 170001},
    };
    for (const auto& [link, av] : accepted) {
        const bvid::Parsed parsed = bvid::parse(link);
        EXPECT_EQ(parsed.problem, Problem::none) << link;
        EXPECT_EQ(parsed.av, av) << link;
    }
    const std::string refused[] = {
        "https://evil.com?.bilibili.com/video/BV17x411w7KC",
        "https://evil.com#.bilibili.com/video/BV17x411w7KC",
        "https://evil.com\\.bilibili.com/video/BV17x411w7KC",
        "https://evil.com:443@.bilibili.com/video/av170001",
        ".bilibili.com/video/av170001",
        "x y.bilibili.com/video/av170001",
        "https://www.bilibili.com /video/av170001",
        "https://www.bilibili.com/video/av170001?a b",
        "https://www.bilibili.com\t/video/av170001",
        "https://www.bilibili.com../video/av170001",
        "https://www..bilibili.com/video/av170001",
        "https://evilbilibili.com/video/av170001",
        "https://bilibili.com.evil.com/video/av170001",
        "https://www.bilibili.com:44a/video/av170001",
        "https://www.bilibili.com:443:443/video/av170001",
        "https://a_b.bilibili.com/video/av170001",
        "https://[::1]/video/av170001",
        "https://a@b@www.bilibili.com/video/av170001",
        "https://%zz@www.bilibili.com/video/av170001",
        "ftp://www.bilibili.com/video/av170001",
        "//www.bilibili.com/video/av170001",
        "https:///video/av170001",
        "https://www.bilibili.com?/video/av170001",
        "https://www.bilibili.com/watch/av170001",
    };
    for (const std::string& link : refused) EXPECT_EQ(bvid::parse(link).problem, Problem::not_an_identifier) << link;
}

// The shared link cases, tests/data/link_cases.tsv (its format is described
// at its top), which the Python and JavaScript tests read too.
TEST(Parse, TheSharedLinkCases) {
    std::ifstream file(LINK_CASES_FILE);
    ASSERT_TRUE(file) << LINK_CASES_FILE;
    const std::pair<std::string_view, Problem> problems[] = {{"not_an_identifier", Problem::not_an_identifier},
                                                             {"not_a_symbol", Problem::not_a_symbol},
                                                             {"number_too_large", Problem::number_too_large},
                                                             {"not_a_real_id", Problem::not_a_real_id}};
    int line_number = 0;
    int cases = 0;
    for (std::string line; std::getline(file, line);) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << "line " << line_number;
        const std::string text = line.substr(0, tab);
        const std::string_view answer = std::string_view(line).substr(tab + 1);
        SCOPED_TRACE("line " + std::to_string(line_number) + ": " + text);
        const bvid::Parsed parsed = bvid::parse(text);
        if (answer.starts_with("av ") || answer.starts_with("bv ")) {
            EXPECT_EQ(parsed.problem, Problem::none);
            EXPECT_EQ(parsed.form, answer[0] == 'a' ? Form::av : Form::bv);
            EXPECT_EQ(std::to_string(parsed.av), answer.substr(3));
        } else {
            const auto named = std::find_if(std::begin(problems), std::end(problems),
                                            [&](const auto& problem) { return problem.first == answer; });
            ASSERT_NE(named, std::end(problems)) << "an answer of no known kind";
            EXPECT_EQ(parsed.problem, named->second);
        }
        ++cases;
    }
    EXPECT_GT(cases, 40);
}

// Where the bad character of an id in a link's query stands.
TEST(Parse, NamesWhereTheBadCharacterOfAQueryIdStands) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"https://player.bilibili.com/player.html?bvid=BV17x4l1w7KC", 51},
        {" player.bilibili.com/player.html?page=1&bvid=BV17x411w7K视", 56},
        {"player.bilibili.com/player.html?aid=1&bvid=BV17x411w7K!", 54},
    };
    for (const auto& [text, offset] : cases) {
        const bvid::Parsed parsed = bvid::parse(text);
        ASSERT_EQ(parsed.problem, Problem::not_a_symbol) << text;
        EXPECT_EQ(parsed.bad_offset, offset) << text;
    }
}

}  // namespace
