// bvconv's command line: options, their values, usage errors, arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bvid/implementation.h"
#include "bvid/version.h"
#include "harness.h"

namespace bvconv_test {
namespace {

TEST(CommandLine, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"},
        {"--to=cv"},
        {"--to"},
        {"--encoding=latin1"},
        {"-i"},
        {"--text=yes"},
        {"--encoding="},
        {"-x", "av170001"},
        // The new modes: one at a time, with their own options only.
        {"-i", "-o", "f"},
        {"-i", "--field=2", "f"},
        {"--field=0"},
        {"--field=x"},
        {"--field=2", "--delimiter=,,"},
        {"--field=2", "--delimiter=\""},
        {"--delimiter=,"},
        {"--header"},
        {"--with-position"},
        {"--to=both"},
        {"--text", "--to=both"},
        {"--in-place"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const Result result = run_with(args, "av1\n");
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("bvconv: "), std::string::npos);
        EXPECT_NE(result.err.find("--help"), std::string::npos);
    }
    EXPECT_EQ(run_with({"--frobnicate", "av1"}, "").err,
              "bvconv: unknown option \"--frobnicate\"\nbvconv: try 'bvconv --help' for more information\n");
}

// The library's version, and its implementation in use with those this
// machine has, which BVID_IMPLEMENTATION chooses from.
TEST(CommandLine, VersionIsTheLibrarysAndNamesItsImplementation) {
    const std::string available = bvid::available_implementations();
    const std::string widest = available.substr(0, available.find(','));
    for (const char* option : {"--version", "-V"}) {
        const Result result = run_with({option}, "", {{"BVID_IMPLEMENTATION", ""}});
        EXPECT_EQ(result.out, std::string("bvconv ") + BVID_VERSION_STRING + "\nimplementation: " + widest +
                                  " (available here: " + available + ")\n");
        EXPECT_EQ(result.exit_status, 0);
    }
    for (const bvid::Implementation& implementation : bvid::implementations()) {
        if (!implementation.available) continue;
        const std::string name(implementation.name);
        const Result result = run_with({"--version"}, "", {{"BVID_IMPLEMENTATION", name}});
        EXPECT_NE(result.out.find("\nimplementation: " + name + " "), std::string::npos) << result.out;
        EXPECT_EQ(result.exit_status, 0);
    }
}

// A name that is no implementation, or one this machine lacks, is a usage
// error naming those it has, whatever the mode; never another one silently.
TEST(CommandLine, AnImplementationNotAvailableIsAUsageError) {
    std::vector<std::string> wrong = {"avx3", "AVX2", " fallback"};
    for (const bvid::Implementation& implementation : bvid::implementations())
        if (!implementation.available) wrong.emplace_back(implementation.name);
    for (const std::string& name : wrong) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--text"}, {"--version"}}) {
            const Result result = run_with(args, "av170001\n", {{"BVID_IMPLEMENTATION", name}});
            EXPECT_EQ(result.exit_status, 2) << name;
            EXPECT_EQ(result.out, "") << name;
            EXPECT_EQ(result.err.rfind("bvconv: BVID_IMPLEMENTATION: ", 0), 0u) << result.err;
            EXPECT_NE(result.err.find("\"" + name + "\""), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("(available here: " + bvid::available_implementations() + ")\n"),
                      std::string::npos)
                << result.err;
        }
    }
}

TEST(CommandLine, HelpDocumentsEveryOption) {
    const Result result = run_with({"--help"}, "");
    EXPECT_EQ(result.exit_status, 0);
    for (const char* word : {"Usage: bvconv", "--text",        "--in-place",      "--extract", "--with-position",
                             "--field=N",     "--delimiter=C", "--header",        "--to=both", "never\nfile names",
                             "--to=bv",       "--to=av",       "--encoding=NAME", "utf-8",     "gbk",
                             "cp936",         "gb2312",        "gb18030",         "bvid=",     "--version",
                             "Exit status",   "Examples"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

// An empty argument is what an unset variable gives: `bv=$(bvconv "$unset") || exit`.
TEST(CommandLine, AnEmptyArgumentIsAFailure) {
    for (const std::string& blank : {std::string(), std::string(" "), std::string("\t\r\n")}) {
        SCOPED_TRACE("\"" + blank + "\"");
        const Result alone = run_with({blank}, "");
        EXPECT_EQ(alone.out, "\n");
        EXPECT_EQ(alone.exit_status, 1);
        EXPECT_NE(alone.err.find("bvconv: argument 1: "), std::string::npos) << alone.err;
        EXPECT_NE(alone.err.find("empty"), std::string::npos) << alone.err;
        const Result among = run_with({"av1", blank, "av2"}, "");
        EXPECT_EQ(among.out, "BV1xx411c7mQ\n\nBV1xx411c7mD\n");
        EXPECT_EQ(among.exit_status, 1);
        EXPECT_NE(among.err.find("bvconv: argument 2: "), std::string::npos) << among.err;
    }
}

// An argument that is no identifier gives an empty line and a message
// naming it by its number; a lone "-" also says that standard input is
// read only without arguments.
TEST(CommandLine, BadArgumentsAreNamedByNumber) {
    struct Case {
        std::vector<std::string> args;
        std::string input, out, err;
    };
    const Case cases[] = {
        {{"av1", "nope", "--", "-5"},
         "",
         "BV1xx411c7mQ\n\n\n",
         "bvconv: argument 2: \"nope\": not an AV number or BV id\n"
         "bvconv: argument 3: \"-5\": not an AV number or BV id\n"},
        {{"-"},
         "av1\n",
         "\n",
         "bvconv: argument 1: \"-\": not an AV number or BV id\n"
         "bvconv: argument 1: line mode reads standard input when given no ID\n"},
    };
    for (const Case& c : cases) {
        const Result result = run_with(c.args, c.input);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.exit_status, 1);
    }
}

// Each name against a probe: a lead byte, then "av11". In the named
// character set the lead byte and "a" are one character, so "v11" stays; read
// as another, "av11" may convert.
TEST(CommandLine, EncodingNamesIgnoreCaseHyphensAndUnderscores) {
    struct Case {
        const char* name;
        std::string probe;
        bool stays;
    };
    const std::string b0 = "\xb0", a4 = "\xa4", lead_88 = "\x88";
    const Case cases[] = {
        {"gbk", b0, true},
        {"GBK", b0, true},
        {"cp936", b0, true},
        {"CP_936", b0, true},
        {"gb2312", b0, true},
        {"gb18030", b0, true},
        {"GB-18030", b0, true},
        {"big5", a4, true},
        {"BIG5", a4, true},
        {"cp950", a4, true},
        {"big5-hkscs", a4, true},
        {"shift_jis", lead_88, true},
        {"Shift-JIS", lead_88, true},
        {"sjis", lead_88, true},
        {"cp932", lead_88, true},
        {"sjis", b0, false},  // a half-width katakana of one byte, then "av11"
        {"uhc", b0, true},
        {"CP949", b0, true},
        {"euc-kr", b0, true},
        {"EUC_KR", b0, true},
        {"utf-8", b0, false},
        {"UTF8", b0, false},
        {"utf_8", b0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.probe == b0 ? "b0" : c.probe == a4 ? "a4" : "88"));
        const Result result = run_with({"--text", std::string("--encoding=") + c.name}, c.probe + "av11\n");
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, c.probe + (c.stays ? "av11\n" : "BV1xx411c7mr\n"));
    }
}

}  // namespace
}  // namespace bvconv_test
