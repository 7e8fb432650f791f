// bvconv's work for one line, without reading or writing: eight lines at a
// time in lanes (where the processor has them), the per-line fast path for
// a bare id or number, and the general parser they fall back to.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "batch_converter.h"
#include "bvid/id51.h"
#include "fast_lines.h"
#include "line_lanes.h"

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

void run_fast(benchmark::State& state, const std::string& text) {
    std::string input = text + std::string(bvconv::fast::overread + 1, '\n');
    const char* const end = input.data() + text.size();
    std::vector<char> out(text.size() * 2 + 64);
    std::size_t lines = 0;
    for (auto _ : state) {
        char* o = out.data();
        for (const char* p = input.data(); p < end;) {
            std::size_t written = 0;
            p = bvconv::fast::convert_line(p, end, bvid::Target::other, o, written);
            if (p == nullptr) {
                state.SkipWithError("a line left the fast path");
                return;
            }
            o += written;
            *o++ = '\n';
            ++lines;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void run_lanes(benchmark::State& state, const std::string& text, bvconv::lanes::NumbersToIds convert) {
    if (convert == nullptr) {
        state.SkipWithError("no lanes on this processor");
        return;
    }
    std::string input = text + std::string(bvconv::fast::overread + 1, '\n');
    const char* const end = input.data() + text.size();
    std::vector<char> out(text.size() * 2 + 256);
    unsigned long long lines = 0;
    for (auto _ : state) {
        const bvconv::lanes::Run run = convert(input.data(), end, out.data(), out.data() + text.size() * 2);
        if (run.next != end) {
            state.SkipWithError("a line left the lanes");
            return;
        }
        lines += run.lines;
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

void FastNumber(benchmark::State& state) { run_fast(state, lines_of(false, "av")); }
void FastId(benchmark::State& state) { run_fast(state, lines_of(true, "")); }
void GeneralNumber(benchmark::State& state) { run_general(state, lines_of(false, " av")); }
void GeneralId(benchmark::State& state) { run_general(state, lines_of(true, " ")); }

void LanesNumber(benchmark::State& state) { run_lanes(state, lines_of(false, "av"), bvconv::lanes::numbers_to_ids()); }
void LanesId(benchmark::State& state) { run_lanes(state, lines_of(true, ""), bvconv::lanes::ids_to_numbers()); }

BENCHMARK(LanesNumber)->Name("Line/lanes/number");
BENCHMARK(LanesId)->Name("Line/lanes/id");
BENCHMARK(FastNumber)->Name("Line/fast/number");
BENCHMARK(FastId)->Name("Line/fast/id");
BENCHMARK(GeneralNumber)->Name("Line/parser/number");
BENCHMARK(GeneralId)->Name("Line/parser/id");

}  // namespace
