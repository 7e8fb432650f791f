// The known AV/BV pairs of tests/data/known_pairs.tsv, for every test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct KnownPair {
    std::uint64_t av;
    std::string bv;
};

// All pairs of the data file, in file order. Aborts the test program when
// the file is missing or malformed, so no test passes on an empty list.
const std::vector<KnownPair>& known_pairs();

// Those below 2^28, the range of the original scheme.
std::vector<KnownPair> known_pairs_below(std::uint64_t limit);

}  // namespace testing_support
