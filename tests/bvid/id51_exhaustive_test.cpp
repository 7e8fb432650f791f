// Every id of the original range, AV 0 to 2^28 - 1: the decoder, which adds
// a weight per symbol slot, against the plain steps of the scheme (symbol by
// symbol, digit by digit). A few seconds in a release build; labelled long.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "bvid/detail/id51_steps.h"
#include "bvid/id51.h"

namespace {

// The AV number of an id's ten symbols by the plain steps, or none.
bool reference_decode(std::string_view symbols, std::uint64_t& av) {
    bvid::detail::Digits digits{};
    if (!bvid::detail::read_digits(symbols, digits)) return false;
    const std::uint64_t t = bvid::detail::from_digits(digits);
    if (!bvid::detail::is_real(t)) return false;
    av = bvid::detail::unscramble(t);
    return true;
}

TEST(Id51Exhaustive, EveryIdBelow2To28DecodesAsThePlainSteps) {
    std::uint64_t failures = 0;
    for (std::uint64_t av = 0; av < (std::uint64_t{1} << 28) && failures < 10; ++av) {
        bvid::Id id{};
        std::uint64_t decoded = ~std::uint64_t{0};
        std::uint64_t expected = ~std::uint64_t{0};
        const std::string_view symbols(id.data() + bvid::prefix_length, bvid::symbols_length);
        if (!bvid::encode(av, id) || !bvid::decode_symbols(symbols, decoded) || !reference_decode(symbols, expected) ||
            decoded != av || expected != av) {
            ADD_FAILURE() << av << ": " << std::string_view(id.data(), id.size()) << " decodes to " << decoded
                          << ", by the plain steps to " << expected;
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0u);
}

}  // namespace
