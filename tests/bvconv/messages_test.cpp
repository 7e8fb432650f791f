// What bvconv's messages show of the input they are about: nothing a
// terminal acts on rather than shows. The bidirectional embedding, override
// and isolate controls (U+202A to U+202E, U+2066 to U+2069) would turn the
// rest of a message line around; they are escaped byte by byte, as control
// bytes are, in every way a message comes to show input.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "harness.h"

namespace bvconv_test {
namespace {

using namespace std::string_literals;

const std::vector<std::pair<std::string, std::string>> utf8_locale = {{"LC_ALL", "C.UTF-8"}};

// LRE, RLE, PDF, LRO, RLO, LRI, RLI, FSI, PDI.
const std::vector<char32_t> direction_controls = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                                                  0x2066, 0x2067, 0x2068, 0x2069};

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The character in GB 18030, by the C library's converter.
std::string gb18030(char32_t c) {
    const iconv_t converter = iconv_open("GB18030", "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "no GB18030 converter";
    std::string in = utf8(c);
    char out[8];
    char* from = in.data();
    char* to = out;
    std::size_t in_left = in.size(), out_left = sizeof out;
    EXPECT_NE(iconv(converter, &from, &in_left, &to, &out_left), static_cast<std::size_t>(-1));
    iconv_close(converter);
    return std::string(out, static_cast<std::size_t>(to - out));
}

std::string escaped(const std::string& bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        result += "\\x";
        result += hex[b >> 4];
        result += hex[b & 15];
    }
    return result;
}

std::string not_an_id(const std::string& where, const std::string& shown) {
    return "bvconv: " + where + ": \"" + shown + "\": not an AV number or BV id\n";
}

TEST(Messages, DirectionControlsInALineAreEscaped) {
    for (const char32_t control : direction_controls) {
        SCOPED_TRACE(static_cast<unsigned>(control));
        const std::string in_utf8 = utf8(control), in_gb18030 = gb18030(control);
        ASSERT_EQ(in_gb18030.size(), 4U);
        struct Case {
            const char* name;
            std::vector<std::string> args;
            std::string line;
            std::string shown;
            const char* locale = "C.UTF-8";
        };
        const Case cases[] = {
            {"UTF-8", {}, "视频" + in_utf8 + "di", "视频" + escaped(in_utf8) + "di"},
            {"after a byte that is not UTF-8", {}, "\xff" + in_utf8 + "x", "\\xff"s + escaped(in_utf8) + "x"},
            {"at the end", {}, "x" + in_utf8, "x"s + escaped(in_utf8)},
            {"GB 18030 read as gbk",
             {"--encoding=gbk"},
             "\xca\xd3" + in_gb18030 + "\x81\x30\x84\x36",  // 视, the control, ¥
             "\xca\xd3"s + escaped(in_gb18030) + "\x81\x30\x84\x36"},
            {"GB 18030 in the locale's GBK",
             {},
             "\xca\xd3" + in_gb18030,
             "\xca\xd3"s + escaped(in_gb18030),
             "zh_CN.GBK"},
            // Read as UTF-8, GB 18030's form is no valid text.
            {"GB 18030 read as UTF-8",
             {},
             in_gb18030,
             "\\x81"s + in_gb18030.substr(1, 1) + escaped(in_gb18030.substr(2, 1)) + in_gb18030.substr(3)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Launch launch;
            launch.argv = c.args;
            launch.input = "av170001\n" + c.line + "\n";
            launch.env = {{"LC_ALL", c.locale}};
            // Whole, and a byte a read, so that every byte of the control
            // ends a read.
            for (const std::vector<std::size_t>& pieces : {std::vector<std::size_t>{}, std::vector<std::size_t>{1}}) {
                launch.piece_sizes = pieces;
                EXPECT_EQ(run_bvconv(launch).err, not_an_id("line 2", c.shown)) << pieces.size() << " sizes of pieces";
            }
        }
    }
}

TEST(Messages, DirectionControlsAreEscapedWhereverInputIsShown) {
    const std::string rlo = utf8(0x202E), lri = utf8(0x2066);
    const std::string rlo_shown = escaped(rlo), lri_shown = escaped(lri);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string err;
    };
    const std::string long_line = rlo + std::string(70000, '0') + "170001";
    const Case cases[] = {
        {"an argument", {"x" + rlo + "y", "170001"}, "", not_an_id("argument 1", "x" + rlo_shown + "y")},
        {"a field", {"--field=2", "--delimiter=,"}, "1," + lri + "2\n", not_an_id("line 1", lri_shown + "2")},
        {"a field too long",
         {"--field=1"},
         long_line + "\n",
         "bvconv: line 1: \"" + rlo_shown + std::string(57, '0') +
             "... (70009 bytes)\": field 1 is longer than 65536 bytes\n"},
        {"a line too long",
         {},
         long_line + "\n",
         "bvconv: line 1: \"" + rlo_shown + std::string(57, '0') + "\": a line longer than 65536 bytes\n"},
        // Cut off at the 60th byte: none of it shows.
        {"cut off",
         {},
         std::string(58, 'x') + rlo + "\n",
         not_an_id("line 1", std::string(58, 'x') + "... (61 bytes)")},
        {"the bad character of an id",
         {},
         "BV17x411w" + rlo + "\n",
         "bvconv: line 1: \"BV17x411w" + rlo_shown + "\": a character that is not a symbol of BV ids (\"" + rlo_shown +
             "\" at byte 10)\n"},
        {"a value of an option",
         {"--to=b" + rlo},
         "",
         "bvconv: --to takes bv, av or both, not \"b" + rlo_shown +
             "\"\n"
             "bvconv: try 'bvconv --help' for more information\n"},
        {"an unknown option",
         {"--" + lri + "text"},
         "",
         "bvconv: unknown option \"--" + lri_shown +
             "text\"\n"
             "bvconv: try 'bvconv --help' for more information\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run_with(c.args, c.input, utf8_locale);
        EXPECT_EQ(result.err, c.err);
        EXPECT_NE(result.exit_status, 0);
    }
}

// GB 18030's four-byte forms of the C1 controls are escaped as UTF-8's are.
TEST(Messages, C1ControlsInGb18030AreEscaped) {
    for (const char32_t control : {char32_t{0x80}, char32_t{0x85}, char32_t{0x9B}, char32_t{0x9F}}) {
        SCOPED_TRACE(static_cast<unsigned>(control));
        const std::string in_gb18030 = gb18030(control);
        const Result result = run_with({"--encoding=gbk"}, "a"s + in_gb18030 + "b\n", utf8_locale);
        EXPECT_EQ(result.err, not_an_id("line 1", "a"s + escaped(in_gb18030) + "b"));
    }
    // The characters next to them and to the direction controls show.
    for (const char32_t shown : {char32_t{0xA0}, char32_t{0x202F}, char32_t{0x2065}}) {
        SCOPED_TRACE(static_cast<unsigned>(shown));
        const std::string in_gb18030 = gb18030(shown);
        const Result result = run_with({"--encoding=gbk"}, "a"s + in_gb18030 + "b\n", utf8_locale);
        EXPECT_EQ(result.err, not_an_id("line 1", "a"s + in_gb18030 + "b"));
    }
}

// A file's name is shown whole, its control characters escaped as in
// input; a backslash stays one (it separates folders on Windows).
TEST(Messages, FileNamesShowTheirControlCharactersEscaped) {
    Folder folder;
    const std::string rlo = utf8(0x202E);
    struct Name {
        std::string name;
        std::string shown;
    };
    const Name names[] = {
        {"txt." + rlo + "exe", "txt." + escaped(rlo) + "exe"},
        {"a\nbvconv: b", "a\\x0abvconv: b"},
        {"\x1b[2Jx", "\\x1b[2Jx"},
        {"视频 \\x41.txt", "视频 \\x41.txt"},
    };
    for (const std::string mode : {"--text", "--extract", "--field=1", "-i"}) {
        for (const Name& n : names) {
            SCOPED_TRACE(mode + " " + n.shown);
            const Result missing = run_with({mode, folder / n.name}, "", utf8_locale);
            EXPECT_EQ(missing.err, "bvconv: " + (folder / n.shown) + ": cannot open: No such file or directory\n");
        }
    }
    // A message about what the file holds.
    const std::string path = folder.write(names[0].name, "1\tnope\n");
    const Result bad_field = run_with({"--field=2", path}, "", utf8_locale);
    EXPECT_EQ(bad_field.err,
              "bvconv: " + (folder / names[0].shown) + ": line 1: \"nope\": not an AV number or BV id\n");
}

}  // namespace
}  // namespace bvconv_test
