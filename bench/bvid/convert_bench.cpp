// Nanoseconds an id: encoding, decoding, and whole lines through the parser.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bvid/id51.h"
#include "bvid/parse.h"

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

}  // namespace
