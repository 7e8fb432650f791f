// The code tables of the 28-bit scheme, used by plain arithmetic instead of
// the conversions' steps, against the known pairs: the mask, the offset, the
// alphabet, the position exponents and key must give every known id.
#include "conversion/code_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "support/known_pairs.h"

namespace {

using namespace abtrans;

std::uint64_t mask() {
    std::uint64_t m = 0;
    for (const int bit : yihuo) m = m * 2 + static_cast<std::uint64_t>(bit);
    return m;
}

std::uint64_t power_of_58(int exponent) {
    std::uint64_t p = 1;
    for (int e = 0; e < exponent; ++e) p *= 58;
    return p;
}

// The ten symbols that write a value, each at the position of its exponent.
std::string symbols_of(std::uint64_t value) {
    std::string symbols(10, '?');
    for (std::size_t p = 2; p < ti.size(); ++p) symbols[p - 2] = ukey[value / power_of_58(ti[p]) % 58];
    return symbols;
}

const std::vector<testing_support::KnownPair>& pairs_below_2_to_28() {
    static const auto pairs = testing_support::known_pairs_below(value_limit);
    return pairs;
}

TEST(CodeTables, WriteEveryKnownIdBelow2To28) {
    ASSERT_FALSE(pairs_below_2_to_28().empty());
    for (const auto& pair : pairs_below_2_to_28())
        EXPECT_EQ("BV" + symbols_of((pair.av ^ mask()) + offset), pair.bv) << pair.av;
}

TEST(CodeTables, KeyReadsEveryKnownIdBelow2To28) {
    for (const auto& pair : pairs_below_2_to_28()) {
        std::uint64_t value = 0;
        for (std::size_t p = 2; p < ti.size(); ++p) {
            const std::size_t place = standard_base58_order.find(pair.bv[p]);
            ASSERT_NE(place, std::string_view::npos) << pair.bv;
            value += static_cast<std::uint64_t>(key[place]) * power_of_58(ti[p]);
        }
        EXPECT_EQ((value - offset) ^ mask(), pair.av) << pair.bv;
    }
}

TEST(CodeTables, OffsetWrittenAsAnIdGivesItsTenSymbols) { EXPECT_EQ(symbols_of(offset), "1dr411r7wX"); }

}  // namespace
