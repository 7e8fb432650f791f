// bvconv --extract: only the identifiers of a text, one a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/known_pairs.h"

namespace bvconv_test {
namespace {

TEST(Extract, WritesEachIdAsLineModeWritesIt) {
    const std::string text = "视频bv17x411w7KC, av00 AV1 av10 ?bvid=BV1xx411c7mD&x=av2251799813685247\n";
    const CleanRun cases[] = {
        {{"-o"}, text, "BV17x411w7KC\nAV10\nBV1xx411c7mD\nAV2251799813685247\n"},
        {{"--extract", "--to=bv"}, text, "BV17x411w7KC\nBV1xx411c7mk\nBV1xx411c7mD\nBV1aPPTfmvQq\n"},
        {{"-o", "--to=av"}, text, "AV170001\nAV10\nAV2\nAV2251799813685247\n"},
        {{"-o", "--to=both"},
         text,
         "AV170001\tBV17x411w7KC\nAV10\tBV1xx411c7mk\nAV2\tBV1xx411c7mD\nAV2251799813685247\tBV1aPPTfmvQq\n"},
        {{"-o", "--with-position"}, text, "-:6:BV17x411w7KC\n-:29:AV10\n-:40:BV1xx411c7mD\n-:55:AV2251799813685247\n"},
        {{"--text", "-o"}, "av10", "AV10\n"},  // -o implies --text, which may be given too
        {{"-o", "--text"}, "av10", "AV10\n"},
        {{"-o"}, "no ids here\n", ""},
        {{"-o"}, "", ""},
        // GBK: the trailing byte of \xb0\x61 is no "a".
        {{"-o", "--encoding=gbk"},
         "\xb0"
         "av170001 x"
         "\xb0"
         "av11",
         ""},
        {{"-o", "--encoding=utf-8"},
         "\xb0"
         "av170001",
         "AV170001\n"},
    };
    expect_clean_runs(cases);
}

// Every known pair, both ways, at offsets the test knows, in a text longer
// than a read and fed in odd-sized pieces: ids across every boundary.
TEST(Extract, FindsEveryIdWhereverTheReadsCutTheText) {
    std::string text, expected;
    std::size_t round = 0;
    while (text.size() < 400000) {
        for (const testing_support::KnownPair& pair : testing_support::known_pairs()) {
            text += std::string(round++ % 7, ' ');
            const bool as_av = round % 2 == 0 && pair.av >= 10;
            expected += "-:" + std::to_string(text.size()) + ":AV" + std::to_string(pair.av) + "\t" + pair.bv + "\n";
            text += as_av ? "av" + std::to_string(pair.av) : pair.bv;
            text += round % 3 == 0 ? "\n" : "，";
        }
    }
    std::size_t ids = 0;
    for (const char c : expected) ids += c == '\n';
    // Pairs below 10 as BV ids only: "av1" is no id in text.
    for (const std::vector<std::size_t>& pieces :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{1, 7, 65535, 13, 131071}}) {
        Launch launch;
        launch.argv = {"-o", "--to=both", "--with-position"};
        launch.input = text;
        launch.piece_sizes = pieces;
        const Result result = run_bvconv(launch);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(result.out == expected) << ids << " ids";
    }
}

TEST(Extract, PositionsNameEachFile) {
    Folder folder;
    const std::string a = folder.write("a", "x av170001");
    const std::string b = folder.write("b:c", "BV17x411w7KC");
    const Result result = run_with({"-o", "--with-position", a, "-", b}, "  av10");
    EXPECT_EQ(result.out, a + ":2:AV170001\n-:2:AV10\n" + b + ":0:BV17x411w7KC\n");
}

TEST(Extract, EndlessInputInBoundedMemory) {
    std::string unit;
    for (int i = 0; i < 1000; ++i) unit += "av170001 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx BV1xx411c7mD\n";
    expect_bounded_memory({"-o", "--with-position"}, unit);
}

}  // namespace
}  // namespace bvconv_test
