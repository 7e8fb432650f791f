// Nanoseconds an id: encoding, decoding, and whole lines through the parser.
// Bytes a second of the text rewriter on running text with an identifier
// about every 150 bytes, in UTF-8 and in GBK, on each implementation this
// machine has, beside a plain copy of the same bytes in the same pieces.
// The ids, lines and texts are those bvconv's benchmarks time (bench/corpus).
// (bvid_many_bench times the calls for many ids.)
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bvid/id51.h"
#include "bvid/implementation.h"
#include "bvid/parse.h"
#include "bvid/text.h"
#include "corpus.h"

namespace {

// The benchmarks' numbers and ids (bench/corpus), 4096 of each.
constexpr std::size_t count = 4096;
const std::vector<std::uint64_t> numbers = bench_corpus::numbers(count);

std::vector<std::string> ids() {
    std::vector<std::string> result;
    for (const std::uint64_t n : numbers) result.push_back(bench_corpus::id_of(n));
    return result;
}

void Encode(benchmark::State& state) {
    std::size_t i = 0;
    bvid::Id id{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(bvid::encode(numbers[i++ & (count - 1)], id));
        benchmark::DoNotOptimize(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Encode);

void Decode(benchmark::State& state) {
    const std::vector<std::string> all = ids();
    std::size_t i = 0;
    std::uint64_t av = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bvid::decode(all[i++ & (count - 1)], av));
        benchmark::DoNotOptimize(av);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Decode);

// The lines of make_bench_input av and bv: numbers in their three forms, or ids.
template <bool of_ids>
void ConvertLine(benchmark::State& state) {
    std::vector<std::string> lines = ids();
    if (!of_ids)
        for (std::size_t i = 0; i < count; ++i) lines[i] = bench_corpus::number_line(numbers[i], i);
    std::size_t i = 0;
    char out[bvid::max_converted_length];
    for (auto _ : state) {
        const bvid::Parsed parsed = bvid::parse(lines[i++ & (count - 1)]);
        benchmark::DoNotOptimize(bvid::write_converted(parsed, out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConvertLine<false>)->Name("ConvertLine/number");
BENCHMARK(ConvertLine<true>)->Name("ConvertLine/id");

// ---- text ----------------------------------------------------------------

// The first 8 MiB of the running text of make_bench_input text, in UTF-8
// or, as bench/bvconv/throughput.sh has it, in GBK.
std::string running_text(bvid::TextEncoding encoding, std::size_t gap) {
    std::string utf8 = bench_corpus::running_text(8 << 20, gap).bytes;
    if (encoding == bvid::TextEncoding::utf8) return utf8;
    const iconv_t to_gbk = iconv_open("GBK", "UTF-8");
    if (to_gbk == reinterpret_cast<iconv_t>(-1)) {
        std::perror("bvid_bench: iconv_open GBK");
        std::exit(1);
    }
    std::string gbk(utf8.size(), '\0');  // no character is longer in GBK
    char* in = utf8.data();
    std::size_t in_left = utf8.size();
    char* out = gbk.data();
    std::size_t out_left = gbk.size();
    if (iconv(to_gbk, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
        std::perror("bvid_bench: the text in GBK");
        std::exit(1);
    }
    iconv_close(to_gbk);
    gbk.resize(gbk.size() - out_left);
    return gbk;
}

constexpr std::size_t piece_size = 128 * 1024;

void rewrite_text(benchmark::State& state, const std::string& implementation, bvid::TextEncoding encoding,
                  std::size_t gap) {
    const bvid::ImplementationChoice choice = bvid::choose_implementation(implementation);
    if (!choice.chosen) {
        state.SkipWithError(choice.error.c_str());
        return;
    }
    const std::string text = running_text(encoding, gap);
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
// implementation available: the inputs text, gbk and sparse of
// bench/bvconv/throughput.sh.
const int text_benchmarks = [] {
    struct Kind {
        const char* name;
        bvid::TextEncoding encoding;
        std::size_t gap;
    };
    static constexpr Kind kinds[] = {{"utf8", bvid::TextEncoding::utf8, 150},
                                     {"gbk", bvid::TextEncoding::gbk, 150},
                                     {"utf8_sparse", bvid::TextEncoding::utf8, 10000},
                                     {"gbk_sparse", bvid::TextEncoding::gbk, 10000}};
    for (const bvid::Implementation& implementation : bvid::implementations()) {
        if (!implementation.available) continue;
        const std::string name(implementation.name);
        for (const Kind& kind : kinds)
            benchmark::RegisterBenchmark(
                ("RewriteText/" + name + "/" + kind.name).c_str(),
                [name, kind](benchmark::State& state) { rewrite_text(state, name, kind.encoding, kind.gap); })
                ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

// The floor: the same bytes copied in the same pieces.
void CopyText(benchmark::State& state) {
    const std::string text = running_text(bvid::TextEncoding::utf8, 150);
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
