// The inputs every benchmark of the project measures, the same on every
// run and in every program: the library's benchmarks time pieces of them in
// memory, bench/bvconv's scripts time bvconv on files of them
// (make_bench_input writes them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bvid/id51.h"

namespace bench_corpus {

// AV numbers in a fixed pseudo-random order, one after another, alternately
// below 2^28 (up to 9 digits) and from 2^28 up to bvid::max_av (up to 16
// digits).
class Numbers {
public:
    std::uint64_t next();

private:
    std::mt19937_64 random_{2026};
    std::uniform_int_distribution<std::uint64_t> low_{0, (std::uint64_t{1} << 28) - 1};
    std::uniform_int_distribution<std::uint64_t> high_{std::uint64_t{1} << 28, bvid::max_av};
    bool high_next_ = false;
};

// The first `count` of Numbers.
std::vector<std::uint64_t> numbers(std::size_t count);

// AV number `av` as line `index` of a list writes it: the forms av170001,
// AV170001 and 170001 in turn, each for two lines (one number of each half).
std::string number_line(std::uint64_t av, std::size_t index);

// The BV id of `av`.
std::string id_of(std::uint64_t av);

// Running UTF-8 text, as posts and notes are: sentences in simplified and
// traditional Chinese and in English, with an identifier about every `gap`
// bytes, in the forms text holds them: links to video pages, (av170001),
// AV170001 after a Chinese word, an id between Chinese characters, Markdown
// links and CSV rows. All of it is in GBK too (iconv -t GBK); the
// traditional characters there have trailing bytes in the ASCII range,
// letters among them.
class RunningText {
public:
    explicit RunningText(std::size_t gap) : gap_(gap) {}
    // Appends the next stretch: some prose, then one identifier.
    void append_next(std::string& out);

private:
    std::size_t gap_;
    std::mt19937_64 random_{2026};
    std::uniform_int_distribution<std::uint64_t> any_av_{1, bvid::max_av};
    std::uniform_int_distribution<std::uint64_t> small_av_{1, 999999999};
};

// RunningText's first stretches up to at least `bytes`, and how many
// identifiers they hold. Each length is a prefix of every longer one.
struct Text {
    std::string bytes;
    std::size_t identifiers = 0;
};
Text running_text(std::size_t bytes, std::size_t gap);

}  // namespace bench_corpus
