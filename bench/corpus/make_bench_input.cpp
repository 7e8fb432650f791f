// make_bench_input av|bv COUNT: COUNT lines of AV numbers or of BV ids, the
// benchmarks' numbers (corpus.h), the AV numbers in the three forms people
// write (av170001, AV170001, 170001), mixed.
// make_bench_input text BYTES [GAP]: about BYTES of the benchmarks' running
// text in UTF-8, with an AV number or a BV id about every GAP bytes
// (default 150).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "corpus.h"

namespace {

bool write(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

// Written a block at a time: any COUNT or BYTES in constant memory.
constexpr std::size_t block_size = 1 << 16;

bool write_lines(bool ids, std::size_t count) {
    bench_corpus::Numbers numbers;
    std::string block;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t av = numbers.next();
        block.append(ids ? bench_corpus::id_of(av) : bench_corpus::number_line(av, i)).append("\n");
        if (block.size() >= block_size) {
            if (!write(block)) return false;
            block.clear();
        }
    }
    return write(block);
}

bool write_text(std::size_t bytes, std::size_t gap) {
    bench_corpus::RunningText text(gap);
    std::string block;
    std::size_t written = 0, identifiers = 0;
    while (written + block.size() < bytes) {
        text.append_next(block);
        ++identifiers;
        if (block.size() >= block_size) {
            if (!write(block)) return false;
            written += block.size();
            block.clear();
        }
    }
    written += block.size();
    std::fprintf(stderr, "make_bench_input: %zu bytes of text, an identifier every %zu bytes\n", written,
                 written / (identifiers > 0 ? identifiers : 1));
    return write(block);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc >= 3 ? argv[1] : "";
    const bool text = kind == "text";
    if ((kind != "av" && kind != "bv" && !text) || argc > (text ? 4 : 3)) {
        std::fprintf(stderr, "usage: make_bench_input av|bv COUNT, or make_bench_input text BYTES [GAP]\n");
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    const long gap = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 150;
    if (count <= 0 || gap <= 0) {
        std::fprintf(stderr, "make_bench_input: COUNT, BYTES and GAP are positive numbers\n");
        return 2;
    }
    const auto size = static_cast<std::size_t>(count);
    const bool written = text ? write_text(size, static_cast<std::size_t>(gap)) : write_lines(kind == "bv", size);
    if (!written) {
        std::perror("make_bench_input: standard output");
        return 1;
    }
    return 0;
}
