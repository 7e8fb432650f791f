// bvconv under hostile conditions: long lines however they arrive, output
// that cannot be written, input that fails halfway, its own output as
// input, and floods of messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "harness.h"
#include "support/process.h"

namespace bvconv_test {
namespace {

constexpr std::size_t longest_line = 65536;

// A line of `length` bytes that is the AV number 170001 after leading zeros.
std::string zero_padded_170001(std::size_t length) { return std::string(length - 6, '0') + "170001"; }

std::string too_long_message(int line) {
    return "bvconv: line " + std::to_string(line) + ": \"" + std::string(60, '0') +
           "\": a line longer than 65536 bytes\n";
}

// The same input, delivered every way a program can receive it.
std::vector<std::pair<std::string, Result>> every_delivery(const std::string& input) {
    std::vector<std::pair<std::string, Result>> results;
    Launch whole;
    whole.input = input;
    results.emplace_back("through a pipe", run_bvconv(whole));
    const Folder folder;
    Launch from_file;
    from_file.input_file = folder.write("input", input);
    results.emplace_back("from a file", run_bvconv(from_file));
    Launch pieces;
    pieces.input = input;
    pieces.piece_sizes = {4093, 1, 7001, 65535, 3, 65536, 65537, 2};
    results.emplace_back("in odd-sized pieces", run_bvconv(pieces));
    pieces.piece_sizes = {4, 65536, 1};
    results.emplace_back("with the line end of the second line alone", run_bvconv(pieces));
    return results;
}

TEST(LongLines, TheLimitIsOnTheLineWhateverWayItArrives) {
    struct Case {
        const char* name;
        std::string input;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"exactly the limit", "av1\n" + zero_padded_170001(longest_line) + "\nav2\n",
         "BV1xx411c7mQ\nBV17x411w7KC\nBV1xx411c7mD\n", ""},
        {"exactly the limit, CRLF", "av1\r\n" + zero_padded_170001(longest_line) + "\r\nav2\r\n",
         "BV1xx411c7mQ\nBV17x411w7KC\nBV1xx411c7mD\n", ""},
        {"exactly the limit, last line without line end", "av1\n" + zero_padded_170001(longest_line),
         "BV1xx411c7mQ\nBV17x411w7KC\n", ""},
        {"one byte over", "av1\n" + zero_padded_170001(longest_line + 1) + "\nav2\n", "BV1xx411c7mQ\n\nBV1xx411c7mD\n",
         too_long_message(2)},
        {"one byte over, CRLF", "av1\r\n" + zero_padded_170001(longest_line + 1) + "\r\nav2\r\n",
         "BV1xx411c7mQ\n\nBV1xx411c7mD\n", too_long_message(2)},
        {"one byte over, last line", "av1\n" + zero_padded_170001(longest_line + 1), "BV1xx411c7mQ\n\n",
         too_long_message(2)},
        {"70000 bytes", zero_padded_170001(70000) + "\n" + zero_padded_170001(70000) + "\n", "\n\n",
         too_long_message(1) + too_long_message(2)},
        {"a lone CR is part of the line", zero_padded_170001(longest_line) + "\r \n", "\n", too_long_message(1)},
    };
    for (const Case& c : cases) {
        for (const auto& [way, result] : every_delivery(c.input)) {
            SCOPED_TRACE(std::string(c.name) + ", " + way);
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(result.exit_status, c.err.empty() ? 0 : 1);
        }
    }
}

TEST(LongLines, ALineAcrossTheReadBoundaryOfAFileConverts) {
    // Copies of the longest line at many offsets, after blank lines of
    // different lengths, so that some cross every block boundary a reader
    // may use.
    std::string input, expected;
    for (int i = 0; i < 40; ++i) {
        input +=
            std::string(static_cast<std::size_t>(i) * 997 % 4096, ' ') + "\n" + zero_padded_170001(longest_line) + "\n";
        expected += "\nBV17x411w7KC\n";
    }
    const Folder folder;
    Launch launch;
    launch.input_file = folder.write("input", input);
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exit_status, 0) << result.err.substr(0, 300);
}

// Endless input into an output that fails, in every mode: a full device,
// or a pipe whose reader has gone ("yes 170001 | bvconv | head -1" with
// SIGPIPE ignored). bvconv stops at the first failed write.
TEST(WriteFailures, EndlessInputIntoAFailingOutputStops) {
    struct Sink {
        Output output;
        const char* file;
        const char* message;
    };
    const Sink sinks[] = {
        {Output::file, "/dev/full", "bvconv: cannot write the output: No space left on device\n"},
        {Output::closed_pipe, "", "bvconv: cannot write the output: Broken pipe\n"},
    };
    std::string input(64 << 20, 'x');
    for (std::size_t i = 0; i + 8 <= input.size(); i += 8) input.replace(i, 8, "av10001\n");
    for (const Sink& sink : sinks) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--text"}, std::vector<std::string>{"--extract"},
              std::vector<std::string>{"--field=1"}}) {
            SCOPED_TRACE(sink.message + (args.empty() ? "lines" : args[0]));
            Launch launch;
            launch.argv = args;
            launch.ignore_sigpipe = true;
            launch.input = input;
            launch.output = sink.output;
            launch.output_file = sink.file;
            launch.time_limit = 20;
            const Result result = run_bvconv(launch);
            EXPECT_FALSE(result.timed_out);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err, sink.message);
        }
    }
}

TEST(WriteFailures, EveryKindOfOutputReportsIt) {
    const std::vector<std::vector<std::string>> commands = {
        {"--help"}, {"--version"}, {"1", "x"}, {"170001"},    {},
        {"--text"}, {"--to=av"},   {"-o"},     {"--field=1"}, {"--text", "-", "-"}};
    for (const auto& args : commands) {
        for (const bool closed : {false, true}) {
            std::string name = closed ? "closed output:" : "full device:";
            for (const auto& a : args) name += " " + a;
            SCOPED_TRACE(name);
            Launch launch;
            launch.argv = args;
            launch.input = "av170001\nBV17x411w7KC\n";
            launch.output = closed ? Output::closed_descriptor : Output::file;
            launch.output_file = "/dev/full";
            const Result result = run_bvconv(launch);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_NE(result.err.find("bvconv: cannot write the output: "), std::string::npos) << result.err;
        }
    }
}

// Into a regular file, output that outgrows a block is written by a thread
// of its own: the file gets every byte a pipe gets, in order. Where the file
// may grow only so far (ulimit -f, with SIGXFSZ ignored as a careful caller
// does), it holds exactly the output's first bytes up to the limit, the
// failure is said once, and the status is 1; in every mode.
TEST(WriteFailures, AFileGetsWhatAPipeGetsUpToItsLimit) {
    std::string input;
    for (unsigned long long n = 170001; input.size() < (std::size_t{3} << 20); n += 7919)
        input += (n % 3 == 0 ? "AV" : "av") + std::to_string(n) + "\n";
    constexpr long limit = 1000003;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--text"}, std::vector<std::string>{"--extract"},
          std::vector<std::string>{"--field=1"}}) {
        SCOPED_TRACE(args.empty() ? "lines" : args[0]);
        Launch to_pipe;
        to_pipe.argv = args;
        to_pipe.input = input;
        const Result piped = run_bvconv(to_pipe);
        ASSERT_EQ(piped.exit_status, 0) << piped.err.substr(0, 300);
        ASSERT_GT(piped.out.size(), std::size_t{2} * limit);
        for (const bool limited : {false, true}) {
            SCOPED_TRACE(limited ? "limited" : "unlimited");
            const Folder folder;
            Launch to_file;
            to_file.argv = {"bash", "-c", "trap '' XFSZ && exec \"$0\" \"$@\"", program()};
            to_file.argv.insert(to_file.argv.end(), args.begin(), args.end());
            to_file.input_file = folder.write("input", input);
            to_file.output = Output::file;
            to_file.output_file = folder.write("output", "");
            if (limited) to_file.file_size_limit = limit;
            const Result result = testing_support::run(to_file);
            const std::string written = folder.read("output");
            if (limited) {
                EXPECT_EQ(result.exit_status, 1);
                EXPECT_EQ(result.err, "bvconv: cannot write the output: File too large\n");
                EXPECT_EQ(written.size(), static_cast<std::size_t>(limit));
                EXPECT_TRUE(written == piped.out.substr(0, written.size()));
            } else {
                EXPECT_EQ(result.exit_status, 0) << result.err.substr(0, 300);
                EXPECT_TRUE(written == piped.out);
            }
        }
    }
}

// bvconv under an address-space limit (ulimit -v), in KiB.
testing_support::ProcessResult run_limited(long limit_kib, const std::vector<std::string>& args,
                                           const std::string& input) {
    std::string command = "ulimit -v " + std::to_string(limit_kib) + " && exec \"$0\"";
    for (std::size_t i = 1; i <= args.size(); ++i) command += " \"$" + std::to_string(i) + "\"";
    std::vector<std::string> argv{"bash", "-c", command, program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run_process(argv, input);
}

// Just above the limit where the program starts at all, its buffers may
// not fit: it says so and fails, or it converts; it never aborts.
TEST(MemoryLimit, TooLittleMemoryIsAFailureNotAnAbort) {
    long start_kib = 0;  // the least memory (in steps) that --version runs in
    for (long kib = 1024; kib <= 65536 && start_kib == 0; kib += 128)
        if (run_limited(kib, {"--version"}, "").exit_status == 0) start_kib = kib;
    if (start_kib == 0) GTEST_SKIP() << "does not start under any limit (a sanitizer build)";
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {{{}, "BV17x411w7KC\n"},
                          {{"--text"}, "BV17x411w7KC\n"},
                          {{"av170001"}, "BV17x411w7KC\n"},
                          {{"-o"}, "AV170001\n"},
                          {{"--field=1"}, "BV17x411w7KC\n"}};
    for (long kib = start_kib; kib <= start_kib + 2048; kib += 128) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kib) + " KiB, " + (c.args.empty() ? "lines" : c.args[0]));
            const testing_support::ProcessResult result = run_limited(kib, c.args, "av170001\n");
            EXPECT_EQ(result.signal_number, 0);
            if (result.exit_status == 0) {
                EXPECT_EQ(result.out, c.out);
            } else {
                EXPECT_EQ(result.exit_status, 1);
                EXPECT_EQ(result.err, "bvconv: out of memory\n");
            }
        }
    }
}

// A file of many blocks, read by several threads at once: lines of every
// kind (bad ones, too long ones, CR LF, none at the very end) at every
// offset, in line mode and in text mode.
std::string file_of_many_blocks() {
    std::string input;
    for (std::size_t i = 0; input.size() < 1500000; ++i) {
        input += std::to_string(i * 7919 % 100000) + "\n";
        if (i % 97 == 0) input += "BV17x411w7KC\r\n";
        if (i % 1001 == 0) input += "not an id " + std::to_string(i) + " \xE6\x94\xB6\n";
        if (i % 3001 == 0) input += "\n \n";
        if (i % 20011 == 0) input += std::string(longest_line + 1 + i % 5, '7') + "\n";
        if (i % 331 == 0) input += "see av170001, https://b23.tv/BV17x411w7KC and \xE6\x94\xB6\xE8\x97\x8F\n";
    }
    return input + "av170001";
}

TEST(Files, ARegularFileGivesWhatAPipeGives) {
    const std::string input = file_of_many_blocks();
    const Folder folder;
    const std::string file = folder.write("input", input);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--to=av"}, std::vector<std::string>{"--text"},
          std::vector<std::string>{"--text", "--encoding=gbk"}}) {
        SCOPED_TRACE(args.empty() ? "lines" : args.back());
        Launch piped;
        piped.argv = args;
        piped.input = input;
        const Result expected = run_bvconv(piped);
        ASSERT_FALSE(expected.out.empty());
        Launch from_file = piped;
        from_file.input.clear();
        from_file.input_file = file;
        const Result result = run_bvconv(from_file);
        EXPECT_TRUE(result.out == expected.out) << result.out.size() << " bytes, not " << expected.out.size();
        EXPECT_EQ(result.err, expected.err);
        EXPECT_EQ(result.exit_status, expected.exit_status);
    }
}

// Read from where the file was left, and left at its end, as by one read
// after another: what follows in the script reads nothing more.
TEST(Files, TheInputIsLeftAtItsEnd) {
    const std::string input = file_of_many_blocks();
    const Folder folder;
    Launch launch;
    launch.argv = {"/bin/sh", "-c", "dd bs=7 count=1 status=none >/dev/null && \"$0\" --text && cat", program()};
    launch.input_file = folder.write("input", input);
    const Result result = testing_support::run(launch);
    const Result expected = run_with({"--text"}, input.substr(7));
    EXPECT_TRUE(result.out == expected.out) << result.out.size() << " bytes, not " << expected.out.size();
    EXPECT_EQ(result.exit_status, 0) << result.err.substr(0, 300);
}

// The same from a file under a memory limit: converted, or out of memory
// with what was converted before; never an abort.
TEST(MemoryLimit, AFileOfManyBlocksUnderALimit) {
    long start_kib = 0;
    for (long kib = 1024; kib <= 65536 && start_kib == 0; kib += 128)
        if (run_limited(kib, {"--version"}, "").exit_status == 0) start_kib = kib;
    if (start_kib == 0) GTEST_SKIP() << "does not start under any limit (a sanitizer build)";
    const std::string input = file_of_many_blocks();
    const Folder folder;
    const std::string file = folder.write("input", input);
    const Result expected = run_with({}, input);
    for (long kib = start_kib; kib <= start_kib + 4096; kib += 256) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        Launch launch;
        // Stacks of 256 KiB, not 8 MiB: threads can be had under these limits.
        launch.argv = {"bash", "-c", "ulimit -s 256 && ulimit -v " + std::to_string(kib) + " && exec \"$0\"",
                       program()};
        launch.input_file = file;
        const Result result = testing_support::run(launch);
        EXPECT_EQ(result.signal_number, 0);
        if (result.exit_status == 1 && result.err.ends_with("bvconv: out of memory\n")) {
            EXPECT_TRUE(expected.out.starts_with(result.out));
        } else {
            EXPECT_TRUE(result.out == expected.out);
            EXPECT_EQ(result.err, expected.err);
            EXPECT_EQ(result.exit_status, expected.exit_status);
        }
    }
}

#ifdef F_SETPIPE_SZ
// Writes burst into bvconv at once through a pipe large enough to hold it,
// then waits, keeping the pipe open, for `expected` bytes of answers.
// Returns what came within the time limit.
std::string answers_to_a_burst(const char* option, const std::string& burst, std::size_t expected) {
    int to_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return "no pipe";
    if (fcntl(to_child[1], F_SETPIPE_SZ, static_cast<int>(2 * burst.size())) < static_cast<int>(burst.size()))
        return "no pipe large enough";
    if (write(to_child[1], burst.data(), burst.size()) != static_cast<ssize_t>(burst.size())) return "no write";
    Launch launch;
    launch.argv = {program(), option};
    launch.input_fd = to_child[0];  // the writing end stays open here: more input may come
    testing_support::RunningProcess process(launch);
    // When it is not answered within 10 seconds, the program waits for
    // input with answers unwritten.
    process.read_output_until([&](const std::string& out) { return out.size() >= expected; }, 10);
    const std::string answers = process.output();
    process.kill();
    close(to_child[0]);
    close(to_child[1]);
    return answers;
}

// A burst of input that fills whole reads (from a large pipe or a socket),
// then a pause with the input still open: every line of the burst is
// answered before the program waits for more.
TEST(Waiting, ABurstThatFillsWholeReadsIsAnsweredBeforeThePause) {
    struct Case {
        const char* option;
        std::string line;
        std::string answer;
    };
    const Case cases[] = {{"--", "0170001\n", "BV17x411w7KC\n"}, {"--text", "BV17x411w7KC xx\n", "av170001 xx\n"}};
    constexpr std::size_t burst_size = 256 * 1024;  // a multiple of any block size a read may ask for
    int probe[2];
    ASSERT_EQ(pipe(probe), 0);
    const int pipe_size = fcntl(probe[1], F_SETPIPE_SZ, static_cast<int>(2 * burst_size));
    close(probe[0]);
    close(probe[1]);
    if (pipe_size < static_cast<int>(burst_size)) GTEST_SKIP() << "pipes cannot be made large enough here";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::string burst, expected;
        while (burst.size() < burst_size) {
            burst += c.line;
            expected += c.answer;
        }
        ASSERT_EQ(burst.size(), burst_size);
        const std::string answers = answers_to_a_burst(c.option, burst, expected.size());
        EXPECT_EQ(answers.size(), expected.size());
        EXPECT_TRUE(answers == expected);
    }
}
#endif

#ifdef BVCONV_IO_SHIM
TEST(ReadFailures, ALineCutOffByAReadErrorIsNeverConverted) {
    struct Case {
        std::vector<std::string> args;
        const char* read;  // what the one read that works returns
        const char* out;
    };
    const Case cases[] = {
        {{}, "170001\n2251799", "BV17x411w7KC\n"},
        {{"--to=bv"}, "170001\n2251799", "BV17x411w7KC\n"},
        // Text mode copies what cannot be an identifier at once, and holds
        // back (then drops) what might be one cut short.
        {{"--text"}, "see av170001\nav2251799", "see BV17x411w7KC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "lines" : c.args[0]);
        Launch launch;
        launch.argv = c.args;
        launch.env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                      {"BVCONV_SHIM_READS", c.read},
                      {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        const Result result = run_bvconv(launch);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "bvconv: line 2: cannot read the input: Input/output error\n");
        EXPECT_EQ(result.exit_status, 1);
    }
}

TEST(Messages, AFloodOfMessagesIsWrittenInBlocks) {
    std::string input;
    for (int i = 0; i < 20000; ++i) input += "not an id " + std::to_string(i) + "\n";
    const Folder folder;
    Launch launch;
    launch.input_file = folder.write("input", input);
    launch.env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                  {"BVCONV_SHIM_COUNT_WRITES", folder / "count"},
                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, std::string(20000, '\n'));
    EXPECT_NE(result.err.find("bvconv: line 20000: \"not an id 19999\": not an AV number or BV id\n"),
              std::string::npos);
    const std::string count = folder.read("count");
    ASSERT_FALSE(count.empty());
    EXPECT_LT(std::stol(count), 100) << "writes on standard error for 20000 messages";
}
#endif

TEST(Messages, KeepTheirPlaceAmongOutputLinesInOneStream) {
    Launch launch;
    launch.input = "av1\nhello\nBV17x411w7KC\nBV17x411w7K0\nav2\n";
    launch.errors_to_output = true;
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.out,
              "BV1xx411c7mQ\n"
              "\n"
              "bvconv: line 2: \"hello\": not an AV number or BV id\n"
              "AV170001\n"
              "\n"
              "bvconv: line 4: \"BV17x411w7K0\": a character that is not a symbol of BV ids (\"0\" at byte 12)\n"
              "BV1xx411c7mD\n");
    EXPECT_EQ(result.exit_status, 1);

    launch.argv = {"av1", "nope", "av2"};
    const Result from_args = run_bvconv(launch);
    EXPECT_EQ(from_args.out, "BV1xx411c7mQ\n\nbvconv: argument 2: \"nope\": not an AV number or BV id\nBV1xx411c7mD\n");
}

TEST(SameFile, ReadingItsOwnOutputIsRefused) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--text"}}) {
        SCOPED_TRACE(args.empty() ? "lines" : "text");
        const Folder folder;
        const std::string file = folder.write("file", "170001\n");
        Launch launch;
        launch.argv = args;
        launch.input_file = file;
        launch.output = Output::file;
        launch.output_file = file;
        launch.time_limit = 20;
        const Result result = run_bvconv(launch);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "bvconv: standard input and standard output are the same file\n");
        EXPECT_EQ(folder.read("file"), "170001\n");
    }
}

TEST(SameFile, AnotherFileIsFine) {
    const Folder folder;
    Launch launch;
    launch.input_file = folder.write("input", "170001\n");
    launch.output = Output::file;
    launch.output_file = folder.write("output", "");
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(folder.read("output"), "BV17x411w7KC\n");
}

}  // namespace
}  // namespace bvconv_test
