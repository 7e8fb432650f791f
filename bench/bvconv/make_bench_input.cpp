// make_bench_input av|bv COUNT: COUNT lines of AV numbers or of BV ids, half
// of them for numbers below 2^28 and half above, in a fixed pseudo-random order.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "bvid/id51.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::string_view(argv[1]) != "av" && std::string_view(argv[1]) != "bv")) {
        std::fprintf(stderr, "usage: make_bench_input av|bv COUNT\n");
        return 2;
    }
    const bool ids = std::string_view(argv[1]) == "bv";
    const long count = std::strtol(argv[2], nullptr, 10);
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::uint64_t> low(0, (std::uint64_t{1} << 28) - 1);
    std::uniform_int_distribution<std::uint64_t> high(std::uint64_t{1} << 28, bvid::max_av);
    for (long i = 0; i < count; ++i) {
        const std::uint64_t av = i % 2 == 0 ? low(random) : high(random);
        if (ids) {
            bvid::Id id{};
            if (!bvid::encode(av, id)) return 1;
            std::fwrite(id.data(), 1, id.size(), stdout);
            std::fputc('\n', stdout);
        } else {
            std::printf("%llu\n", static_cast<unsigned long long>(av));
        }
    }
    return 0;
}
