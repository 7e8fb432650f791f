// bvconv --text as a program: the rewriting through the program, the
// encoding, streaming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace bvconv_test {
namespace {

TEST(TextMode, RewritesIdentifiersWhereTheyStand) {
    const CleanRun cases[] = {
        {{"--text"}, "视频BV17x411w7KC很好\n", "视频av170001很好\n"},
        {{"--text"},
         "【BV17x411w7KC】(av170001) /video/av170001?p=2",
         "【av170001】(BV17x411w7KC) /video/BV17x411w7KC?p=2"},
        {{"--text"},
         "cave170001 av170001p xBV17x411w7KC BV17x411w7KCa 170001 BV1FFFFFFFFF av2251799813685248\n",
         "cave170001 av170001p xBV17x411w7KC BV17x411w7KCa 170001 BV1FFFFFFFFF av2251799813685248\n"},
        {{"--text"}, std::string("av11\r\n\0bv17x411w7KC\xff", 20), std::string("BV1xx411c7mr\r\n\0av170001\xff", 24)},
        {{"--text", "--to=bv"}, "BV17x411w7KC av170001 AV11\n", "BV17x411w7KC BV17x411w7KC BV1xx411c7mr\n"},
        {{"--text", "--to=av"}, "BV17x411w7KC av170001 AV11\n", "av170001 av170001 AV11\n"},
        {{"--text", "--to", "av"}, "BV17x411w7KC\n", "av170001\n"},
        // A GBK character whose second byte is "a": no "av" there.
        {{"--text", "--encoding=gbk"},
         "\xb0"
         "av170001 \xb0"
         "a"
         "v170001\n",
         "\xb0"
         "av170001 \xb0"
         "a"
         "v170001\n"},
        {{"--text", "--encoding=utf-8"},
         "\xb0"
         "av170001\n",
         "\xb0"
         "BV17x411w7KC\n"},
        {{"--text", "--encoding=GBK"},
         "\xd6\xd0"
         "av170001\xa1\xa3\n",
         "\xd6\xd0"
         "BV17x411w7KC\xa1\xa3\n"},
    };
    expect_clean_runs(cases);
}

TEST(TextMode, EncodingComesFromTheLocale) {
    // "\xb0" "av11" is a GBK character and "v11", or a stray byte and "av11" in UTF-8.
    struct Case {
        const char* variable;
        const char* value;
        bool gbk;
    };
    const Case cases[] = {
        {"LC_ALL", "C", false},
        {"LC_ALL", "C.UTF-8", false},
        {"LC_ALL", "zh_CN.GBK", true},  // installed or not, its name says GBK
        {"LC_ALL", "zh_CN.gb18030", true},
        {"LC_CTYPE", "zh_CN.GB2312", true},
        {"LANG", "zh_CN.UTF-8", false},
        {"LANG", "zh_CN.gbk@stroke", true},
        {"LANG", "en_US.UTF8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        std::vector<std::pair<std::string, std::string>> env = {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}};
        for (auto& [name, value] : env)
            if (name == c.variable) value = c.value;
        const Result result = run_with({"--text"},
                                       "\xb0"
                                       "av11\n",
                                       env);
        EXPECT_EQ(result.out, c.gbk ? "\xb0"
                                      "av11\n"
                                    : "\xb0"
                                      "BV1xx411c7mr\n");
        const Result chosen = run_with({"--text", "--encoding=utf-8"},
                                       "\xb0"
                                       "av11\n",
                                       env);
        EXPECT_EQ(chosen.out,
                  "\xb0"
                  "BV1xx411c7mr\n")
            << "--encoding wins over the locale";
    }
}

// Big5 ends about 4,370 characters in a byte that is an ASCII letter: 丁 is
// A4 42, "B". Read as Big5 (by name or from the locale), the id after it
// converts; read as UTF-8, "B" stands before it as a letter.
TEST(TextMode, Big5CharactersEndingInALetterAreNoLetters) {
    // 影片BV17x411w7KC很好，丁av170001 in Big5.
    const std::string text =
        "\xbc\x76\xa4\xf9"
        "BV17x411w7KC"
        "\xab\xdc\xa6\x6e\xa1\x41\xa4\x42"
        "av170001\n";
    const std::string both =
        "\xbc\x76\xa4\xf9"
        "av170001"
        "\xab\xdc\xa6\x6e\xa1\x41\xa4\x42"
        "BV17x411w7KC\n";
    const std::string first_only =
        "\xbc\x76\xa4\xf9"
        "av170001"
        "\xab\xdc\xa6\x6e\xa1\x41\xa4\x42"
        "av170001\n";
    const std::vector<std::pair<std::string, std::string>> no_locale = {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}};
    EXPECT_EQ(run_with({"--text", "--encoding=big5"}, text).out, both);
    EXPECT_EQ(run_with({"--text", "--encoding=utf-8"}, text).out, first_only);
    EXPECT_EQ(run_with({"--text"}, text, {{"LC_ALL", "zh_TW.BIG5"}}).out, both);
    EXPECT_EQ(run_with({"--text"}, text, {{"LANG", "zh_HK.big5-hkscs"}}).out, both);
    EXPECT_EQ(run_with({"--text"}, text, no_locale).out, first_only);
}

// The other character sets chosen from the locale, as GBK is.
TEST(TextMode, EachCharacterSetComesFromTheLocale) {
    struct Case {
        const char* locale;
        std::string probe;  // a lead byte before "av11"
    };
    const Case cases[] = {{"ja_JP.SJIS", "\x88"},
                          {"ja_JP.Shift_JIS", "\x88"},
                          {"ko_KR.EUC-KR", "\xb0"},
                          {"ko_KR.CP949", "\xb0"},
                          {"zh_TW.Big5", "\xa4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(run_with({"--text"}, c.probe + "av11\n", {{"LC_ALL", c.locale}}).out, c.probe + "av11\n");
        EXPECT_EQ(run_with({"--text"}, c.probe + "av11\n", {{"LC_ALL", "C.UTF-8"}}).out, c.probe + "BV1xx411c7mr\n");
    }
}

// A text with identifiers of every kind, links, prose and GBK-looking bytes.
std::string mixed_text() {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "第" + std::to_string(i) + "个视频BV17x411w7KC很好，https://www.bilibili.com/video/av" +
                std::to_string(170001 + i * 7919) + "/?p=2 (AV2251799813685247) bv1aPPTfmvQq.\r\n";
        text +=
            "\xb0"
            "av1 \xb0"
            "A"
            "V1 av" +
            std::string(static_cast<std::size_t>(i % 20), '0') + "12 xav1 av1x\n";
    }
    return text + "av170001";  // no final line end
}

TEST(TextMode, TheSameBytesWhateverPiecesTheInputArrivesIn) {
    const std::string text = mixed_text();
    for (const char* encoding : {"--encoding=utf-8", "--encoding=gbk"}) {
        for (const char* to : {"--to=bv", "--to=av", "--"}) {
            SCOPED_TRACE(std::string(encoding) + " " + to);
            const Result whole = run_with({"--text", encoding, to}, text);
            ASSERT_EQ(whole.exit_status, 0);
            EXPECT_NE(whole.out, text);
            Launch pieces;
            pieces.argv = {"--text", encoding, to};
            pieces.input = text;
            pieces.piece_sizes = {1, 2, 3, 4, 5, 6, 7};
            const Result fed = run_bvconv(pieces);
            EXPECT_EQ(fed.out, whole.out);
            EXPECT_EQ(fed.exit_status, 0);
        }
    }
}

TEST(TextMode, StreamsALargeInputInBoundedMemory) {
    const std::string unit = mixed_text();
    for (const MeasuredRun& run : expect_bounded_memory({"--text"}, unit))
        EXPECT_GT(run.result.out.size(), run.input_size);
}

}  // namespace
}  // namespace bvconv_test
