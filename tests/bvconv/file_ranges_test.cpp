// A regular file cut into ranges and converted by several threads: the
// output, the messages, the outcome and the file's offset afterwards are
// those of one pass, wherever the cuts fall (blocks down to one byte), in
// line mode and in text mode in UTF-8 and GBK.
#include "file_ranges.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch_converter.h"
#include "bvid/id51.h"
#include "folder.h"
#include "messages.h"
#include "output_buffer.h"
#include "text_mode.h"

namespace {

using bvconv_test::Folder;

// Any value but lines makes convert() take the text mode path; encoding_of then gives the encoding
// of that text.
enum class Mode { lines, utf8_text, gbk_text, big5_text, shift_jis_text, uhc_text };

// Line mode falls to the default with utf8_text: convert() hands an encoding to Messages in both
// modes, so lines needs one too.
bvid::TextEncoding encoding_of(Mode mode) {
    switch (mode) {
        case Mode::gbk_text:
            return bvid::TextEncoding::gbk;
        case Mode::big5_text:
            return bvid::TextEncoding::big5;
        case Mode::shift_jis_text:
            return bvid::TextEncoding::shift_jis;
        case Mode::uhc_text:
            return bvid::TextEncoding::uhc;
        default:
            return bvid::TextEncoding::utf8;
    }
}

// What a run leaves behind to be compared. Text mode has no line counts, so lines and failed stay
// 0 there and compare equal; out stays empty when convert() is given an out_path.
struct Converted {
    std::string out;
    std::string err;
    unsigned long long lines = 0;
    unsigned long long failed = 0;
    bool read_failed = false;
    bool write_failed = false;
    int write_error = 0;
    off_t offset_after = 0;
};

// Standard error into a file for the scope (messages go to descriptor 2).
class CapturedErrors {
public:
    // The duplicate of descriptor 2 has to be taken before dup2 points 2 at the file, or there
    // would be nothing to go back to. A failure is recorded with ADD_FAILURE because the ASSERT
    // macros return from their function, which a constructor does not allow.
    explicit CapturedErrors(const std::string& path)
        : saved_(dup(2)), file_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {
        if (saved_ < 0 || file_ < 0 || dup2(file_, 2) < 0) ADD_FAILURE() << "cannot capture standard error";
    }
    // Descriptor 2 is put back first, while the duplicate is still open; after that both helper
    // descriptors can go.
    ~CapturedErrors() {
        dup2(saved_, 2);
        close(saved_);
        close(file_);
    }
    // A copy would restore descriptor 2 and close the same two descriptors a second time.
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

private:
    // The members are initialised in this order, whatever the constructor's list says, so saved_
    // must stay before file_.
    int saved_;
    int file_;
};

// Converts `input`, from byte `start` on, into a file (or into out_path),
// cut as split says; threads 1 is the one pass.
Converted convert(const std::string& input, Mode mode, const bvconv::RangeSplit& split, off_t start = 0,
                  const std::string& out_path = "") {
    const Folder folder;
    const int in = open(folder.write("in", input).c_str(), O_RDONLY);
    const std::string output = out_path.empty() ? folder / "out" : out_path;
    const int out_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(in, 0);
    EXPECT_GE(out_fd, 0);
    // The start is handed over as the descriptor's own position, not as an argument: the
    // converters have to find it there.
    EXPECT_EQ(lseek(in, start, SEEK_SET), start);
    Converted run;
    {
        // Declared before out and messages and so destroyed after them: descriptor 2 points at the
        // file for their whole lives. The block ends before "err" is read below, with standard
        // error already restored.
        const CapturedErrors captured(folder / "err");
        const std::size_t slack = mode == Mode::lines ? bvconv::output_slack : bvconv::text_output_slack;
        bvconv::OutputBuffer out(out_fd, std::size_t{1} << 17, slack);
        bvconv::Messages messages(out, false, encoding_of(mode));
        if (mode == Mode::lines) {
            const bvconv::Outcome outcome = bvconv::convert_stream(in, bvid::Target::other, out, messages, split);
            run.lines = outcome.lines;
            run.failed = outcome.failed;
            run.read_failed = outcome.read_failed;
            run.write_failed = outcome.write_failed;
        } else {
            bvconv::RangeSplit any_text = split;
            any_text.dense_text_only = false;  // the tests' texts are cut whatever they hold
            const bvconv::TextOutcome outcome =
                bvconv::rewrite_stream(in, bvid::Target::other, encoding_of(mode), out, messages, any_text);
            run.read_failed = outcome.read_failed;
            run.write_failed = outcome.write_failed;
        }
        messages.write_out();
        // Taken after write_out, as the last thing asked of the buffer, so that it stands for the
        // whole run and not just for the conversion.
        run.write_error = out.error();
    }
    // Moving by 0 from the current place returns the position without changing it. It must be
    // asked before the close, on the descriptor the conversion used.
    run.offset_after = lseek(in, 0, SEEK_CUR);
    close(in);
    close(out_fd);
    if (out_path.empty()) run.out = folder.read("out");
    run.err = folder.read("err");
    return run;
}

void expect_same(const Converted& cut, const Converted& whole) {
    // Compared inside EXPECT_TRUE so that a difference prints two sizes, not two whole outputs;
    // the messages are short enough to be printed by EXPECT_EQ.
    EXPECT_TRUE(cut.out == whole.out) << "output differs: " << cut.out.size() << " bytes, not " << whole.out.size();
    EXPECT_EQ(cut.err, whole.err);
    EXPECT_EQ(cut.lines, whole.lines);
    EXPECT_EQ(cut.failed, whole.failed);
    EXPECT_EQ(cut.read_failed, whole.read_failed);
    EXPECT_EQ(cut.write_failed, whole.write_failed);
    EXPECT_EQ(cut.write_error, whole.write_error);
    EXPECT_EQ(cut.offset_after, whole.offset_after);
}

// One thread, with blocks of 131,072 bytes: the run that the cut ones are measured against.
constexpr bvconv::RangeSplit one_pass{std::size_t{1} << 17, 1};

std::string id_of(std::uint64_t av) {
    // The id is value-initialised, so the string is made of defined bytes even where encode leaves
    // it alone; the result of encode is not looked at.
    bvid::Id id{};
    (void)bvid::encode(av, id);
    return std::string(id.data(), id.size());
}

// Lines of every shape: numbers and ids as users write them, CR LF line
// ends, blank lines, white space, links, errors and a byte-order mark.
std::string random_lines(std::size_t count, std::mt19937_64& random) {
    // The byte-order mark is a literal of its own because a \x escape takes all the hex digits
    // after it: "\xBF170001" in one piece would be a single escape. "BV17x411w7K" is a well-formed
    // id with its last character missing.
    static const char* const others[] = {"",
                                         " 170001",
                                         "av",
                                         "12345678901234567",
                                         "BV1zzzzzzzzz",
                                         "BV17x411w7K",
                                         "https://b23.tv/BV17x411w7KC",
                                         "https://www.bilibili.com/video/av170001/?p=2",
                                         ("\xEF\xBB\xBF"
                                          "170001"),
                                         "bad \xE6\x94\xB6 line \xFF"};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // The mask keeps the number from exceeding max_av, and the shift by 0 to 50 bits brings in
        // numbers of few digits as well as long ones.
        const std::uint64_t av = (random() & bvid::max_av) >> (random() % 51);
        switch (random() % 4) {
            case 0:
                text += std::to_string(av);
                break;
            case 1:
                text += "av" + std::to_string(av);
                break;
            case 2:
                text += id_of(av);
                break;
            default:
                text += others[random() % std::size(others)];
        }
        // About one line in five ends in CR LF, whatever it holds. The last line gets an end too,
        // so a case that wants none adds its own tail after the call.
        text += random() % 5 == 0 ? "\r\n" : "\n";
    }
    return text;
}

struct Case {
    const char* name;
    Mode mode;
    std::string input;
    std::size_t smallest_block;  // blocks of fewer bytes would take too long here
};

std::vector<Case> cases() {
    // One generator with a fixed seed feeds all the cases: a run can be repeated, but adding or
    // moving a draw changes the texts made after it.
    std::mt19937_64 random(27);
    const std::string too_long(bvconv::max_line_length + 10, 'x');
    std::string text;
    // The words are joined with nothing between them, so ids also meet text that touches them:
    // "BV1" can be followed at once by "av170001".
    static const char* const words[] = {"see ",
                                        "av170001",
                                        "BV17x411w7KC",
                                        "https://www.bilibili.com/video/BV17x411w7KC/?p=2 ",
                                        "\xE6\x94\xB6\xE8\x97\x8F",  // UTF-8 Chinese
                                        "(av2)",
                                        "\n",
                                        "\r\n",
                                        "\n\n",
                                        "BV1",
                                        "xav170001"};
    for (int i = 0; i < 3000; ++i) text += words[random() % std::size(words)];
    // The lone \xFE pairs with whatever word comes next. Before "av170001" it takes the "a" (0x61)
    // as its trail byte, so what looks like an id has lost its first letter; a range that began
    // between the two bytes would see the id whole.
    std::string gbk;
    static const char* const gbk_words[] = {
        "\xCA\xD5\xB2\xD8",  // GBK Chinese
        "av170001",         "\n", "BV17x411w7KC", "\xB5\x20", "\x81\x0A", "\xFE", " "};
    for (int i = 0; i < 3000; ++i) gbk += gbk_words[random() % std::size(gbk_words)];
    // Double-byte text of any bytes: lead bytes before LF, before ids and
    // before bytes that do and do not trail.
    std::string double_byte;
    static const char* const double_byte_words[] = {"av170001", "\n", "BV17x411w7KC", " ", "\r\n"};
    // About a third of the steps add a word and the rest a single byte from 0x80 to 0xFF. The same
    // text serves Big5, Shift_JIS and UHC, which pair those bytes differently.
    for (int i = 0; i < 6000; ++i) {
        if (random() % 3 == 0)
            double_byte += double_byte_words[random() % std::size(double_byte_words)];
        else
            double_byte += static_cast<char>(0x80 + random() % 0x80);
    }
    // The last case has no line end in its 10,010 bytes, so there is no place to cut it between
    // lines. Its smallest block of 7 means that 13 is the first size tried, as the sizes go 5, 13.
    return {
        {"lines", Mode::lines, random_lines(800, random), 1},
        {"lines without a last line end", Mode::lines, random_lines(300, random) + "170001", 1},
        {"a byte-order mark first", Mode::lines, "\xEF\xBB\xBF" + random_lines(300, random), 1},
        {"only line ends", Mode::lines, std::string(500, '\n'), 1},
        {"a line too long among others", Mode::lines,
         random_lines(100, random) + too_long + "\n" + random_lines(100, random), 512},
        {"a line too long last, cut off", Mode::lines, random_lines(100, random) + too_long, 512},
        {"text", Mode::utf8_text, text, 1},
        {"text in GBK", Mode::gbk_text, gbk, 1},
        {"text in Big5", Mode::big5_text, double_byte, 1},
        {"text in Shift_JIS", Mode::shift_jis_text, double_byte, 1},
        {"text in UHC", Mode::uhc_text, double_byte, 1},
        {"text of one line", Mode::utf8_text, std::string(5000, 'y') + " av170001 " + std::string(5000, 'y'), 7},
    };
}

// The ranges themselves: whole lines, in order, each given once, the lines
// before each counted.
TEST(FileRanges, RangesAreWholeLinesInTurn) {
    std::mt19937_64 random(11);
    // The second input has a line of 3,000 bytes, longer than the largest block of 1,000, and ends
    // without a line end. The third has 700 bytes, so with blocks of 1,000 it takes the branch
    // where nothing is cut.
    const std::string inputs[] = {random_lines(300, random), std::string(3000, 'z') + "\nab\n" + std::string(50, 'z'),
                                  std::string(700, '\n')};
    for (const std::string& input : inputs) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{16}, std::size_t{1000}}) {
            for (const unsigned threads : {2U, 3U}) {
                SCOPED_TRACE(std::to_string(block) + " " + std::to_string(threads));
                const Folder folder;
                const int in = open(folder.write("in", input).c_str(), O_RDONLY);
                bvconv::OutputBuffer out(open("/dev/null", O_WRONLY), 1024, 1024);
                bvconv::Messages messages(out, false, bvid::TextEncoding::utf8);
                // One string for each worker id, so that threads reading at the same time share
                // none. The second callback finds its range in the same slot, which relies on a
                // worker not starting another range before that callback has run.
                std::string read[bvconv::RangeSplit::max_threads];
                std::string whole;
                std::size_t ranges = 0;
                const bool cut = bvconv::convert_in_ranges(
                    in, {block, threads}, 0, 1024, out, messages,
                    [&](bvconv::RangeWorker& worker) {
                        std::string& range = read[worker.id];
                        range.clear();
                        for (;;) {
                            const bvconv::InputReader::Block got = worker.input.next();
                            EXPECT_EQ(got.result.error, 0);
                            if (got.result.size == 0) break;
                            range.append(got.data, got.result.size);
                        }
                        return false;
                    },
                    [&](bvconv::RangeWorker& worker) {
                        const std::string& range = read[worker.id];
                        // Counting the calls shows that they come in file order from 0, with no
                        // range skipped or given twice.
                        EXPECT_EQ(worker.index, ranges);
                        // Recounted from the text joined so far. In the second input, a range that
                        // starts at "ab" has to report 1.
                        EXPECT_EQ(worker.line_ends_before,
                                  static_cast<unsigned long long>(std::count(whole.begin(), whole.end(), '\n')));
                        // A range may start at the beginning of the input or right after a line
                        // end, and nowhere else.
                        EXPECT_TRUE(whole.empty() || whole.back() == '\n');
                        whole += range;
                        ++ranges;
                    });
                // Not a file of one block: one pass reads it.
                EXPECT_EQ(cut, input.size() > block);
                if (cut) {
                    EXPECT_TRUE(whole == input);
                    EXPECT_GT(ranges, 1U);
                    EXPECT_EQ(lseek(in, 0, SEEK_CUR), static_cast<off_t>(input.size()));
                } else {
                    EXPECT_EQ(ranges, 0U);
                    // A file that was not cut must not have been moved in, since the one pass that
                    // follows reads from the descriptor's position.
                    EXPECT_EQ(lseek(in, 0, SEEK_CUR), 0);
                }
                close(in);
                // The descriptor was opened inside the argument of out, so out.fd() is the way
                // back to it.
                close(out.fd());
            }
        }
    }
}

TEST(FileRanges, CutAnywhereTheyConvertAsOnePass) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Converted whole = convert(c.input, c.mode, one_pass);
        // The reference run is checked by itself first; otherwise two runs that fail alike would
        // count as equal.
        EXPECT_FALSE(whole.read_failed || whole.write_failed);
        EXPECT_EQ(whole.offset_after, static_cast<off_t>(c.input.size()));
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{13},
                                        std::size_t{64}, std::size_t{512}, std::size_t{4096}}) {
            // A block as large as the input gives no cut, and one pass would be compared with
            // itself. For the 500 line ends this leaves out 512 and 4096, so 64 is the largest
            // block used.
            if (block < c.smallest_block || block >= c.input.size()) continue;
            for (const unsigned threads : {2U, 3U}) {
                SCOPED_TRACE("blocks of " + std::to_string(block) + ", " + std::to_string(threads) + " threads");
                expect_same(convert(c.input, c.mode, {block, threads}), whole);
            }
        }
    }
}

// Started where an earlier reader left the file, and left at its end.
TEST(FileRanges, StartWhereTheFileWasLeft) {
    std::mt19937_64 random(3);
    const std::string input = random_lines(400, random);
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{16}}) {
        // Besides three fixed places, the starts lie just before, at and just after the first
        // block's end: 15, 16 and 17 for blocks of 16. Many of them fall inside a line, whose rest
        // is then the first line converted.
        for (const off_t start : {off_t{1}, off_t{7}, static_cast<off_t>(block) - 1, static_cast<off_t>(block),
                                  static_cast<off_t>(block) + 1, off_t{100}}) {
            SCOPED_TRACE(std::to_string(start) + " into blocks of " + std::to_string(block));
            const Converted whole = convert(input, Mode::lines, one_pass, start);
            // The position is counted from the beginning of the file, so it is the full size
            // whatever the start was.
            EXPECT_EQ(whole.offset_after, static_cast<off_t>(input.size()));
            expect_same(convert(input, Mode::lines, {block, 2}, start), whole);
            expect_same(convert(input, Mode::utf8_text, {block, 3}, start),
                        convert(input, Mode::utf8_text, one_pass, start));
        }
    }
}

// A thread that runs out of memory: the ranges before its range are all
// written, the others dropped, and then the caller hears of it.
TEST(FileRanges, OutOfMemoryInOneRangeKeepsTheRangesBefore) {
    std::mt19937_64 random(8);
    const std::string input = random_lines(300, random);
    constexpr std::size_t failing = 5;
    // Which thread takes which range differs from run to run, so the test is repeated to meet
    // several orders.
    for (int run = 0; run < 20; ++run) {
        const Folder folder;
        const int in = open(folder.write("in", input).c_str(), O_RDONLY);
        bvconv::OutputBuffer out(open("/dev/null", O_WRONLY), 1024, 1024);
        bvconv::Messages messages(out, false, bvid::TextEncoding::utf8);
        // Filled without a lock, which relies on the second callback being called for one range at
        // a time.
        std::vector<std::size_t> tallied;
        bool thrown = false;
        try {
            (void)bvconv::convert_in_ranges(
                in, {16, 3}, 0, 1024, out, messages,
                [&](bvconv::RangeWorker& worker) -> bool {
                    // Range 5 throws at once while range 0 sleeps 1,000 microseconds and range 4
                    // sleeps 200, so the failure tends to come before the earlier ranges are done.
                    // The std::min keeps the unsigned subtraction from wrapping: for range 7 it
                    // gives 5 - 5, no sleep at all.
                    if (worker.index == failing) throw std::bad_alloc();
                    // The ranges before take longer than the failing one.
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(200 * (failing - std::min(worker.index, failing))));
                    return false;
                },
                [&](bvconv::RangeWorker& worker) { tallied.push_back(worker.index); });
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown);
        // Ranges after the failing one may already have been converted by the other threads; they
        // must still not reach this callback.
        EXPECT_EQ(tallied, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
        close(in);
        close(out.fd());
    }
}

// A descriptor whose every read fails (open for writing only): the first
// range stops them all, even when its conversion says nothing of it.
TEST(FileRanges, AFailedReadStopsThemAll) {
    std::mt19937_64 random(9);
    const Folder folder;
    const int in = open(folder.write("in", random_lines(300, random)).c_str(), O_WRONLY);
    bvconv::OutputBuffer out(open("/dev/null", O_WRONLY), 1024, 1024);
    bvconv::Messages messages(out, false, bvid::TextEncoding::utf8);
    std::vector<std::size_t> tallied;
    const bool cut = bvconv::convert_in_ranges(
        in, {16, 2}, 0, 1024, out, messages,
        [&](bvconv::RangeWorker& worker) {
            EXPECT_EQ(worker.input.next().result.error, EBADF);
            return false;  // as if it had not seen the error
        },
        [&](bvconv::RangeWorker& worker) {
            // The reader remembers the failed read, so it is still known in the range's turn
            // although the conversion returned false.
            EXPECT_TRUE(worker.input.failed());
            tallied.push_back(worker.index);
        });
    // The file counts as cut even though nothing could be read: true means that the ranges have
    // dealt with it, error included, and that no single pass should follow.
    EXPECT_TRUE(cut);
    EXPECT_EQ(tallied, std::vector<std::size_t>{0});
    close(in);
    close(out.fd());
}

// Messages are kept until their range's turn, but never many of them: past
// Messages::kept_at_most bytes the range waits for its turn and says them.
// All come out, in the order of the ranges.
TEST(FileRanges, FewMessagesAreKeptAndAllAreSaidInOrder) {
    std::mt19937_64 random(4);
    const Folder folder;
    const int in = open(folder.write("in", random_lines(200, random)).c_str(), O_RDONLY);
    bvconv::OutputBuffer out(open("/dev/null", O_WRONLY), 1024, 1024);
    std::size_t most_kept[bvconv::RangeSplit::max_threads] = {};  // by each thread
    std::size_t ranges = 0;
    {
        const CapturedErrors captured(folder / "err");
        bvconv::Messages messages(out, false, bvid::TextEncoding::utf8);
        (void)bvconv::convert_in_ranges(
            in, {512, 3}, 0, 1024, out, messages,
            [&](bvconv::RangeWorker& worker) {
                // 2 MB of messages a range.
                for (int i = 0; i < 20000; ++i) {
                    worker.messages.say("range " + std::to_string(worker.index) + " message " + std::to_string(i) +
                                        std::string(70, '.'));
                    // Measured after every message, since the kept bytes can shrink again once the
                    // range's turn comes; a look at the end would miss the peak.
                    most_kept[worker.id] = std::max(most_kept[worker.id], worker.kept.size());
                }
                return false;
            },
            [&](bvconv::RangeWorker&) { ++ranges; });
        // Has to come before the block ends, while descriptor 2 still points at the file that is
        // read below.
        messages.write_out();
    }
    // The limit is 1,048,576 bytes, about half of what one range says (20,000 messages of some 100
    // bytes), so a thread that kept a whole range would be over it.
    EXPECT_LT(*std::max_element(std::begin(most_kept), std::end(most_kept)), std::size_t{1} << 20);
    std::string expected;
    // With more than three ranges for three threads, at least one thread has to take a second
    // range after its first has had its turn.
    EXPECT_GT(ranges, 3U);
    for (std::size_t range = 0; range < ranges; ++range)
        for (int i = 0; i < 20000; ++i)
            expected += "bvconv: range " + std::to_string(range) + " message " + std::to_string(i) +
                        std::string(70, '.') + "\n";
    EXPECT_TRUE(folder.read("err") == expected) << folder.read("err").size() << " bytes, not " << expected.size();
    close(in);
    close(out.fd());
}

// A failed write stops every range after it, as it stops one pass.
TEST(FileRanges, AFailedWriteStopsThemAll) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    std::mt19937_64 random(5);
    // At least 200,000 bytes, as each line has its line end: more than the 131,072-byte output
    // buffer, so writing does not wait for the end of the input.
    const std::string input = random_lines(200000, random);
    for (const Mode mode : {Mode::lines, Mode::utf8_text}) {
        const Converted whole = convert(input, mode, one_pass, 0, "/dev/full");
        EXPECT_TRUE(whole.write_failed);
        EXPECT_EQ(whole.write_error, ENOSPC);
        // Blocks of 4,096 bytes make dozens of ranges. Just the failure and its error are compared
        // with the one pass; the counts, the messages and the file's offset are left out here.
        const Converted cut = convert(input, mode, {4096, 2}, 0, "/dev/full");
        EXPECT_TRUE(cut.write_failed);
        EXPECT_EQ(cut.write_error, ENOSPC);
    }
}

}  // namespace
