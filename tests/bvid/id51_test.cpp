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

// Every symbol slot is checked, whichever of them holds the stray byte, for
// every byte that is no symbol.
TEST(Id51, ANonSymbolInAnySlotIsRefused) {
    for (const auto& pair : testing_support::known_pairs()) {
        for (std::size_t slot = bvid::version_position + 1; slot < bvid::id_length; ++slot) {
            for (int byte = 0; byte < 256; ++byte) {
                const auto stray = static_cast<char>(byte);
                if (bvid::symbol_value(stray) >= 0) continue;
                std::string id = pair.bv;
                id[slot] = stray;
                std::uint64_t av = 777;
                EXPECT_FALSE(bvid::decode(id, av)) << pair.bv << " slot " << slot;
                EXPECT_EQ(av, 777u) << pair.bv << " slot " << slot;
            }
        }
    }
}

// Ids in which every slot holds a byte that is no symbol: what the decoder
// adds for each must not wrap around to a real id's number.
TEST(Id51, NoSymbolInAnySlotIsRefused) {
    for (const char stray : {'\xff', '\0', '0', 'I', 'l', 'O'}) {
        const std::string id = "BV1" + std::string(9, stray);
        std::uint64_t av = 777;
        EXPECT_FALSE(bvid::decode(id, av)) << id;
        EXPECT_EQ(av, 777u) << id;
    }
}

// Random symbols in every slot (about four in ten make a real id), decoded
// against the plain steps of the scheme: symbol by symbol, digit by digit.
TEST(Id51, RandomSymbolsDecodeAsThePlainSteps) {
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 200000; ++i) {
        std::string symbols = "1";
        for (int slot = 0; slot < 9; ++slot) symbols += bvid::alphabet[random() % bvid::alphabet.size()];
        bvid::detail::Digits digits{};
        ASSERT_TRUE(bvid::detail::read_digits(symbols, digits));
        const std::uint64_t t = bvid::detail::from_digits(digits);
        std::uint64_t av = 777;
        const bool decoded = bvid::decode_symbols(symbols, av);
        ASSERT_EQ(decoded, bvid::detail::is_real(t)) << symbols;
        ASSERT_EQ(av, decoded ? bvid::detail::unscramble(t) : 777u) << symbols;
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
        const bvid::detail::Digits digits = bvid::detail::to_digits(bvid::detail::scramble(av));
        for (std::size_t digit = 0; digit < digits.size(); ++digit)
            ASSERT_EQ(id[bvid::detail::digit_positions[digit]], bvid::alphabet[digits[digit]]) << av;
        std::uint64_t back = 0;
        ASSERT_TRUE(bvid::decode(std::string_view(id.data(), id.size()), back));
        ASSERT_EQ(back, av);
    }
}

}  // namespace
