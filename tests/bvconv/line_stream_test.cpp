// bvconv's line mode in-process, on every implementation of the library
// this machine has: numbers and ids in runs of every length, lines of other
// shapes and messages among them, across many reads, give the same output
// and messages as on the fallback.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "batch_converter.h"
#include "bvid/id51.h"
#include "messages.h"
#include "output_buffer.h"
#include "support/each_implementation.h"

namespace {

// The whole line stream of a file through one implementation, messages in
// the output.
std::string stream_through(const std::string& implementation, const std::string& input_path,
                           const std::string& output_path, bvid::Target target) {
    const each_implementation::Using chosen(implementation);
    std::FILE* const in = std::fopen(input_path.c_str(), "rb");
    std::FILE* const out_file = std::fopen(output_path.c_str(), "wb");
    if (in == nullptr || out_file == nullptr) throw std::runtime_error("cannot open the test's files");
    {
        bvconv::OutputBuffer out(fileno(out_file), std::size_t{1} << 17, bvconv::output_slack);
        bvconv::Messages messages(out, true, bvid::TextEncoding::utf8);
        const bvconv::Outcome outcome = bvconv::convert_stream(fileno(in), target, out, messages);
        EXPECT_FALSE(outcome.read_failed || outcome.write_failed);
    }
    std::fclose(in);
    std::fclose(out_file);
    std::FILE* const back = std::fopen(output_path.c_str(), "rb");
    std::string result;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, back)) > 0;) result.append(buffer, got);
    std::fclose(back);
    return result;
}

// A line of a number or an id as users write them, or one of another shape.
std::string random_line(bool id, std::mt19937_64& random) {
    const std::uint64_t av = (random() & bvid::max_av) >> (random() % 51);
    const std::string line_end = random() % 4 == 0 ? "\r\n" : "\n";
    if (id) {
        bvid::Id encoded{};
        (void)bvid::encode(av, encoded);
        return (random() % 2 == 0 ? "BV" : "bv") + std::string(encoded.data() + 2, 10) + line_end;
    }
    static const char* const prefixes[] = {"", "av", "AV"};
    return prefixes[random() % 3] + std::string(random() % 4 == 0 ? 1 : 0, '0') + std::to_string(av) + line_end;
}
const char* const other_lines[] = {"",
                                   " 170001",
                                   "av",
                                   "12345678901234567",
                                   "2251799813685248",
                                   "BV1zzzzzzzzz",
                                   "BV17x411w7K",
                                   "BV17x411w7K0\r",
                                   "https://b23.tv/BV17x411w7KC",
                                   "\xEF\xBB\xBF"};

TEST(LineStream, EachImplementationWritesWhatTheFallbackWrites) {
    std::mt19937_64 random(9);
    std::string text;
    for (int run = 0; run < 4000; ++run) {
        const auto length = random() % 40;
        const bool ids = random() % 2 == 0;
        for (std::uint64_t i = 0; i < length; ++i) text += random_line(ids, random);
        if (random() % 3 == 0) text += std::string(other_lines[random() % std::size(other_lines)]) + "\n";
    }
    text += "170001";  // no line end at the end
    const std::string input = testing::TempDir() + "line_stream_input";
    const std::string output = testing::TempDir() + "line_stream_output";
    {
        std::FILE* const f = std::fopen(input.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (const bvid::Target target : {bvid::Target::other, bvid::Target::bv, bvid::Target::av}) {
        const std::string line_by_line = stream_through("fallback", input, output, target);
        ASSERT_GT(line_by_line.size(), text.size() / 2);
        for (const std::string& implementation : each_implementation::available())
            EXPECT_TRUE(stream_through(implementation, input, output, target) == line_by_line)
                << implementation << ", target " << static_cast<int>(target);
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
}

}  // namespace
