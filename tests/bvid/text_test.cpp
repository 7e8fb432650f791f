// Rewriting identifiers inside running text, whole and in pieces.
#include "bvid/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bvid/id51.h"
#include "plain_rewriting.h"
#include "support/each_implementation.h"
#include "support/known_pairs.h"
#include "text_cases.h"

namespace {

// The tests below are TEST_P, so googletest runs each once per parameter instantiated for this
// fixture. No test body reads the parameter itself.
class Text : public each_implementation::OnEach {};
BVID_ON_EACH_IMPLEMENTATION(Text);

using bvid::Target;
using bvid::TextEncoding;

constexpr Target all_targets[] = {Target::other, Target::bv, Target::av};
// The encodings chinese() has words for; any other would be given the bytes of the UTF-8 words.
constexpr TextEncoding both_encodings[] = {TextEncoding::utf8, TextEncoding::gbk};
constexpr auto all_encodings = text_cases::encodings;

const char* name(TextEncoding encoding) { return text_cases::encoding_name(encoding); }

// Chinese words in the text's own encoding.
struct Chinese {
    std::string open, close, video, good;  // 【 】 视频 好
};
// The GBK words are spelled as bytes because the literals in the second return have one encoding,
// fixed when the file is compiled. They are UTF-8 only if that is the compiler's execution
// character set.
Chinese chinese(TextEncoding encoding) {
    if (encoding == TextEncoding::gbk) return {"\xA1\xBE", "\xA1\xBF", "\xCA\xD3\xC6\xB5", "\xBA\xC3"};
    return {"【", "】", "视频", "好"};
}
const char* name(Target target) { return target == Target::bv ? "bv" : target == Target::av ? "av" : "other"; }

// Feeds text in pieces of the given sizes (used in turn, over and over),
// checking each call against max_output. Each call gets an output block of
// its own, exactly max_output long, so that the sanitizers see any byte
// stored past it.
std::string rewrite_in_pieces(std::string_view text, const std::vector<std::size_t>& sizes, Target target,
                              TextEncoding encoding) {
    // One rewriter takes all the pieces, since what it holds back from one piece may be completed
    // by the next.
    bvid::TextRewriter rewriter(target, encoding);
    std::string result;
    // The loop ends when the text is used up, so sizes must not be empty and must hold at least
    // one number above zero. A zero gives an empty piece and moves on to the next size.
    for (std::size_t i = 0; !text.empty(); ++i) {
        // substr clips the last piece to what is left: 7 bytes with the sizes {3} go in as 3, 3
        // and 1.
        const std::string_view piece = text.substr(0, sizes[i % sizes.size()]);
        text.remove_prefix(piece.size());
        std::vector<char> out(bvid::TextRewriter::max_output(piece.size()));
        const std::size_t n = rewriter.feed(piece, out.data());
        EXPECT_LE(n, out.size());
        result.append(out.data(), n);
    }
    // finish may still write what was held back, even though no input comes with it, so it gets a
    // block of its own of max_output(0) bytes.
    std::vector<char> out(bvid::TextRewriter::max_output(0));
    result.append(out.data(), rewriter.finish(out.data()));
    return result;
}

// The shared table (tests/data/text_cases.tsv), in every encoding, whole
// and in pieces of 1 to 7 bytes.
TEST_P(Text, TheSharedCases) {
    for (const text_cases::TextCase& c : text_cases::read_text_cases()) {
        for (std::size_t e = 0; e < text_cases::encodings.size(); ++e) {
            const TextEncoding encoding = text_cases::encodings[e];
            // The trace is also added to a failure of the size check inside rewrite_in_pieces,
            // which does not know the case it is working on.
            SCOPED_TRACE(testing::Message() << "text_cases.tsv:" << c.line << " " << name(encoding));
            EXPECT_EQ(bvid::convert_text(c.text, c.target, encoding), c.results[e]);
            // Size 1 cuts between every two bytes, so also inside each character and identifier;
            // the larger sizes move the cuts and leave several bytes to a piece.
            for (std::size_t size = 1; size <= 7; ++size)
                EXPECT_EQ(rewrite_in_pieces(c.text, {size}, c.target, encoding), c.results[e]) << size;
        }
    }
}

// Target::other turns each kind of identifier into the other kind, so this one target covers both
// directions.
TEST_P(Text, KnownPairsConvertBothWaysInText) {
    for (const auto& pair : testing_support::known_pairs()) {
        const std::string av = "av" + std::to_string(pair.av);
        for (const TextEncoding encoding : both_encodings) {
            const Chinese words = chinese(encoding);
            // The brackets touch the identifier without a space, so their bytes, which differ
            // between the two encodings, must not count as part of its word.
            EXPECT_EQ(bvid::convert_text(words.open + pair.bv + words.close, Target::other, encoding),
                      words.open + av + words.close);
            // An AV number of one digit stays in text (AV1 is a video codec).
            const std::string expected = pair.av >= 10 ? pair.bv : av;
            EXPECT_EQ(bvid::convert_text("(" + av + ")", Target::other, encoding), "(" + expected + ")");
        }
    }
}

// A text of identifiers, near misses, GBK and UTF-8 characters and
// separators, drawn at random.
std::string random_text(std::mt19937& random, std::size_t fragments) {
    // The parts are joined with nothing between them, so neighbours form new cases: "a", "v" and
    // "av10" give "avav10", and "\xB0" before "av10" takes the 'a' as its trailing byte in GBK and
    // leaves "v10". Several parts are incomplete or invalid in some of the encodings on purpose of
    // such joins.
    static const std::vector<std::string> parts = {"BV17x411w7KC",
                                                   "bv1xx411c7mQ",
                                                   "av170001",
                                                   "AV2",
                                                   "av0000268435456",
                                                   "av2251799813685248",
                                                   "av",
                                                   "BV1FFFFFFFFF",
                                                   "BV1aPPTfmvQq",
                                                   "a",
                                                   "b",
                                                   "v",
                                                   "V",
                                                   "x",
                                                   "7",
                                                   "0",
                                                   " ",
                                                   "\n",
                                                   "\r\n",
                                                   "/",
                                                   "?p=",
                                                   ".",
                                                   "视频",
                                                   "【",
                                                   "】",
                                                   "\xB0",
                                                   "\xB0\xA1",
                                                   "\x81\x30",
                                                   "\x81\x30\x81\x30",
                                                   "\xFF",
                                                   std::string(1, '\0'),
                                                   "https://www.bilibili.com/video/",
                                                   "av" + std::string(40, '0') + "1",
                                                   "bv1",
                                                   "Bv1x?",
                                                   "aV",
                                                   "av1",
                                                   "av10",
                                                   "AV99",
                                                   "av01",
                                                   "av1000000000000000",
                                                   "av99999999999999999",
                                                   "bvid=",
                                                   "BvId=",
                                                   "?bvid",
                                                   "=",
                                                   "\xA4\x42",
                                                   "\x83\x41",
                                                   "\xB1",
                                                   "\x81\x41",
                                                   "\xE0\x40",
                                                   "\xA1\x61"};
    // Both ends of the distribution are included, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < fragments; ++i) text += parts[pick(random)];
    return text;
}

// Against a plain rewriting, a character and a word at a time.
TEST_P(Text, AgreesWithAPlainRewriting) {
    // The fixed seed makes the generator give the same numbers in each run, so a failing text
    // comes up again with the same standard library.
    std::mt19937 random(13);
    for (int round = 0; round < 2000; ++round) {
        // Lengths go from 1 to 60 fragments and start over, so short texts, where the start and
        // the end matter most, come up as often as long ones.
        const std::string text = random_text(random, static_cast<std::size_t>(1 + round % 60));
        for (const TextEncoding encoding : all_encodings)
            for (const Target target : all_targets) {
                // plain_rewrite needs a list to be passed in; this test compares the texts and
                // does not look at the list.
                std::vector<plain_rewriting::Replacement> replacements;
                ASSERT_EQ(bvid::convert_text(text, target, encoding),
                          plain_rewriting::plain_rewrite(text, target, encoding, replacements))
                    << name(encoding) << " " << name(target) << ": " << text;
            }
    }
}

// Compares the pieces with the whole conversion, not with a known answer; whether the whole is
// right is checked by AgreesWithAPlainRewriting.
TEST_P(Text, PiecesOfOneToSevenBytesGiveTheWholeResult) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const std::string text = random_text(random, 60);
        for (const TextEncoding encoding : all_encodings)
            for (const Target target : all_targets) {
                const std::string whole = bvid::convert_text(text, target, encoding);
                for (std::size_t size = 1; size <= 7; ++size)
                    ASSERT_EQ(rewrite_in_pieces(text, {size}, target, encoding), whole)
                        << name(encoding) << " " << name(target) << " pieces of " << size << ": " << text;
            }
    }
}

TEST_P(Text, RandomCutsGiveTheWholeResult) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const std::string text = random_text(random, static_cast<std::size_t>(1 + round % 90));
        // Sizes up to 100 mix long pieces with short and empty ones. With {0, 40, 12, 0, 7, 1},
        // for example, one turn through the list takes 60 bytes in six calls, two of them empty.
        std::vector<std::size_t> sizes(5);
        for (auto& size : sizes) size = std::uniform_int_distribution<std::size_t>(0, 100)(random);
        sizes.push_back(1);  // so the text always gets through
        for (const TextEncoding encoding : all_encodings)
            for (const Target target : all_targets)
                ASSERT_EQ(rewrite_in_pieces(text, sizes, target, encoding), bvid::convert_text(text, target, encoding))
                    << name(encoding) << " " << name(target) << ": " << text;
    }
}

// After a piece that ends in a line end, everything so far is written.
TEST_P(Text, APieceEndingInALineEndHoldsNothingBack) {
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        // The random part may end in a lone lead byte such as "\xB0". A line end is no trailing
        // byte, so even that byte must be let go.
        const std::string text = random_text(random, 20) + "\n";
        for (const TextEncoding encoding : all_encodings) {
            // The cuts make the first piece empty, put it somewhere inside the text, or leave the
            // line end alone as the second piece. In the last case the one byte "\n" must release
            // everything held from before.
            for (const std::size_t cut : {std::size_t{0}, text.size() / 3, text.size() - 1}) {
                bvid::TextRewriter rewriter(Target::other, encoding);
                std::vector<char> out(bvid::TextRewriter::max_output(text.size()));
                std::size_t n = rewriter.feed(std::string_view(text).substr(0, cut), out.data());
                // finish is deliberately not called: the bytes of the two feeds alone must equal
                // the whole conversion, so anything still held shows up as missing output.
                n += rewriter.feed(std::string_view(text).substr(cut), out.data() + n);
                ASSERT_EQ(std::string(out.data(), n), bvid::convert_text(text, Target::other, encoding))
                    << name(encoding) << " " << text;
            }
        }
    }
}

TEST_P(Text, AnIdentifierCutAnywhereIsHeldAndConverted) {
    const std::string text = "x BV17x411w7KC y av170001";
    // The text has 25 bytes, and cuts 0 and 25 make one of the pieces empty. Cut 8 gives "x
    // BV17x4" and "11w7KC y av170001", so the first identifier is complete only in the second
    // call.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        bvid::TextRewriter rewriter;
        char out[128];
        std::size_t n = rewriter.feed(std::string_view(text).substr(0, cut), out);
        n += rewriter.feed(std::string_view(text).substr(cut), out + n);
        // The AV number ends the text and more digits could still follow it, so its conversion has
        // to wait for finish.
        n += rewriter.finish(out + n);
        EXPECT_EQ(std::string(out, n), "x av170001 y BV17x411w7KC") << cut;
    }
}

// "av" and a million zeros: no identifier, written as it arrives.
TEST_P(Text, LongRunsOfDigitsStreamInConstantMemory) {
    // The "av10" at the end shows that identifiers are recognized again once the long word is
    // over.
    const std::string text = "av" + std::string(1000000, '0') + "170001 av10";
    bvid::TextRewriter rewriter;
    // Room for the output of one piece is enough, because each call's output is appended to result
    // before the next call overwrites it.
    std::vector<char> out(bvid::TextRewriter::max_output(4096));
    std::string result;
    std::size_t fed = 0;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::string_view piece = std::string_view(text).substr(at, 4096);
        result.append(out.data(), rewriter.feed(piece, out.data()));
        fed += piece.size();
        // Nothing grows or shrinks before the final "av10", so fed less result.size() is the
        // number of bytes held back. After two full pieces, for example, fed is 8192 and at least
        // 8192 - held_capacity bytes must have come out.
        ASSERT_GE(result.size() + bvid::TextRewriter::held_capacity, fed);
    }
    result.append(out.data(), rewriter.finish(out.data()));
    EXPECT_EQ(result, "av" + std::string(1000000, '0') + "170001 BV1xx411c7mk");
}

TEST_P(Text, OutputNeverExceedsMaxOutput) {
    // The densest growth: four-byte AV numbers, fed whole and in pieces.
    std::string text;
    // Each turn adds 5 bytes, so with the final "av10" the text has 504. The alternating case and
    // separators keep the identifiers from being all alike.
    for (int i = 0; i < 100; ++i) text += i % 2 ? "av10 " : "Av11,";
    text += "av10";
    // Size 5 puts one identifier and its separator in each piece, while 501 leaves 3 bytes for the
    // second piece and so cuts the last "av10" after its 'a'.
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{501}}) {
        const std::string result = rewrite_in_pieces(text, {size}, Target::other, TextEncoding::utf8);
        // Each 4-byte AV number becomes a 12-byte BV id. The 100 with a separator give 13 bytes
        // each and the last one 12, so 1312 bytes in all.
        EXPECT_EQ(result.size(), 100 * 13 + 12) << size;
    }
    // A BV id's number is stored 18 bytes wide straight into the output:
    // after the densest growth, at the end of a piece, and held to the end.
    for (const std::string& tail :
         {std::string("BV1xx411c7mD"), std::string("BV1xx411c7mD "), std::string("av1000000000000000 BV1xx411c7mD")}) {
        const std::string dense = text + " " + tail;
        // Changing the size moves the place where the tail falls in its piece, so its number is
        // stored at different distances from the end of the output block.
        for (std::size_t size = 1; size <= 40; ++size) {
            ASSERT_EQ(rewrite_in_pieces(dense, {size}, Target::other, TextEncoding::utf8),
                      bvid::convert_text(dense, Target::other, TextEncoding::utf8))
                << size;
        }
        // Makes sure that the tail really holds a BV id that converts. If it did not, the
        // comparisons above would still agree but the wide store would not be reached.
        EXPECT_NE(bvid::convert_text(tail, Target::av, TextEncoding::utf8).find("av2"), std::string::npos) << tail;
    }
    // max_output must be usable in a constant expression to serve as an array bound. finish can
    // write from the start of out again, as feed has stored nothing there.
    char out[bvid::TextRewriter::max_output(4)];
    bvid::TextRewriter rewriter;
    EXPECT_EQ(rewriter.feed("av10", out), 0u);  // may go on: "av101"
    EXPECT_EQ(rewriter.finish(out), 12u);
}

// An empty piece writes nothing and holds what was held, also one without
// data (a default string_view: no null pointer reaches memcpy).
TEST_P(Text, AnEmptyPieceChangesNothing) {
    for (const TextEncoding encoding : all_encodings) {
        bvid::TextRewriter rewriter(Target::other, encoding);
        char out[bvid::TextRewriter::max_output(16)];
        EXPECT_EQ(rewriter.feed(std::string_view{}, out), 0u);
        // The piece stops in the middle of an AV number, so there is something held while the
        // empty pieces arrive.
        std::size_t n = rewriter.feed("x av17", out);
        // An empty piece must not be taken for the end of the text: "av17" would then be converted
        // by itself, and the "0001" after it would be left over.
        EXPECT_EQ(rewriter.feed(std::string_view{}, out + n), 0u);
        // Also empty, but with a pointer that is not null, unlike the default string_view above.
        EXPECT_EQ(rewriter.feed(std::string_view("", 0), out + n), 0u);
        n += rewriter.feed("0001 ", out + n);
        n += rewriter.feed(std::string_view{}, out + n);
        n += rewriter.finish(out + n);
        EXPECT_EQ(std::string(out, n), "x BV17x411w7KC ") << name(encoding);
    }
}

// In each multi-byte encoding, text of double-byte characters whose
// trailing bytes are 'a', 'A', 'b' and 'B', with what follows them forming
// identifiers in UTF-8 reading.
TEST_P(Text, TrailingLettersAreNeverPartOfAnIdentifier) {
    struct Leads {
        TextEncoding encoding;
        std::vector<const char*> leads;
    };
    // The leads are bytes that start a double-byte character in the encoding beside them.
    const Leads all[] = {{TextEncoding::gbk, {"\x81", "\xB0", "\xC4", "\xFE"}},
                         {TextEncoding::big5, {"\x81", "\xA4", "\xC6", "\xFE"}},
                         {TextEncoding::shift_jis, {"\x81", "\x83", "\x9F", "\xE0", "\xFC"}},
                         {TextEncoding::uhc, {"\x81", "\xA1", "\xC7", "\xFE"}}};
    for (const auto& [encoding, leads] : all) {
        std::string text;
        for (const char* trail : {"a", "A", "b", "B"})
            for (const char* lead : leads) {
                text += std::string(lead) + trail;
                // Setting bit 0x20 folds 'A' (0x41) to 'a' (0x61), so both cases of a letter get
                // the same ending. "\xB0" and "a" with "v170001 " look like an identifier after a
                // stray byte, but in GBK the 'a' belongs to the character before and "v170001" is
                // left.
                text += (trail[0] | 0x20) == 'a' ? "v170001 " : "v17x411w7KC ";
            }
        for (const Target target : all_targets) {
            EXPECT_EQ(bvid::convert_text(text, target, encoding), text) << name(encoding) << " " << name(target);
            // Size 1 separates each lead byte from its trailing letter, so the rewriter has to
            // remember between calls that it is inside a character.
            for (std::size_t size = 1; size <= 7; ++size)
                EXPECT_EQ(rewrite_in_pieces(text, {size}, target, encoding), text) << name(encoding) << " " << size;
        }
        // The same bytes read as UTF-8 hold identifiers.
        EXPECT_NE(bvid::convert_text(text, Target::other, TextEncoding::utf8), text);
    }
}

// Target::other is left out because it swaps the two kinds: a second pass would turn the
// identifiers back, as EveryRewrittenIdentifierConvertsBack expects.
TEST_P(Text, EachTargetIsIdempotent) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const std::string text = random_text(random, 40);
        for (const TextEncoding encoding : all_encodings)
            for (const Target target : {Target::bv, Target::av}) {
                const std::string once = bvid::convert_text(text, target, encoding);
                // An exact match also means that the first pass left nothing to convert and that
                // its output did not form a new identifier with the text around it.
                ASSERT_EQ(bvid::convert_text(once, target, encoding), once) << name(target) << " " << text;
            }
    }
}

// Canonical identifiers ("BV" ids, "av" numbers without leading zeros)
// come back as they were after a conversion there and back.
TEST_P(Text, EveryRewrittenIdentifierConvertsBack) {
    std::mt19937_64 random(9);
    // The range starts at 10 because an AV number of one digit stays as it is in text, so the
    // expected swap would fail for it.
    std::uniform_int_distribution<std::uint64_t> any_av(10, bvid::max_av);  // two digits or more
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t av = any_av(random);
        bvid::Id id{};
        ASSERT_TRUE(bvid::encode(av, id));
        const std::string bv(id.data(), id.size());
        for (const TextEncoding encoding : both_encodings) {
            const Chinese words = chinese(encoding);
            // The text holds one identifier of each kind, so a single pass converts in both
            // directions. The first stands directly between Chinese words, the second between
            // parentheses.
            const std::string text = words.video + bv + words.good + " (av" + std::to_string(av) + ")\n";
            const std::string once = bvid::convert_text(text, Target::other, encoding);
            ASSERT_EQ(once, words.video + "av" + std::to_string(av) + words.good + " (" + bv + ")\n");
            // The second pass must restore the text byte for byte. This works because encode gives
            // the canonical BV id and std::to_string writes no leading zeros.
            ASSERT_EQ(bvid::convert_text(once, Target::other, encoding), text);
        }
    }
}

// The same object takes both texts, with finish as the only call between them. The output of the
// first is checked before the second overwrites out from its start.
TEST_P(Text, ARewriterIsReadyForANewTextAfterFinish) {
    bvid::TextRewriter rewriter;
    char out[128];
    std::size_t n = rewriter.feed("word", out);
    n += rewriter.finish(out + n);
    EXPECT_EQ(std::string(out, n), "word");
    // "word" is over: "av22" starts the next text, not a longer word.
    n = rewriter.feed("av22", out);
    n += rewriter.finish(out + n);
    EXPECT_EQ(std::string(out, n), "BV1xx411c7mB");
}

}  // namespace
