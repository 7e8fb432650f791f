// The 51-bit identifier library.
#include "bvid/id51.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/known_pairs.h"

namespace {

std::string encoded(std::uint64_t av) {
    bvid::Id id{};
    if (!bvid::encode(av, id)) return "(none)";
    return std::string(id.data(), id.size());
}

TEST(Id51, KnownPairsConvertBothWays) {
    for (const auto& pair : testing_support::known_pairs()) {
        EXPECT_EQ(encoded(pair.av), pair.bv);
        std::uint64_t av = 12345;
        EXPECT_TRUE(bvid::decode(pair.bv, av)) << pair.bv;
        EXPECT_EQ(av, pair.av) << pair.bv;
    }
}

TEST(Id51, NumbersAboveTheRangeAreRefused) {
    bvid::Id id{};
    id.fill('#');
    for (const std::uint64_t av : {bvid::max_av + 1, std::uint64_t{1} << 52, ~std::uint64_t{0}}) {
        EXPECT_FALSE(bvid::encode(av, id)) << av;
        EXPECT_EQ(std::string(id.data(), id.size()), std::string(12, '#'));
    }
}

TEST(Id51, PrefixIsCaseInsensitiveSymbolsAreNot) {
    std::uint64_t av = 0;
    for (const char* id : {"bv17x411w7KC", "Bv17x411w7KC", "bV17x411w7KC"}) {
        EXPECT_TRUE(bvid::decode(id, av)) << id;
        EXPECT_EQ(av, 170001u);
    }
    // The same symbols in another case make another id or none at all.
    EXPECT_FALSE(bvid::decode("BV17X411W7kc", av) && av == 170001u);
}

TEST(Id51, NonIdsAreRefusedAndLeaveTheResultAlone) {
    const char* const not_ids[] = {
        "",                 // empty
        "BV",               // prefix only
        "BV17x411w7K",      // eleven characters
        "BV17x411w7KCC",    // thirteen
        "AV17x411w7KC",     // wrong prefix
        "BV27x411w7KC",     // no "1" after the prefix
        "BV17x411w7K0",     // 0 is not a symbol
        "BV17x411w7KI",     // nor I
        "BV17x411w7Kl",     // nor l
        "BV17x411w7K\xff",  // nor a byte above 127
        "BV1FFFFFFFFF",     // every digit 0: below 2^51
        "BV1fffffffff",     // every digit 57: beyond 2^52
        "BV1ZZZZZZZZZ",     // beyond 2^52
    };
    for (const char* id : not_ids) {
        std::uint64_t av = 777;
        EXPECT_FALSE(bvid::decode(id, av)) << id;
        EXPECT_EQ(av, 777u) << id;
    }
}

// Every symbol slot is checked, whichever of them holds the stray byte.
TEST(Id51, ANonSymbolInAnySlotIsRefused) {
    for (const auto& pair : testing_support::known_pairs()) {
        for (std::size_t slot = bvid::version_position + 1; slot < bvid::id_length; ++slot) {
            for (const char stray : {'0', 'I', '\xff', '\0'}) {
                std::string id = pair.bv;
                id[slot] = stray;
                std::uint64_t av = 777;
                EXPECT_FALSE(bvid::decode(id, av)) << pair.bv << " slot " << slot;
                EXPECT_EQ(av, 777u) << pair.bv << " slot " << slot;
            }
        }
    }
}

TEST(Id51, RandomNumbersRoundTripAcrossTheWholeRange) {
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<std::uint64_t> any_av(0, bvid::max_av);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t av = any_av(random);
        bvid::Id id{};
        ASSERT_TRUE(bvid::encode(av, id));
        ASSERT_EQ(id[2], '1');
        std::uint64_t back = 0;
        ASSERT_TRUE(bvid::decode(std::string_view(id.data(), id.size()), back));
        ASSERT_EQ(back, av);
    }
}

}  // namespace
