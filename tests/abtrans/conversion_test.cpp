// Both directions of the console program's conversion, without the console:
// the original scheme's lenient reading of tokens, and the 51-bit scheme
// beyond it.
#include <gtest/gtest.h>

#include <string>

#include "conversion/decoder.h"
#include "conversion/encoder.h"

namespace {

using namespace abtrans;

std::string symbols_of(const EncoderData& d) { return std::string(d.abt8.data(), 10); }

struct EncodeCase {
    std::string token;
    Scheme scheme;
    std::string bv;  // the ten symbols
};

TEST(Encoder, TokensAndTheirIds) {
    const EncodeCase cases[] = {
        {"av170001", Scheme::bits28, "17x411w7KC"},
        {"AV170001", Scheme::bits28, "17x411w7KC"},
        {"av0", Scheme::bits28, "1xx411c7mX"},
        {"av1", Scheme::bits28, "1xx411c7mQ"},
        {"av2", Scheme::bits28, "1xx411c7mD"},
        {"av268435455", Scheme::bits28, "1iY411z72p"},
        {"av", Scheme::bits28, "1xx411c7mX"},  // nothing after the prefix: 0
        {"a", Scheme::bits28, "1xx411c7mX"},
        {"av-5", Scheme::bits28, "1xx411c7mX"},     // negative parse: as 0
        {"a12345", Scheme::bits28, "1xx411c7jp"},   // second character skipped: 2345
        {"av12a", Scheme::bits28, "1xx411c72P"},    // a counts 49: 169
        {"aboutme", Scheme::bits28, "18s411f7z1"},  // 706463
        {"av00170001", Scheme::bits28, "17x411w7KC"},
        {"av" + std::string(1000, '0') + "170001", Scheme::bits28, "17x411w7KC"},
        {"av268435456", Scheme::bits51, "1Bc411777H"},
        {"av1054803170", Scheme::bits51, "1mH4y1u7UA"},
        {"av111298867365120", Scheme::bits51, "1L9Uoa9EUx"},
        {"av2251799813685247", Scheme::bits51, "1aPPTfmvQq"},
        {"av0002251799813685247", Scheme::bits51, "1aPPTfmvQq"},
        {"av2147483648", Scheme::bits51, ""},      // beyond int: 51-bit scheme
        {"av2251799813685248", Scheme::none, ""},  // 2^51
        {"av99999999999999999999999", Scheme::none, ""},
        {"av3x0000000", Scheme::none, ""},    // fits int, >= 2^28, not all digits
        {"av-9999999999", Scheme::none, ""},  // leaves int, not all digits
        {"av\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", Scheme::none, ""},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.token.size() > 40 ? c.token.substr(0, 40) + "..." : c.token);
        EncoderData d;
        const Scheme scheme = encode_token(c.token, d);
        EXPECT_EQ(scheme, c.scheme);
        if (!c.bv.empty()) {
            EXPECT_EQ(symbols_of(d), c.bv);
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
    EXPECT_EQ(symbols_of(d), "1xx411c7mQ");
    EXPECT_EQ(d.abt, 1);
}

struct DecodeCase {
    std::string token;
    Scheme scheme;
    std::uint64_t av;
};

TEST(Decoder, TokensAndTheirNumbers) {
    const DecodeCase cases[] = {
        {"BV17x411w7KC", Scheme::bits28, 170001},
        {"bv17x411w7KC", Scheme::bits28, 170001},
        {"bX17x411w7KC", Scheme::bits28, 170001},  // second character not examined
        {"BV1xx411c7mX", Scheme::bits28, 0},
        {"BV1xx411c7mQ", Scheme::bits28, 1},
        {"BV1xx411c7mD", Scheme::bits28, 2},
        {"BV1iY411z72p", Scheme::bits28, 268435455},
        {"BV17x411w7K0", Scheme::bits28, 169986},  // not a symbol: value 0
        {"BV17x411w7Kf", Scheme::bits28, 169986},  // f is the symbol of value 0
        {"BV17x411w7K", Scheme::bits28, 169986},   // missing position adds nothing
        {"BV1xx411c7mO", Scheme::bits28, 58},
        {"BV1xx411c7mI", Scheme::bits28, 58},
        {"BV1xx411c7ml", Scheme::bits28, 58},
        {"BV1Bc411777H", Scheme::bits51, 268435456},
        {"BV1mH4y1u7UA", Scheme::bits51, 1054803170},
        {"BV1L9Uoa9EUx", Scheme::bits51, 111298867365120},
        {"BV1aPPTfmvQq", Scheme::bits51, 2251799813685247},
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
    ASSERT_EQ(decode_token("BV1xx411c7mX", d).scheme, Scheme::bits28);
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
    ASSERT_EQ(decode_token("BV1iY411z72p", d).scheme, Scheme::bits28);
    const Decoding again = decode_token("BV1xx411c7mQ", d);
    EXPECT_EQ(again.av, 1u);
}

}  // namespace
