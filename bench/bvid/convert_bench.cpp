// Nanoseconds an id: encoding, decoding, and whole lines through the parser.
// Bytes a second of the text rewriter on running text with an identifier
// every few hundred bytes, in UTF-8 and in GBK, on each implementation this
// machine has, beside a plain copy of the same bytes in the same pieces.
// (bvid_many_bench times the calls for many ids.)
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bvid/id51.h"
#include "bvid/implementation.h"
#include "bvid/parse.h"
#include "bvid/text.h"

namespace {

std::vector<std::uint64_t> random_numbers() {
    std::mt19937_64 random(1);
    std::uniform_int_distribution<std::uint64_t> any(0, bvid::max_av);
    std::vector<std::uint64_t> numbers(4096);
    for (auto& n : numbers) n = any(random);
    return numbers;
}

std::vector<std::string> random_ids() {
    std::vector<std::string> ids;
    for (const auto n : random_numbers()) {
        bvid::Id id{};
        if (bvid::encode(n, id)) ids.emplace_back(id.data(), id.size());
    }
    return ids;
}

void Encode(benchmark::State& state) {
    const auto numbers = random_numbers();
    std::size_t i = 0;
    bvid::Id id{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(bvid::encode(numbers[i++ & 4095], id));
        benchmark::DoNotOptimize(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Encode);

void Decode(benchmark::State& state) {
    const auto ids = random_ids();
    std::size_t i = 0;
    std::uint64_t av = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bvid::decode(ids[i++ & 4095], av));
        benchmark::DoNotOptimize(av);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Decode);

template <bool ids>
void ConvertLine(benchmark::State& state) {
    std::vector<std::string> lines;
    if (ids) {
        lines = random_ids();
    } else {
        for (const auto n : random_numbers()) lines.push_back(std::to_string(n));
    }
    std::size_t i = 0;
    char out[bvid::max_converted_length];
    for (auto _ : state) {
        const bvid::Parsed parsed = bvid::parse(lines[i++ & 4095]);
        benchmark::DoNotOptimize(bvid::write_converted(parsed, out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConvertLine<false>)->Name("ConvertLine/number");
BENCHMARK(ConvertLine<true>)->Name("ConvertLine/id");

// ---- text ----------------------------------------------------------------

std::string id_of(std::uint64_t av) {
    bvid::Id id{};
    if (!bvid::encode(av, id)) std::abort();
    return std::string(id.data(), id.size());
}

// Chinese characters: UTF-8 from sentences, or GBK double-byte characters
// (most of them common ones, one in 200 from the extension whose trailing
// byte lies in the ASCII range, letters included).
std::string chinese_sentence(std::mt19937_64& random, bvid::TextEncoding encoding) {
    static const std::string utf8[] = {"这个视频真的很好看，推荐大家去看一下。",
                                       "昨天晚上和朋友一起看了直播，弹幕非常热闹。",
                                       "我觉得这一期的剪辑比上一期更有意思，音乐也选得不错。",
                                       "有没有人知道片尾那首歌叫什么名字？",
                                       "收藏了，等有空的时候再慢慢看。",
                                       "第二集的内容在这里：",
                                       "【合集】",
                                       "UP主更新得好快，"};
    if (encoding == bvid::TextEncoding::utf8) return utf8[random() % std::size(utf8)];
    std::string sentence;
    const std::size_t characters = 8 + random() % 20;
    for (std::size_t i = 0; i < characters; ++i) {
        const std::uint64_t r = random();
        if (r % 200 == 0) {
            sentence += static_cast<char>(0x81 + r / 200 % 32);
            sentence += static_cast<char>(0x40 + r / 6400 % 63);
        } else {
            sentence += static_cast<char>(0xB0 + r / 200 % 40);
            sentence += static_cast<char>(0xA1 + r / 8000 % 94);
        }
    }
    return sentence + "\xA1\xA3";  // 。
}

// An identifier after every 3 to 7 sentences (a few hundred bytes), or after
// `spread` times as many.
std::string running_text(bvid::TextEncoding encoding, std::size_t bytes, std::uint64_t spread = 1) {
    static const std::string english[] = {"The second half is where it gets interesting. ",
                                          "Thanks for the upload, the subtitles help a lot. ",
                                          "See the notes below for the full list of sources. ",
                                          "I watched this three times and still found new details. ",
                                          "Timestamps: 00:42 intro, 03:15 main part, 12:03 outro. "};
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::uint64_t> any_av(1, bvid::max_av);
    std::string text;
    while (text.size() < bytes) {
        const std::uint64_t pick = random();
        for (std::uint64_t i = 0; i < (3 + pick % 5) * spread; ++i)
            text += random() % 3 == 0 ? english[random() % std::size(english)] : chinese_sentence(random, encoding);
        const std::uint64_t av = any_av(random);
        // Appended a part at a time (g++ 12 warns falsely on chains of +).
        const std::size_t form = pick / 8 % 4;  // two of BV ids, two of AV numbers
        const char* const before[] = {"https://www.bilibili.com/video/", " ", "(av", "AV"};
        const char* const after[] = {"/?p=2 ", " ", ") ", ","};
        text.append(before[form]).append(form < 2 ? id_of(av) : std::to_string(av)).append(after[form]);
        if (pick % 3 == 0) text += '\n';
    }
    return text;
}

constexpr std::size_t piece_size = 128 * 1024;

void rewrite_text(benchmark::State& state, const std::string& implementation, bvid::TextEncoding encoding,
                  std::uint64_t spread) {
    const bvid::ImplementationChoice choice = bvid::choose_implementation(implementation);
    if (!choice.chosen) {
        state.SkipWithError(choice.error.c_str());
        return;
    }
    const std::string text = running_text(encoding, 8 << 20, spread);
    std::vector<char> out(bvid::TextRewriter::max_output(piece_size));
    for (auto _ : state) {
        bvid::TextRewriter rewriter(bvid::Target::other, encoding);
        for (std::size_t at = 0; at < text.size(); at += piece_size) {
            benchmark::DoNotOptimize(rewriter.feed(std::string_view(text).substr(at, piece_size), out.data()));
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(rewriter.finish(out.data()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// RewriteText/<implementation>/utf8, gbk, and the same with ids some ten
// kilobytes apart (nearly all of the time then goes to the scan), for each
// implementation available.
const int text_benchmarks = [] {
    struct Kind {
        const char* name;
        bvid::TextEncoding encoding;
        std::uint64_t spread;
    };
    static constexpr Kind kinds[] = {{"utf8", bvid::TextEncoding::utf8, 1},
                                     {"gbk", bvid::TextEncoding::gbk, 1},
                                     {"utf8_sparse", bvid::TextEncoding::utf8, 40},
                                     {"gbk_sparse", bvid::TextEncoding::gbk, 40}};
    for (const bvid::Implementation& implementation : bvid::implementations()) {
        if (!implementation.available) continue;
        const std::string name(implementation.name);
        for (const Kind& kind : kinds)
            benchmark::RegisterBenchmark(
                ("RewriteText/" + name + "/" + kind.name).c_str(),
                [name, kind](benchmark::State& state) { rewrite_text(state, name, kind.encoding, kind.spread); })
                ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

// The floor: the same bytes copied in the same pieces.
void CopyText(benchmark::State& state) {
    const std::string text = running_text(bvid::TextEncoding::utf8, 8 << 20);
    std::vector<char> out(piece_size);
    for (auto _ : state) {
        for (std::size_t at = 0; at < text.size(); at += piece_size) {
            std::memcpy(out.data(), text.data() + at, std::min(piece_size, text.size() - at));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(CopyText)->Unit(benchmark::kMillisecond);

}  // namespace
