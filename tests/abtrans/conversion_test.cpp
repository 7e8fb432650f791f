// Both directions of the console program's conversion, without the console:
// the known pairs, the original scheme's lenient reading of tokens, and the
// 51-bit scheme beyond it.
#include <gtest/gtest.h>

#include <string>

#include "bvid/id51.h"
#include "conversion/code_tables.h"
#include "conversion/decoder.h"
#include "conversion/encoder.h"
#include "support/known_pairs.h"

namespace {

using namespace abtrans;
using testing_support::known_pairs;

std::string symbols_of(const EncoderData& d) { return std::string(d.abt8.data(), 10); }

Scheme scheme_of(std::uint64_t av) { return av < value_limit ? Scheme::bits28 : Scheme::bits51; }

// The ten symbols of the library's id of a number.
std::string library_symbols(std::uint64_t av) {
    bvid::Id id{};
    if (!bvid::encode(av, id)) return "(no id)";
    return std::string(id.data() + 2, 10);
}

TEST(Encoder, KnownPairsWithEveryPrefix) {
    for (const auto& pair : known_pairs())
        for (const char* prefix : {"av", "AV", "Av", "aV"}) {
            const std::string token = prefix + std::to_string(pair.av);
            EncoderData d;
            EXPECT_EQ(encode_token(token, d), scheme_of(pair.av)) << token;
            EXPECT_EQ("BV" + symbols_of(d), pair.bv) << token;
        }
}

struct EncodeCase {
    std::string token;
    Scheme scheme;
    std::uint64_t av;  // the number the token is read as
};

// Tokens that are no plain AV number, and what the lenient reading makes of
// them; the id is the library's id of that number.
TEST(Encoder, LenientlyReadTokens) {
    const EncodeCase cases[] = {
        {"av", Scheme::bits28, 0},  // nothing after the prefix: 0
        {"a", Scheme::bits28, 0},
        {"av-5", Scheme::bits28, 0},       // negative parse: as 0
        {"a12345", Scheme::bits28, 2345},  // second character skipped
        {"av12a", Scheme::bits28, 169},    // a counts 49: 120 + 49
        {"aboutme", Scheme::bits28, 706463},
        {"av00170001", Scheme::bits28, 170001},
        {"av" + std::string(1000, '0') + "170001", Scheme::bits28, 170001},
        {"av0002251799813685247", Scheme::bits51, 2251799813685247},
        {"av2147483648", Scheme::bits51, 2147483648},  // beyond int: 51-bit scheme
        {"av2251799813685248", Scheme::none, 0},       // 2^51
        {"av99999999999999999999999", Scheme::none, 0},
        {"av3x0000000", Scheme::none, 0},    // fits int, >= 2^28, not all digits
        {"av-9999999999", Scheme::none, 0},  // leaves int, not all digits
        {"av\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", Scheme::none, 0},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.token.size() > 40 ? c.token.substr(0, 40) + "..." : c.token);
        EncoderData d;
        EXPECT_EQ(encode_token(c.token, d), c.scheme);
        if (c.scheme != Scheme::none) {
            EXPECT_EQ(symbols_of(d), library_symbols(c.av));
        }
    }
}

TEST(Encoder, LenientParseCountsEveryCharacter) {
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"av170001", 170001},
        {"av-5", -25},   // '-' counts -3, then 5: -30 + 5
        {"av12a", 169},  // 120 + 49
        {"aboutme", 706463},
        {"a", 0},
        {"", 0},
        {"av\x80", -176},  // 0x80 as a signed byte, minus 48
        {"av\xff", -49},
        {"av2147483647", 2147483647},
        {"av2147483648", std::nullopt},
        {"av-2147483648", std::nullopt},  // '-' x 10^10 leaves the int range
        {"avz" + std::string(20, '0'), std::nullopt},
        {"av" + std::string(5000, '0'), 0},
    };
    for (const auto& [token, expected] : cases) {
        SCOPED_TRACE(token.substr(0, 30));
        EXPECT_EQ(parse_lenient_number(token), expected);
    }
}

TEST(Encoder, TraceDataOfZeroAndOfTheLargestNumber) {
    EncoderData zero;
    ASSERT_EQ(encode_token("av0", zero), Scheme::bits28);
    EXPECT_EQ(zero.cnt, 0);
    EXPECT_EQ(zero.abt4, 177451812);
    EXPECT_EQ(zero.digits, 10);

    EncoderData largest;
    ASSERT_EQ(encode_token("av268435455", largest), Scheme::bits28);
    EXPECT_EQ(largest.cnt, 28);
    std::string field;
    for (int k = 0; k < 28; ++k) field += static_cast<char>('0' + largest.abt3[static_cast<std::size_t>(k)]);
    EXPECT_EQ(field, "0101011011000100110011011011");
}

TEST(Encoder, WorkingDataIsFreshForEveryToken) {
    EncoderData d;
    ASSERT_EQ(encode_token("av268435455", d), Scheme::bits28);
    ASSERT_EQ(encode_token("av1", d), Scheme::bits28);
    EXPECT_EQ(symbols_of(d), library_symbols(1));
    EXPECT_EQ(d.abt, 1);
}

TEST(Decoder, KnownPairsWithEveryPrefix) {
    for (const auto& pair : known_pairs())
        for (const char* prefix : {"BV", "bv", "Bv", "bX"}) {  // the second character is not examined
            const std::string token = prefix + pair.bv.substr(2);
            DecoderData d;
            const Decoding result = decode_token(token, d);
            EXPECT_EQ(result.scheme, scheme_of(pair.av)) << token;
            EXPECT_EQ(result.av, pair.av) << token;
        }
}

struct DecodeCase {
    std::string token;
    Scheme scheme;
    std::uint64_t av;
};

TEST(Decoder, LenientlyReadTokens) {
    const DecodeCase cases[] = {
        {"BV17x411w7K0", Scheme::bits28, 169986},  // not a symbol: value 0
        {"BV17x411w7Kf", Scheme::bits28, 169986},  // f is the symbol of value 0
        {"BV17x411w7K", Scheme::bits28, 169986},   // missing position adds nothing
        {"BV1xx411c7mO", Scheme::bits28, 58},
        {"BV1xx411c7mI", Scheme::bits28, 58},
        {"BV1xx411c7ml", Scheme::bits28, 58},
        {"xx1aPPTfmvQq", Scheme::bits51, 2251799813685247},  // prefix not examined
        {"BV", Scheme::none, 0},
        {"b", Scheme::none, 0},
        {"BV17x411w7KCx", Scheme::none, 0},  // thirteen characters
        {"BV17x411w7KC" + std::string(100000, 'z'), Scheme::none, 0},
        {"BV1aPPTfmvQ0", Scheme::none, 0},  // not a symbol, beyond 2^28
        {"BV2aPPTfmvQq", Scheme::none, 0},  // no version symbol
        {"BVzzzzzzzzzz", Scheme::none, 0},
        {"B\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", Scheme::none, 0},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.token.substr(0, 20));
        DecoderData d;
        const Decoding result = decode_token(c.token, d);
        EXPECT_EQ(result.scheme, c.scheme);
        if (c.scheme != Scheme::none) {
            EXPECT_EQ(result.av, c.av);
        }
    }
}

TEST(Decoder, TraceDataOfTheIdOfZero) {
    DecoderData d;
    ASSERT_EQ(decode_token("BV" + library_symbols(0), d).scheme, Scheme::bits28);
    EXPECT_EQ(d.bat5, 177451812u);
    for (int k = 0; k < 28; ++k) EXPECT_EQ(d.bat7[static_cast<std::size_t>(k)], 0) << k;
    EXPECT_EQ(d.bat8, 0);
}

TEST(Decoder, LenientSymbolValues) {
    EXPECT_EQ(lenient_symbol_value('f'), 0u);
    EXPECT_EQ(lenient_symbol_value('1'), 13u);
    EXPECT_EQ(lenient_symbol_value('F'), 57u);
    for (const char c : std::string("0IOl-_ \x80\xff")) EXPECT_EQ(lenient_symbol_value(c), 0u) << int(c);
}

TEST(Decoder, WorkingDataIsFreshForEveryToken) {
    DecoderData d;
    ASSERT_EQ(decode_token("BV" + library_symbols(268435455), d).scheme, Scheme::bits28);
    const Decoding again = decode_token("BV" + library_symbols(1), d);
    EXPECT_EQ(again.av, 1u);
}

}  // namespace
