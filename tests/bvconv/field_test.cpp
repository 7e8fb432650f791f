// bvconv --field: one field of each record of a table converted, every
// other byte kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/known_pairs.h"

namespace bvconv_test {
namespace {

struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err = "";
    int status = 0;
};

void check(const Case& c) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    SCOPED_TRACE(name + c.input);
    const Result result = run_with(c.args, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.status);
    // The same however the input arrives.
    Launch pieces;
    pieces.argv = c.args;
    pieces.input = c.input;
    pieces.piece_sizes = {1, 2, 3};
    EXPECT_EQ(run_bvconv(pieces).out, c.out);
}

TEST(Field, ConvertsTheFieldAndKeepsEveryOtherByte) {
    const Case cases[] = {
        {{"--field=2"}, "a\t170001\tc\nb\tBV17x411w7KC\n", "a\tBV17x411w7KC\tc\nb\tAV170001\n"},
        {{"--field=1", "--to=bv"}, "av170001\nbv17x411w7KC\n", "BV17x411w7KC\nBV17x411w7KC\n"},
        {{"--field=2", "--to=av"}, "x\tBV17x411w7KC\r\ny\tAV00170001", "x\tAV170001\r\ny\tAV170001"},
        // A link converts too; white space around the id stays.
        {{"--field=2"}, "x\t https://www.bilibili.com/video/av2/?p=1 \n", "x\t BV1xx411c7mD \n"},
        // CSV: quotes kept, quoted delimiters and line ends inside other fields.
        {{"--field=2", "--delimiter=,"},
         "\"a,b\",\"170001\",\"say \"\"hi\"\"\"\r\n\"multi\nline\",2,x\r\n",
         "\"a,b\",\"BV17x411w7KC\",\"say \"\"hi\"\"\"\r\n\"multi\nline\",BV1xx411c7mD,x\r\n"},
        {{"--field=3", "--delimiter", ";"}, "1;2;170001;4\n", "1;2;BV17x411w7KC;4\n"},
        // In a TSV a quote is a byte like any other.
        {{"--field=3"}, "\"a\tb\"\t170001\n", "\"a\tb\"\tBV17x411w7KC\n"},
        {{"--field=2", "--delimiter=,", "--header"}, "id,aid\n1,170001\n", "id,aid\n1,BV17x411w7KC\n"},
        {{"--field=2", "--delimiter=,", "--header"}, "\"i\nd\",aid\n1,170001\n", "\"i\nd\",aid\n1,BV17x411w7KC\n"},
        // A byte-order mark stays before the first field; blank fields and
        // empty lines stay quietly.
        {{"--field=1"},
         "\xEF\xBB\xBF"
         "170001\n\n \n",
         "\xEF\xBB\xBF"
         "BV17x411w7KC\n\n \n"},
        {{"--field=2", "--delimiter=,"}, "a,,c\na,\"\"\n", "a,,c\na,\"\"\n"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Field, AFieldThatIsNoIdIsReportedByTheLineItsRecordStartsOn) {
    const Case cases[] = {
        {{"--field=2", "--delimiter=,"},
         "\"x\ny\",av170001\n1,nope\n2,\"BV17x411w7K0\"\n",
         "\"x\ny\",BV17x411w7KC\n1,nope\n2,\"BV17x411w7K0\"\n",
         "bvconv: line 3: \"nope\": not an AV number or BV id\n"
         "bvconv: line 4: \"BV17x411w7K0\": a character that is not a symbol of BV ids (\"0\" at byte 12)\n",
         1},
        {{"--field=3"}, "a\tb\nc\td\t170001\n", "a\tb\nc\td\tBV17x411w7KC\n", "bvconv: line 1: no field 3\n", 1},
        {{"--field=1", "--delimiter=,"},
         "\"170001\"x\n",
         "\"170001\"x\n",
         "bvconv: line 1: \"\"170001\"x\": text after the closing quote\n",
         1},
        // A record with no end: the quote is never closed.
        {{"--field=2", "--delimiter=,"},
         "1,\"170001\n2,3\n",
         "1,\"170001\n2,3\n",
         "bvconv: line 1: \"\"170001\\x0a2,3\\x0a\": a quoted field with no closing quote\n",
         1},
        {{"--field=1", "--delimiter=,"},
         "\"x,170001\n",
         "\"x,170001\n",
         "bvconv: line 1: \"\"x,170001\\x0a\": a quoted field with no closing quote\n",
         1},
    };
    for (const Case& c : cases) check(c);
}

// In one stream (a terminal, 2>&1) each message follows its whole record.
TEST(Field, AMessageFollowsItsRecordInOneStream) {
    Launch launch;
    launch.argv = {"--field=2", "--delimiter=,"};
    launch.input = "1,nope,\"x\ny\"\n2,170001\n3\n";
    launch.errors_to_output = true;
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.out,
              "1,nope,\"x\ny\"\nbvconv: line 1: \"nope\": not an AV number or BV id\n"
              "2,BV17x411w7KC\n3\nbvconv: line 4: no field 2\n");
    EXPECT_EQ(result.exit_status, 1);
}

TEST(Field, EveryKnownPairBothWays) {
    std::string input, expected;
    for (const testing_support::KnownPair& pair : testing_support::known_pairs()) {
        input += "\"" + pair.bv + "\"," + std::to_string(pair.av) + "\n";
        expected += "\"" + pair.bv + "\"," + pair.bv + "\n";
    }
    const Result to_bv = run_with({"--field=2", "--delimiter=,"}, input);
    EXPECT_EQ(to_bv.exit_status, 0) << to_bv.err;
    EXPECT_EQ(to_bv.out, expected);
}

// A field too long to hold is reported with its start and its whole
// length, quotes included, however its bytes arrive.
TEST(Field, AFieldTooLongToHoldIsReportedWithItsLength) {
    const std::string sevens(200000, '7');
    const std::string longest_held = std::string(65530, '0') + "170001";
    const std::vector<std::string> too_long = {
        sevens.substr(0, 65537),
        sevens,
        "\"" + sevens.substr(0, 99998) + "\"",
        "\"" + sevens.substr(0, 70000) + ",\n\"",
    };
    const std::vector<std::vector<std::size_t>> deliveries = {{}, {65547, 1, 3}, {4093, 1}};
    const auto run_field = [](const std::string& field, const std::vector<std::size_t>& pieces) {
        Launch launch;
        launch.argv = {"--field=2", "--delimiter=,"};
        launch.input = "1,170001\n2," + field + ",z\n3,170001\n";
        launch.piece_sizes = pieces;
        return run_bvconv(launch);
    };
    for (const std::vector<std::size_t>& pieces : deliveries) {
        SCOPED_TRACE(pieces.empty() ? "whole" : "in pieces of " + std::to_string(pieces[0]) + ", ...");
        const Result held = run_field(longest_held, pieces);
        EXPECT_EQ(held.out, "1,BV17x411w7KC\n2,BV17x411w7KC,z\n3,BV17x411w7KC\n");
        EXPECT_EQ(held.err, "");
        for (const std::string& field : too_long) {
            SCOPED_TRACE(field.size());
            const Result result = run_field(field, pieces);
            const std::string start = field[0] == '"' ? "\"" + std::string(59, '7') : std::string(60, '7');
            EXPECT_EQ(result.err, "bvconv: line 2: \"" + start + "... (" + std::to_string(field.size()) +
                                      " bytes)\": field 2 is longer than 65536 bytes\n");
            EXPECT_TRUE(result.out == "1,BV17x411w7KC\n2," + field + ",z\n3,BV17x411w7KC\n");
            EXPECT_EQ(result.exit_status, 1);
        }
    }
}

TEST(Field, HugeRecordsStreamInBoundedMemory) {
    // A record of 50 MB before the field, and a field of 30 MB: the first
    // converts, the second is reported by its start and copied whole.
    const std::string before(50 << 20, 'x');
    const std::string field(30 << 20, '7');
    Launch launch;
    launch.argv = {"--field=2", "--delimiter=,"};
    launch.input = before + ",170001,z\n1," + field + ",z\n";
    launch.measure_memory = true;
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(result.out == before + ",BV17x411w7KC,z\n1," + field + ",z\n");
    EXPECT_EQ(result.err, "bvconv: line 2: \"" + std::string(60, '7') +
                              "... (31457280 bytes)\": field 2 is longer than 65536 bytes\n");
    Launch small = launch;
    small.input.clear();
    while (small.input.size() < (2 << 20)) small.input += "x,170001,z\n";
    const long small_peak = run_bvconv(small).peak_kib;
    ASSERT_GT(small_peak, 0) << "no memory figure";
    EXPECT_LT(result.peak_kib - small_peak, 8 * 1024) << "KiB: " << small_peak << " and " << result.peak_kib;
}

}  // namespace
}  // namespace bvconv_test
