// bvconv reading lines: --to, a byte-order mark, what messages show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace bvconv_test {
namespace {

// One input of ten lines is converted to each form in turn, so a line already in the chosen form
// must come out too, in its standard spelling: bv17x411w7KC under --to=bv gives BV17x411w7KC.
TEST(LineMode, ToWritesEveryLineInTheChosenForm) {
    const std::string input =
        "BV17x411w7KC\nbv17x411w7KC\n  bv17x411w7KC\nAV00170001\n170001\nav170001\r\n"
        "https://www.bilibili.com/video/av170001/\n\n2251799813685247\nBV1aPPTfmvQq\n";
    // The sixth line ends in CR LF, yet its output ends in LF alone like the others.
    const Result to_bv = run_with({"--to=bv"}, input);
    EXPECT_EQ(to_bv.out,
              "BV17x411w7KC\nBV17x411w7KC\nBV17x411w7KC\nBV17x411w7KC\nBV17x411w7KC\nBV17x411w7KC\n"
              "BV17x411w7KC\n\nBV1aPPTfmvQq\nBV1aPPTfmvQq\n");
    // The blank line gives a blank output line and does not count as a failure, so the status
    // stays 0.
    EXPECT_EQ(to_bv.exit_status, 0) << to_bv.err;
    // Leading zeros go as well: AV00170001 gives AV170001. The last two lines are the largest
    // number and its id, so both give AV2251799813685247.
    const Result to_av = run_with({"--to=av"}, input);
    EXPECT_EQ(to_av.out,
              "AV170001\nAV170001\nAV170001\nAV170001\nAV170001\nAV170001\nAV170001\n\n"
              "AV2251799813685247\nAV2251799813685247\n");
    EXPECT_EQ(to_av.exit_status, 0) << to_av.err;

    // Arguments are converted in the same way. One that cannot be converted still gets an empty
    // output line, which keeps results matched to arguments by position, and makes the status 1.
    const Result from_args = run_with({"--to=av", "bv17x411w7KC", "AV0170001", "nope"}, "");
    EXPECT_EQ(from_args.out, "AV170001\nAV170001\n\n");
    EXPECT_EQ(from_args.exit_status, 1);
    // The first line has the shape of an id but holds no valid number; the second is 2^51, one
    // above the largest number. Each gives an empty line.
    const Result bad = run_with({"--to=bv"}, "BV1FFFFFFFFF\n2251799813685248\n");
    EXPECT_EQ(bad.out, "\n\n");
    EXPECT_EQ(bad.exit_status, 1);
}

// Notepad and Excel ("CSV UTF-8") start a file with EF BB BF.
TEST(LineMode, AByteOrderMarkAtTheStartIsSkippedLikeWhiteSpace) {
    const std::string mark = "\xef\xbb\xbf";
    struct Case {
        const char* name;
        std::string input;
        std::string out;
        int status;
    };
    // No --to is given here, so numbers become ids and ids become numbers. A mark on a later line,
    // or a second one at the start, stays part of its line, which then fails. The cut mark's
    // literal is split before "av1" because a is a hex digit and would extend the \xbb escape.
    const Case cases[] = {
        {"before an AV number", mark + "av170001\r\n", "BV17x411w7KC\n", 0},
        {"before a BV id, more lines", mark + "BV17x411w7KC\nav1\n", "AV170001\nBV1xx411c7mQ\n", 0},
        {"before white space", mark + "  170001\n", "BV17x411w7KC\n", 0},
        {"a blank first line", mark + "\nav1\n", "\nBV1xx411c7mQ\n", 0},
        {"nothing else", mark, "", 0},
        {"only at the start", "av1\n" + mark + "av2\n", "BV1xx411c7mQ\n\n", 1},
        {"once", mark + mark + "av1\n", "\n", 1},
        {"a mark cut short",
         "\xef\xbb"
         "av1\n",
         "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // How the input is divided must not change the result. A first piece of 1 or 2 bytes ends
        // inside the three-byte mark.
        for (const std::vector<std::size_t>& pieces : {std::vector<std::size_t>{}, {1}, {2, 1}}) {
            Launch launch;
            launch.input = c.input;
            launch.piece_sizes = pieces;
            const Result result = run_bvconv(launch);
            EXPECT_EQ(result.out, c.out) << pieces.size() << " piece sizes";
            EXPECT_EQ(result.exit_status, c.status) << result.err;
        }
    }
    // Text mode copies every byte, the mark too.
    const Result text = run_with({"--text"}, mark + "av170001\n");
    EXPECT_EQ(text.out, mark + "BV17x411w7KC\n");
}

// What a message shows of a line: a character that is valid text in the
// encoding as itself; a control byte or a byte that is not valid text as
// \xHH; a backslash doubled, so that such an escape is never ambiguous.
TEST(LineMode, MessagesShowValidCharactersAsThemselves) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line;
        std::string shown;
    };
    const std::string gbk_video = "\xca\xd3\xc6\xb5";  // 视频 in GBK
    // Fixes the encoding for cases without --encoding, whatever the machine's own locale; in the
    // others the option must win over it.
    const std::vector<std::pair<std::string, std::string>> utf8_locale = {{"LC_ALL", "C.UTF-8"}};
    // Only the bytes that form no character are escaped. In UHC, 81 41 is a character but 81 30 is
    // not, so 81 is escaped and 30 appears as the digit 0. In GBK, 81 30 84 36 is one four-byte
    // character and stays whole.
    const Case cases[] = {
        {"UTF-8 text", {}, "视频", "视频"},
        {"quotes and a backslash", {}, "say \"hi\" \\x41", "say \"hi\" \\\\x41"},
        {"control bytes", {}, "\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {"a C1 control in UTF-8",
         {},
         "a\xc2\x85"
         "b",
         "a\\xc2\\x85"
         "b"},
        {"invalid UTF-8", {}, "\xe8\xa7 \xc0\xaf \xed\xa0\x80 \xff", "\\xe8\\xa7 \\xc0\\xaf \\xed\\xa0\\x80 \\xff"},
        {"a character cut off at the end", {}, "x\xe8\xa7", "x\\xe8\\xa7"},
        {"GBK text in UTF-8", {}, "\xb0\xa1", "\\xb0\\xa1"},  // 啊 in GBK
        {"GBK text in GBK", {"--encoding=gbk"}, gbk_video + "\xff", gbk_video + "\\xff"},
        {"GB18030 four bytes in GBK", {"--encoding=gbk"}, "\x81\x30\x84\x36", "\x81\x30\x84\x36"},  // ¥
        {"a lone GBK lead byte", {"--encoding=gbk"}, "\xb0\n", "\\xb0"},
        {"Big5 text in Big5", {"--encoding=big5"}, "\xbc\x76\xa4\xf9\xff", "\xbc\x76\xa4\xf9\\xff"},
        {"katakana in Shift_JIS", {"--encoding=sjis"}, "\xb1\x82\xa0\x80", "\xb1\x82\xa0\\x80"},
        {"UHC text in UHC",
         {"--encoding=uhc"},
         "\xc7\xd1\x81\x41\x81\x30",
         "\xc7\xd1\x81\x41\\x81"
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run_with(c.args, c.line + "\n", utf8_locale);
        // The whole error output is compared, so there must be exactly one message. The lone lead
        // byte's input has a blank second line: the lead byte must not swallow the LF, and the
        // blank line must add no message.
        EXPECT_EQ(result.err, "bvconv: line 1: \"" + c.shown + "\": not an AV number or BV id\n");
    }
    // The locale's character set when no --encoding is given.
    const Result gbk = run_with({}, gbk_video + "\n", {{"LC_ALL", "zh_CN.GBK"}});
    EXPECT_EQ(gbk.err, "bvconv: line 1: \"" + gbk_video + "\": not an AV number or BV id\n");
}

// At most 60 bytes of a line are shown, and fewer when the 60th falls inside a character. The
// first line keeps 20 characters of 3 bytes, exactly 60. In the second, 59 letters are followed by
// a character filling bytes 60 to 62, so the cut comes after 59.
TEST(LineMode, LongTextInMessagesIsCutBetweenCharacters) {
    std::string chinese;
    for (int i = 0; i < 25; ++i) chinese += "视";  // 75 bytes
    const std::string first_twenty = chinese.substr(0, 60);
    const std::string ascii(59, 'x');
    const std::vector<std::pair<std::string, std::string>> utf8_locale = {{"LC_ALL", "C.UTF-8"}};
    const Result long_line = run_with({}, chinese + "\n" + ascii + "视\n", utf8_locale);
    // The size in brackets is that of the full line, not of the part shown: 25 * 3 = 75 and 59 + 3
    // = 62.
    EXPECT_EQ(long_line.err, "bvconv: line 1: \"" + first_twenty +
                                 "... (75 bytes)\": not an AV number or BV id\n"
                                 "bvconv: line 2: \"" +
                                 ascii + "... (62 bytes)\": not an AV number or BV id\n");
}

}  // namespace
}  // namespace bvconv_test
