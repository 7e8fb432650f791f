// bvconv's work for one line, without reading or writing: the library's
// LineConverter on a block of lines of one kind, on each implementation
// this machine has (eight at a time where it can, else line by line), and
// the general parser that other lines go through.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batch_converter.h"
#include "bvid/id51.h"
#include "bvid/implementation.h"
#include "bvid/lines.h"
#include "corpus.h"

namespace {

// The lines of make_bench_input av or bv (bench/corpus), 4096 of them, one
// after the other as bvconv reads them, each after `prefix`.
std::string lines_of(bool ids, const char* prefix) {
    constexpr std::size_t count = 4096;
    const std::vector<std::uint64_t> numbers = bench_corpus::numbers(count);
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text.append(prefix)
            .append(ids ? bench_corpus::id_of(numbers[i]) : bench_corpus::number_line(numbers[i], i))
            .append("\n");
    return text;
}

void run_converter(benchmark::State& state, const std::string& implementation, const std::string& text) {
    const bvid::ImplementationChoice choice = bvid::choose_implementation(implementation);
    if (!choice.chosen) {
        state.SkipWithError(choice.error.c_str());
        return;
    }
    std::vector<char> out(text.size() * 2 + 256);
    bvid::LineConverter converter;
    std::size_t lines = 0;
    for (auto _ : state) {
        const bvid::LineConverter::Result done = converter.convert(text, out.data(), out.size());
        if (done.read != text.size()) {
            state.SkipWithError("a line was left to the parser");
            return;
        }
        lines += done.lines;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void run_general(benchmark::State& state, const std::string& text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = text.find('\n', start);
        lines.emplace_back(text.data() + start, stop - start);
        start = stop + 1;
    }
    char out[bvconv::max_output_line];
    for (auto _ : state) {
        for (const std::string_view line : lines) {
            bvid::Parsed parsed;
            benchmark::DoNotOptimize(bvconv::convert_line(line, bvid::Target::other, out, parsed));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void GeneralNumber(benchmark::State& state) { run_general(state, lines_of(false, " ")); }
void GeneralId(benchmark::State& state) { run_general(state, lines_of(true, " ")); }

// Line/<implementation>/number and /id for each implementation available.
const int registered = [] {
    for (const bvid::Implementation& implementation : bvid::implementations()) {
        if (!implementation.available) continue;
        const std::string name(implementation.name);
        benchmark::RegisterBenchmark(("Line/" + name + "/number").c_str(), [name](benchmark::State& state) {
            run_converter(state, name, lines_of(false, ""));
        });
        benchmark::RegisterBenchmark(("Line/" + name + "/id").c_str(), [name](benchmark::State& state) {
            run_converter(state, name, lines_of(true, ""));
        });
    }
    return 0;
}();

BENCHMARK(GeneralNumber)->Name("Line/parser/number");
BENCHMARK(GeneralId)->Name("Line/parser/id");

}  // namespace
