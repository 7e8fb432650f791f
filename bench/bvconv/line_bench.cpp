// bvconv's work for one line, without reading or writing: the library's
// LineConverter on a block of lines of one kind, on each implementation
// this machine has (eight at a time where it can, else line by line), and
// the general parser that other lines go through.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "batch_converter.h"
#include "bvid/id51.h"
#include "bvid/implementation.h"
#include "bvid/lines.h"

namespace {

// 4096 lines of one kind, one after the other, as bvconv reads them.
std::string lines_of(bool ids, const char* prefix) {
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::uint64_t> low(0, (std::uint64_t{1} << 28) - 1);
    std::uniform_int_distribution<std::uint64_t> high(std::uint64_t{1} << 28, bvid::max_av);
    std::string text;
    for (int i = 0; i < 4096; ++i) {
        const std::uint64_t av = i % 2 == 0 ? low(random) : high(random);
        bvid::Id id{};
        if (ids && bvid::encode(av, id))
            text += prefix + std::string(id.data(), id.size()) + "\n";
        else
            text += prefix + std::to_string(av) + "\n";
    }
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

void GeneralNumber(benchmark::State& state) { run_general(state, lines_of(false, " av")); }
void GeneralId(benchmark::State& state) { run_general(state, lines_of(true, " ")); }

// Line/<implementation>/number and /id for each implementation available.
const int registered = [] {
    for (const bvid::Implementation& implementation : bvid::implementations()) {
        if (!implementation.available) continue;
        const std::string name(implementation.name);
        benchmark::RegisterBenchmark(("Line/" + name + "/number").c_str(), [name](benchmark::State& state) {
            run_converter(state, name, lines_of(false, "av"));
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
