// The library's calls for many ids (bvid/many.h) on each implementation
// this machine has, side by side in one run: CPU time an id to encode and to
// decode the first 1,000,000 AV numbers of the benchmarks' corpus (half of
// them below 2^28, half up to 2^51 - 1). Rounds are
// interleaved (each times every implementation once, in an order that turns
// from round to round); printed are the median and the range (min-max) of
// the rounds, against the goals of issue 27 (at most 2 ns with avx512, 4 ns
// with avx2). Before timing, every implementation's ids and numbers are
// checked to be those of the fallback, byte for byte.
//
// Usage: bvid_many_bench [ROUNDS] (default 21)
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bvid/id51.h"
#include "bvid/implementation.h"
#include "bvid/many.h"
#include "corpus.h"

namespace {

constexpr std::size_t count = 1000000;
constexpr int calls_a_round = 5;  // each timed stretch converts 5,000,000 ids

// CPU time of this thread, in nanoseconds.
double cpu_now() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void choose(const std::string& name) {
    const bvid::ImplementationChoice choice = bvid::choose_implementation(name);
    if (!choice.chosen) {
        std::fprintf(stderr, "bvid_many_bench: %s\n", choice.error.c_str());
        std::exit(1);
    }
}

struct Figures {
    std::vector<double> encode, decode;  // ns an id, a round each
};

std::string spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", values[values.size() / 2], values.front(), values.back());
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bvid_many_bench [ROUNDS]\n");
        return 2;
    }
    const std::vector<std::uint64_t> avs = bench_corpus::numbers(count);
    std::vector<char> ids(count * bvid::id_length);
    std::vector<std::uint64_t> back(count);
    std::vector<std::uint8_t> bad(count);

    std::vector<std::string> names;
    for (const bvid::Implementation& implementation : bvid::implementations())
        if (implementation.available) names.emplace_back(implementation.name);

    // The same ids and numbers from each, as the fallback gives them.
    choose("fallback");
    (void)bvid::encode_many(avs.data(), count, ids.data(), bad.data());
    const std::vector<char> expected_ids = ids;
    for (const std::string& name : names) {
        choose(name);
        std::fill(ids.begin(), ids.end(), '\0');
        std::fill(back.begin(), back.end(), 0);
        const std::size_t encoded = bvid::encode_many(avs.data(), count, ids.data(), bad.data());
        const std::size_t decoded = bvid::decode_many(ids.data(), count, back.data(), bad.data());
        if (encoded != count || decoded != count || ids != expected_ids || back != avs) {
            std::fprintf(stderr, "bvid_many_bench: %s does not give the fallback's ids and numbers\n", name.c_str());
            return 1;
        }
    }

    std::vector<Figures> figures(names.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::size_t which = (k + static_cast<std::size_t>(round)) % names.size();
            choose(names[which]);
            double start = cpu_now();
            for (int call = 0; call < calls_a_round; ++call)
                (void)bvid::encode_many(avs.data(), count, ids.data(), bad.data());
            figures[which].encode.push_back((cpu_now() - start) / (calls_a_round * static_cast<double>(count)));
            start = cpu_now();
            for (int call = 0; call < calls_a_round; ++call)
                (void)bvid::decode_many(ids.data(), count, back.data(), bad.data());
            figures[which].decode.push_back((cpu_now() - start) / (calls_a_round * static_cast<double>(count)));
        }
    }

    std::printf("%-10s %-22s %-22s %s\n", "", "encode_many ns/id", "decode_many ns/id", "goal");
    for (std::size_t k = 0; k < names.size(); ++k) {
        const char* goal = names[k] == "avx512" ? "at most 2" : names[k] == "avx2" ? "at most 4" : "-";
        std::printf("%-10s %-22s %-22s %s\n", names[k].c_str(), spread(figures[k].encode).c_str(),
                    spread(figures[k].decode).c_str(), goal);
    }
    std::printf(
        "(CPU time, 1,000,000 ids of the corpus; median (min-max) of %d interleaved rounds; "
        "each implementation's output the fallback's)\n",
        rounds);
    return 0;
}
