// Rewriting identifiers inside running text, whole and in pieces.
#include "bvid/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bvid/id51.h"
#include "plain_rewriting.h"
#include "support/known_pairs.h"

namespace {

using bvid::Target;
using bvid::TextEncoding;

constexpr Target all_targets[] = {Target::other, Target::bv, Target::av};
constexpr TextEncoding both_encodings[] = {TextEncoding::utf8, TextEncoding::gbk};

const char* name(TextEncoding encoding) { return encoding == TextEncoding::gbk ? "gbk" : "utf-8"; }

// Chinese words in the text's own encoding.
struct Chinese {
    std::string open, close, video, good;  // 【 】 视频 好
};
Chinese chinese(TextEncoding encoding) {
    if (encoding == TextEncoding::gbk) return {"\xA1\xBE", "\xA1\xBF", "\xCA\xD3\xC6\xB5", "\xBA\xC3"};
    return {"【", "】", "视频", "好"};
}
const char* name(Target target) {
    return target == Target::bv ? "bv" : target == Target::av ? "av" : "other";
}

// Feeds text in pieces of the given sizes (used in turn, over and over),
// checking each call against max_output.
std::string rewrite_in_pieces(std::string_view text, const std::vector<std::size_t>& sizes, Target target,
                              TextEncoding encoding) {
    bvid::TextRewriter rewriter(target, encoding);
    std::string result;
    std::vector<char> out;
    for (std::size_t i = 0; !text.empty(); ++i) {
        const std::string_view piece = text.substr(0, sizes[i % sizes.size()]);
        text.remove_prefix(piece.size());
        out.assign(bvid::TextRewriter::max_output(piece.size()), '\0');
        const std::size_t n = rewriter.feed(piece, out.data());
        EXPECT_LE(n, out.size());
        result.append(out.data(), n);
    }
    out.assign(bvid::TextRewriter::max_output(0), '\0');
    result.append(out.data(), rewriter.finish(out.data()));
    return result;
}

struct Case {
    std::string text;
    std::string utf8;  // the result in UTF-8 text
    std::string gbk;   // the result in GBK text
};

// Without a target: each identifier to the other form.
TEST(Text, BoundariesInBothEncodings) {
    const Case cases[] = {
        // Boundaries: start and end of the text, punctuation, white space, CJK.
        {"BV17x411w7KC", "av170001", "av170001"},
        {"av170001", "BV17x411w7KC", "BV17x411w7KC"},
        {"AV170001 Av2 aV0", "BV17x411w7KC BV1xx411c7mD BV1xx411c7mX", "BV17x411w7KC BV1xx411c7mD BV1xx411c7mX"},
        {"bv17x411w7KC,bV17x411w7KC", "av170001,av170001", "av170001,av170001"},
        {"(av170001)", "(BV17x411w7KC)", "(BV17x411w7KC)"},
        {"/video/av170001?p=2", "/video/BV17x411w7KC?p=2", "/video/BV17x411w7KC?p=2"},
        {"https://www.bilibili.com/video/BV17x411w7KC/", "https://www.bilibili.com/video/av170001/",
         "https://www.bilibili.com/video/av170001/"},
        {"a_av170001_b", "a_BV17x411w7KC_b", "a_BV17x411w7KC_b"},
        {"\tav170001\r\n", "\tBV17x411w7KC\r\n", "\tBV17x411w7KC\r\n"},
        {std::string("\0av170001\0", 10), std::string("\0BV17x411w7KC\0", 14), std::string("\0BV17x411w7KC\0", 14)},
        {"视频BV17x411w7KC很好", "视频av170001很好", "视频av170001很好"},
        {"\xA1\xBE" "BV17x411w7KC" "\xA1\xBF", "\xA1\xBE" "av170001" "\xA1\xBF", "\xA1\xBE" "av170001" "\xA1\xBF"},
        // A letter or digit beside it: no identifier.
        {"cave170001", "cave170001", "cave170001"},
        {"av170001p", "av170001p", "av170001p"},
        {"xBV17x411w7KC", "xBV17x411w7KC", "xBV17x411w7KC"},
        {"BV17x411w7KCa", "BV17x411w7KCa", "BV17x411w7KCa"},
        {"9av170001", "9av170001", "9av170001"},
        {"av170001av2", "av170001av2", "av170001av2"},
        // No identifier at all.
        {"170001", "170001", "170001"},
        {"av", "av", "av"},
        {"av x", "av x", "av x"},
        {"bv", "bv", "bv"},
        {"avenue above bvx", "avenue above bvx", "avenue above bvx"},
        {"av-1", "av-1", "av-1"},
        {"av2251799813685247", "BV1aPPTfmvQq", "BV1aPPTfmvQq"},
        {"av2251799813685248", "av2251799813685248", "av2251799813685248"},
        {"av99999999999999999999", "av99999999999999999999", "av99999999999999999999"},
        {"BV1FFFFFFFFF", "BV1FFFFFFFFF", "BV1FFFFFFFFF"},  // no real id
        {"BV17x411w7K0", "BV17x411w7K0", "BV17x411w7K0"},  // 0 is no symbol
        {"BV27x411w7KC", "BV27x411w7KC", "BV27x411w7KC"},
        {"BV17x411w7K", "BV17x411w7K", "BV17x411w7K"},
        // Within twelve bytes of a "bv" that starts no id.
        {"BV11?p=2 av0", "BV11?p=2 BV1xx411c7mX", "BV11?p=2 BV1xx411c7mX"},
        {"bv1 BV17x411w7KC", "bv1 av170001", "bv1 av170001"},
        // Leading zeros, up to 32 digits in all.
        {"av0000170001", "BV17x411w7KC", "BV17x411w7KC"},
        {"av" + std::string(26, '0') + "170001", "BV17x411w7KC", "BV17x411w7KC"},
        {"av" + std::string(27, '0') + "170001", "av" + std::string(27, '0') + "170001",
         "av" + std::string(27, '0') + "170001"},
        // Bytes that are no UTF-8 stay as they are.
        {"\xff" "av170001\xfe", "\xff" "BV17x411w7KC\xfe", "\xff" "BV17x411w7KC\xfe"},
        // A byte 0x81-0xFE and a letter: in GBK one character, so the letter
        // is neither the start of an identifier nor a letter beside one.
        {"\xB0" "av170001", "\xB0" "BV17x411w7KC", "\xB0" "av170001"},
        {"\xB0" "Av170001", "\xB0" "BV17x411w7KC", "\xB0" "Av170001"},
        {"\xB0" "bv17x411w7KC", "\xB0" "av170001", "\xB0" "bv17x411w7KC"},
        {"\xB0" "BV17x411w7KC", "\xB0" "av170001", "\xB0" "BV17x411w7KC"},
        {"\xB0" "xav170001", "\xB0" "xav170001", "\xB0" "xBV17x411w7KC"},
        {"av170001\xB0" "x", "BV17x411w7KC\xB0" "x", "BV17x411w7KC\xB0" "x"},
        {"\xB0\xA1" "av170001", "\xB0\xA1" "BV17x411w7KC", "\xB0\xA1" "BV17x411w7KC"},
        {"\xB0\xA1\xB0" "av170001", "\xB0\xA1\xB0" "BV17x411w7KC", "\xB0\xA1\xB0" "av170001"},
        // GB18030 four-byte characters: lead, digit, lead, digit.
        {"\x81\x30\x81\x30" "av170001", "\x81\x30\x81\x30" "av170001", "\x81\x30\x81\x30" "BV17x411w7KC"},
        {"\x95\x32\x82\x36" "BV17x411w7KC" "\x95\x32\x82\x36", "\x95\x32\x82\x36" "BV17x411w7KC" "\x95\x32\x82\x36",
         "\x95\x32\x82\x36" "av170001" "\x95\x32\x82\x36"},
        // A lead byte that starts no character is one of its own; the
        // digit after it is a digit.
        {"\x81\x30" "av170001", "\x81\x30" "av170001", "\x81\x30" "av170001"},
        {"\x81\x30\x81" "av170001", "\x81\x30\x81" "BV17x411w7KC", "\x81\x30\x81" "av170001"},
        {"\x81\x30" "x av170001", "\x81\x30" "x BV17x411w7KC", "\x81\x30" "x BV17x411w7KC"},
        {"\x80" "av170001", "\x80" "BV17x411w7KC", "\x80" "BV17x411w7KC"},
        {"\xFF" "av170001", "\xFF" "BV17x411w7KC", "\xFF" "BV17x411w7KC"},
        {"\x81\x7F" "av170001", "\x81\x7F" "BV17x411w7KC", "\x81\x7F" "BV17x411w7KC"},
        {"\x81", "\x81", "\x81"},
        {"av170001\x81", "BV17x411w7KC\x81", "BV17x411w7KC\x81"},
    };
    for (const Case& c : cases) {
        for (const TextEncoding encoding : both_encodings) {
            const std::string& expected = encoding == TextEncoding::gbk ? c.gbk : c.utf8;
            SCOPED_TRACE(testing::Message() << name(encoding) << ": \"" << c.text << "\"");
            EXPECT_EQ(bvid::convert_text(c.text, Target::other, encoding), expected);
            EXPECT_EQ(rewrite_in_pieces(c.text, {1}, Target::other, encoding), expected);
        }
    }
}

TEST(Text, TargetsConvertOnlyTheOtherForm) {
    const std::string text = "av170001 BV1xx411c7mD bv1xx411c7mQ AV00000 av2251799813685248";
    EXPECT_EQ(bvid::convert_text(text, Target::bv),
              "BV17x411w7KC BV1xx411c7mD bv1xx411c7mQ BV1xx411c7mX av2251799813685248");
    EXPECT_EQ(bvid::convert_text(text, Target::av), "av170001 av2 av1 AV00000 av2251799813685248");
    EXPECT_EQ(bvid::convert_text(text, Target::other), "BV17x411w7KC av2 av1 BV1xx411c7mX av2251799813685248");
}

TEST(Text, KnownPairsConvertBothWaysInText) {
    for (const auto& pair : testing_support::known_pairs()) {
        const std::string av = "av" + std::to_string(pair.av);
        for (const TextEncoding encoding : both_encodings) {
            const Chinese words = chinese(encoding);
            EXPECT_EQ(bvid::convert_text(words.open + pair.bv + words.close, Target::other, encoding),
                      words.open + av + words.close);
            EXPECT_EQ(bvid::convert_text("(" + av + ")", Target::other, encoding), "(" + pair.bv + ")");
        }
    }
}

// A text of identifiers, near misses, GBK and UTF-8 characters and
// separators, drawn at random.
std::string random_text(std::mt19937& random, std::size_t fragments) {
    static const std::vector<std::string> parts = {
        "BV17x411w7KC", "bv1xx411c7mQ", "av170001", "AV2", "av0000268435456", "av2251799813685248", "av",
        "BV1FFFFFFFFF", "BV1aPPTfmvQq", "a", "b", "v", "V", "x", "7", "0", " ", "\n", "\r\n", "/", "?p=", ".",
        "视频", "【", "】", "\xB0", "\xB0\xA1", "\x81\x30", "\x81\x30\x81\x30", "\xFF", std::string(1, '\0'),
        "https://www.bilibili.com/video/", "av" + std::string(40, '0') + "1", "bv1", "Bv1x?", "aV", "av1"};
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < fragments; ++i) text += parts[pick(random)];
    return text;
}

// Against a plain rewriting, a character and a word at a time.
TEST(Text, AgreesWithAPlainRewriting) {
    std::mt19937 random(13);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random_text(random, 1 + round % 60);
        for (const TextEncoding encoding : both_encodings)
            for (const Target target : all_targets) {
                std::vector<plain_rewriting::Replacement> replacements;
                ASSERT_EQ(bvid::convert_text(text, target, encoding),
                          plain_rewriting::plain_rewrite(text, target, encoding, replacements))
                    << name(encoding) << " " << name(target) << ": " << text;
            }
    }
}

TEST(Text, PiecesOfOneToSevenBytesGiveTheWholeResult) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const std::string text = random_text(random, 60);
        for (const TextEncoding encoding : both_encodings)
            for (const Target target : all_targets) {
                const std::string whole = bvid::convert_text(text, target, encoding);
                for (std::size_t size = 1; size <= 7; ++size)
                    ASSERT_EQ(rewrite_in_pieces(text, {size}, target, encoding), whole)
                        << name(encoding) << " " << name(target) << " pieces of " << size << ": " << text;
            }
    }
}

TEST(Text, RandomCutsGiveTheWholeResult) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const std::string text = random_text(random, 1 + round % 90);
        std::vector<std::size_t> sizes(5);
        for (auto& size : sizes) size = std::uniform_int_distribution<std::size_t>(0, 100)(random);
        sizes.push_back(1);  // so the text always gets through
        for (const TextEncoding encoding : both_encodings)
            for (const Target target : all_targets)
                ASSERT_EQ(rewrite_in_pieces(text, sizes, target, encoding), bvid::convert_text(text, target, encoding))
                    << name(encoding) << " " << name(target) << ": " << text;
    }
}

// After a piece that ends in a line end, everything so far is written.
TEST(Text, APieceEndingInALineEndHoldsNothingBack) {
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        const std::string text = random_text(random, 20) + "\n";
        for (const TextEncoding encoding : both_encodings) {
            for (const std::size_t cut : {std::size_t{0}, text.size() / 3, text.size() - 1}) {
                bvid::TextRewriter rewriter(Target::other, encoding);
                std::vector<char> out(bvid::TextRewriter::max_output(text.size()));
                std::size_t n = rewriter.feed(std::string_view(text).substr(0, cut), out.data());
                n += rewriter.feed(std::string_view(text).substr(cut), out.data() + n);
                ASSERT_EQ(std::string(out.data(), n), bvid::convert_text(text, Target::other, encoding))
                    << name(encoding) << " " << text;
            }
        }
    }
}

TEST(Text, AnIdentifierCutAnywhereIsHeldAndConverted) {
    const std::string text = "x BV17x411w7KC y av170001";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        bvid::TextRewriter rewriter;
        char out[128];
        std::size_t n = rewriter.feed(std::string_view(text).substr(0, cut), out);
        n += rewriter.feed(std::string_view(text).substr(cut), out + n);
        n += rewriter.finish(out + n);
        EXPECT_EQ(std::string(out, n), "x av170001 y BV17x411w7KC") << cut;
    }
}

// "av" and a million zeros: no identifier, written as it arrives.
TEST(Text, LongRunsOfDigitsStreamInConstantMemory) {
    const std::string text = "av" + std::string(1000000, '0') + "170001 av1";
    bvid::TextRewriter rewriter;
    std::vector<char> out(bvid::TextRewriter::max_output(4096));
    std::string result;
    std::size_t fed = 0;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::string_view piece = std::string_view(text).substr(at, 4096);
        result.append(out.data(), rewriter.feed(piece, out.data()));
        fed += piece.size();
        ASSERT_GE(result.size() + bvid::TextRewriter::held_capacity, fed);
    }
    result.append(out.data(), rewriter.finish(out.data()));
    EXPECT_EQ(result, "av" + std::string(1000000, '0') + "170001 BV1xx411c7mQ");
}

TEST(Text, OutputNeverExceedsMaxOutput) {
    // The densest growth: three-byte AV numbers, fed whole and in pieces.
    std::string text;
    for (int i = 0; i < 100; ++i) text += i % 2 ? "av0 " : "Av1,";
    text += "av0";
    for (const std::size_t size : {1, 2, 3, 4, 5, 401}) {
        const std::string result = rewrite_in_pieces(text, {size}, Target::other, TextEncoding::utf8);
        EXPECT_EQ(result.size(), 100 * 13 + 12) << size;
    }
    char out[bvid::TextRewriter::max_output(3)];
    bvid::TextRewriter rewriter;
    EXPECT_EQ(rewriter.feed("av0", out), 0u);  // may go on: "av01"
    EXPECT_EQ(rewriter.finish(out), 12u);
}

// A GBK text of double-byte characters whose trailing bytes are 'a', 'A',
// 'b' and 'B', with what follows them forming identifiers in UTF-8 reading.
TEST(Text, GbkTrailingLettersAreNeverPartOfAnIdentifier) {
    std::string text;
    for (const char* trail : {"a", "A", "b", "B"})
        for (const char* lead : {"\x81", "\xB0", "\xC4", "\xFE"}) {
            text += std::string(lead) + trail;
            text += (trail[0] | 0x20) == 'a' ? "v170001 " : "v17x411w7KC ";
        }
    for (const Target target : all_targets) {
        EXPECT_EQ(bvid::convert_text(text, target, TextEncoding::gbk), text) << name(target);
        for (std::size_t size = 1; size <= 7; ++size)
            EXPECT_EQ(rewrite_in_pieces(text, {size}, target, TextEncoding::gbk), text) << size;
    }
    // The same bytes read as UTF-8 hold identifiers.
    EXPECT_NE(bvid::convert_text(text, Target::other, TextEncoding::utf8), text);
}

TEST(Text, EachTargetIsIdempotent) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const std::string text = random_text(random, 40);
        for (const TextEncoding encoding : both_encodings)
            for (const Target target : {Target::bv, Target::av}) {
                const std::string once = bvid::convert_text(text, target, encoding);
                ASSERT_EQ(bvid::convert_text(once, target, encoding), once) << name(target) << " " << text;
            }
    }
}

// Canonical identifiers ("BV" ids, "av" numbers without leading zeros)
// come back as they were after a conversion there and back.
TEST(Text, EveryRewrittenIdentifierConvertsBack) {
    std::mt19937_64 random(9);
    std::uniform_int_distribution<std::uint64_t> any_av(0, bvid::max_av);
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t av = any_av(random);
        bvid::Id id{};
        ASSERT_TRUE(bvid::encode(av, id));
        const std::string bv(id.data(), id.size());
        for (const TextEncoding encoding : both_encodings) {
            const Chinese words = chinese(encoding);
            const std::string text = words.video + bv + words.good + " (av" + std::to_string(av) + ")\n";
            const std::string once = bvid::convert_text(text, Target::other, encoding);
            ASSERT_EQ(once, words.video + "av" + std::to_string(av) + words.good + " (" + bv + ")\n");
            ASSERT_EQ(bvid::convert_text(once, Target::other, encoding), text);
        }
    }
}

TEST(Text, ARewriterIsReadyForANewTextAfterFinish) {
    bvid::TextRewriter rewriter;
    char out[128];
    std::size_t n = rewriter.feed("word", out);
    n += rewriter.finish(out + n);
    EXPECT_EQ(std::string(out, n), "word");
    // "word" is over: "av2" starts the next text, not a longer word.
    n = rewriter.feed("av2", out);
    n += rewriter.finish(out + n);
    EXPECT_EQ(std::string(out, n), "BV1xx411c7mD");
}

}  // namespace
