/*
 * Parses the pairs file once, at the first call, and hands the same list to each later one; a file
 * that cannot be opened or parsed ends the test program.
 */
#include "support/known_pairs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "known pairs (%s): %s\n", KNOWN_PAIRS_FILE, why.c_str());
    std::abort();
}

std::vector<KnownPair> load() {
    std::ifstream file(KNOWN_PAIRS_FILE);
    if (!file) fail("cannot open the file");
    std::vector<KnownPair> pairs;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        KnownPair pair{};
        // The second field must have exactly 12 characters; whatever follows it on the line is
        // ignored.
        if (!(fields >> pair.av >> pair.bv) || pair.bv.size() != 12) fail("bad line \"" + line + "\"");
        pairs.push_back(pair);
    }
    // Catches a file cut short, on which the tests would pass having checked hardly anything.
    if (pairs.size() < 5) fail("too few pairs");
    return pairs;
}

}  // namespace

const std::vector<KnownPair>& known_pairs() {
    static const std::vector<KnownPair> pairs = load();
    return pairs;
}

std::vector<KnownPair> known_pairs_below(std::uint64_t limit) {
    std::vector<KnownPair> below;
    // The limit itself is excluded, and file order is kept.
    for (const KnownPair& pair : known_pairs())
        if (pair.av < limit) below.push_back(pair);
    return below;
}

}  // namespace testing_support
