// The code tables of the 28-bit scheme against the facts they must satisfy.
#include "conversion/code_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace abtrans;

TEST(CodeTables, KeyMapsEveryStandardSymbolToItsPlaceInTheAlphabet) {
    const std::string standard = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    ASSERT_EQ(standard.size(), key.size());
    std::set<int> values;
    for (std::size_t i = 0; i < key.size(); ++i) {
        EXPECT_EQ(ukey[static_cast<std::size_t>(key[i])], standard[i]) << "place " << i;
        values.insert(key[i]);
    }
    EXPECT_EQ(values.size(), 58u);
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), 57);
}

TEST(CodeTables, AlphabetHasNoLookalikes) {
    for (const char c : std::string("0IOl")) EXPECT_EQ(ukey.find(c), std::string_view::npos) << c;
    EXPECT_EQ(ukey[0], 'f');
    EXPECT_EQ(ukey[13], '1');
    EXPECT_EQ(ukey[57], 'F');
}

TEST(CodeTables, RandIsTheExponentOfEachSymbolPosition) {
    for (std::size_t j = 0; j < abtrans::rand.size(); ++j) EXPECT_EQ(abtrans::rand[j], ti[j + 2]);
}

TEST(CodeTables, MaskAndBitWeights) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < yihuo.size(); ++i)
        mask += static_cast<std::uint64_t>(yihuo[i]) * static_cast<std::uint64_t>(binn[27 - i]);
    EXPECT_EQ(mask, 177451812u);
    EXPECT_EQ(mask, 0xA93B324u);
    for (std::size_t k = 0; k < binn.size(); ++k) EXPECT_EQ(binn[k], 1 << k);
}

TEST(CodeTables, OffsetWrittenAsAnIdGivesItsTenSymbols) {
    std::string symbols(10, '?');
    std::uint64_t rest = offset;
    for (int e = 0; e < 10; ++e, rest /= 58)
        for (std::size_t p = 2; p < ti.size(); ++p)
            if (ti[p] == e) symbols[p - 2] = ukey[rest % 58];
    EXPECT_EQ(rest, 0u);
    EXPECT_EQ(symbols, "1dr411r7wX");
}

}  // namespace
