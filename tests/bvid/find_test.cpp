// Finding the identifiers in running text: the same identifiers the
// rewriter converts, plus the BV ids after "bvid=" that it keeps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bvid/parse.h"
#include "bvid/text.h"
#include "plain_rewriting.h"
#include "support/each_implementation.h"
#include "text_cases.h"

namespace {

// Checks identifier search on each implementation by comparing three readings of the same text:
// find_ids over the whole, a TextFinder fed in pieces, and the plain search of plain_rewriting.
// The found list is also turned back into rewritten text by replace_found, so that it can be held
// against the results of the shared cases and against convert_text. Fixed cases pin down offsets,
// forms and numbers; random texts then look for disagreements. One TextFinder carries its position
// from feed to feed, and finish must be called to get an identifier still pending at the end.
class Find : public each_implementation::OnEach {};
BVID_ON_EACH_IMPLEMENTATION(Find);

using bvid::FoundId;
using bvid::Target;
using bvid::TextEncoding;

// The text with the found identifiers the target converts replaced, as the
// rewriter should write it.
std::string replace_found(std::string_view text, const std::vector<FoundId>& found, Target target) {
    std::string result;
    std::size_t copied = 0;
    for (const FoundId& id : found) {
        // An identifier already in the target's form stays: Target::av leaves av numbers and
        // converts BV ids, Target::bv does the opposite, and Target::other converts both. One
        // after "bvid=" stays whatever the target.
        const bool converts = !id.after_bvid && target != (id.form == bvid::Form::bv ? Target::bv : Target::av);
        if (!converts) continue;
        const bvid::Parsed parsed = bvid::parse(text.substr(id.start, id.end - id.start));
        char converted[bvid::max_converted_length];
        std::string written(converted, bvid::write_converted(parsed, converted));
        if (id.form == bvid::Form::bv) written.replace(0, 2, "av");  // text mode writes "av", not "AV"
        // Copies everything since the last replaced identifier, including skipped ones, because a
        // skipped one does not move `copied`. This needs the list in ascending order without
        // overlaps; otherwise the unsigned difference would wrap around.
        result.append(text.substr(copied, id.start - copied));
        result += written;
        copied = id.end;
    }
    result.append(text.substr(copied));
    return result;
}

// Cuts the text into random pieces of 0 to 30 bytes, so that cuts fall inside identifiers and
// multi-byte characters, and some feeds are empty. A zero-length piece leaves the text as it is
// and the loop draws again.
std::vector<FoundId> find_in_pieces(std::string_view text, TextEncoding encoding, std::mt19937& random) {
    bvid::TextFinder finder(encoding);
    std::vector<FoundId> found;
    std::uniform_int_distribution<std::size_t> size(0, 30);
    while (!text.empty()) {
        const std::string_view piece = text.substr(0, size(random));
        text.remove_prefix(piece.size());
        const std::size_t before = found.size();
        const std::size_t appended = finder.feed(piece, found);
        // feed appends to the list without clearing it, and its return value counts just what this
        // call added.
        EXPECT_EQ(appended, found.size() - before);
    }
    // Without this, an identifier at the very end, which the finder holds back because more bytes
    // might follow, would be missing.
    finder.finish(found);
    return found;
}

void expect_same(const std::vector<FoundId>& found, const std::vector<plain_rewriting::Match>& expected,
                 const std::string& why) {
    // The sizes must agree before both lists are indexed together. A failed ASSERT leaves this
    // helper but not the calling test, which carries on unless it checks for itself.
    ASSERT_EQ(found.size(), expected.size()) << why;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].start, expected[i].start) << why << " #" << i;
        EXPECT_EQ(found[i].end, expected[i].end) << why << " #" << i;
        EXPECT_EQ(found[i].av, expected[i].av) << why << " #" << i;
        EXPECT_EQ(found[i].form == bvid::Form::bv, expected[i].is_bv) << why << " #" << i;
        EXPECT_EQ(found[i].after_bvid, expected[i].after_bvid) << why << " #" << i;
    }
}

TEST_P(Find, PositionsFormsAndNumbers) {
    const std::string text = "视频BV17x411w7KC很好 (av170001) ?bvid=BV1xx411c7mD&x AV1 av01 av10";
    const std::vector<FoundId> found = bvid::find_ids(text);
    // Four, since AV1 and av01 are not reported while av10 is.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(text.substr(found[0].start, found[0].end - found[0].start), "BV17x411w7KC");
    // Offsets count bytes: the two characters before the id take three bytes each in UTF-8.
    EXPECT_EQ(found[0].start, 6u);
    EXPECT_EQ(found[0].av, 170001u);
    EXPECT_EQ(found[0].form, bvid::Form::bv);
    EXPECT_FALSE(found[0].after_bvid);
    EXPECT_EQ(text.substr(found[1].start, found[1].end - found[1].start), "av170001");
    EXPECT_EQ(found[1].form, bvid::Form::av);
    EXPECT_EQ(text.substr(found[2].start, found[2].end - found[2].start), "BV1xx411c7mD");
    EXPECT_EQ(found[2].av, 2u);
    EXPECT_TRUE(found[2].after_bvid);
    EXPECT_EQ(text.substr(found[3].start, found[3].end - found[3].start), "av10");
    EXPECT_EQ(found[3].av, 10u);
    // GBK: the trailing "a" of a character is no identifier's start.
    EXPECT_TRUE(bvid::find_ids("\xB0"
                               "av170001",
                               TextEncoding::gbk)
                    .empty());
    // In UTF-8 the byte 0xB0 starts no character, so it does not swallow the "a". The literal is
    // split because "a" is a hex digit and would otherwise become part of the escape.
    EXPECT_EQ(bvid::find_ids("\xB0"
                             "av170001",
                             TextEncoding::utf8)
                  .size(),
              1u);
}

// Over the shared cases: replacing what find_ids reports (all but the BV
// ids after "bvid=", and only the other form for a target) gives exactly
// what the rewriter writes; fed in pieces, the finder reports the same.
TEST_P(Find, FindsExactlyWhatTheRewriterConvertsInTheSharedCases) {
    std::mt19937 random(17);
    for (const text_cases::TextCase& c : text_cases::read_text_cases()) {
        for (std::size_t e = 0; e < text_cases::encodings.size(); ++e) {
            const TextEncoding encoding = text_cases::encodings[e];
            SCOPED_TRACE(testing::Message()
                         << "text_cases.tsv:" << c.line << " " << text_cases::encoding_name(encoding));
            const std::vector<FoundId> found = bvid::find_ids(c.text, encoding);
            // The found list does not depend on the target; the case's target comes in only here.
            // Results are stored in the order of `encodings`, hence the shared index.
            EXPECT_EQ(replace_found(c.text, found, c.target), c.results[e]);
            expect_same(found, plain_rewriting::plain_find(c.text, encoding), "plain");
            const std::vector<FoundId> pieces = find_in_pieces(c.text, encoding, random);
            ASSERT_EQ(pieces.size(), found.size());
            for (std::size_t i = 0; i < found.size(); ++i) {
                EXPECT_EQ(pieces[i].start, found[i].start);
                EXPECT_EQ(pieces[i].end, found[i].end);
            }
        }
    }
}

// Joins fragments with nothing between them, so neighbours combine: "av1" and "7" make av17,
// "bvid=" may land before a BV id, and a lone lead byte may take the first byte of the next
// fragment.
std::string random_text(std::mt19937& random, std::size_t fragments) {
    // The NUL fragment is built with a length, since a plain literal would be read as an empty
    // string.
    static const std::vector<std::string> parts = {"BV17x411w7KC",
                                                   "bv1xx411c7mQ",
                                                   "av170001",
                                                   "AV22",
                                                   "av10",
                                                   "av1",
                                                   "av01",
                                                   "av2251799813685248",
                                                   "av1000000000000000",
                                                   "BV1aPPTfmvQq",
                                                   "bvid=",
                                                   "BVID=",
                                                   "x",
                                                   "7",
                                                   " ",
                                                   "\n",
                                                   "/",
                                                   "?p=",
                                                   "视频",
                                                   "【",
                                                   "\xB0",
                                                   "\xA4\x42",
                                                   "\x83\x41",
                                                   "\x81\x41",
                                                   "\x81\x30\x81\x30",
                                                   "\xFF",
                                                   std::string(1, '\0')};
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < fragments; ++i) text += parts[pick(random)];
    return text;
}

TEST_P(Find, AgreesWithAPlainReadingWholeAndInPieces) {
    std::mt19937 random(23);
    for (int round = 0; round < 1500; ++round) {
        // Lengths cycle through 1 to 50 fragments, each used in 30 of the 1500 rounds.
        const std::string text = random_text(random, static_cast<std::size_t>(1 + round % 50));
        for (const TextEncoding encoding : text_cases::encodings) {
            const std::string why = std::string(text_cases::encoding_name(encoding)) + ": " + text;
            const std::vector<FoundId> whole = bvid::find_ids(text, encoding);
            expect_same(whole, plain_rewriting::plain_find(text, encoding), why);
            expect_same(find_in_pieces(text, encoding, random), plain_rewriting::plain_find(text, encoding),
                        "pieces " + why);
            for (const Target target : {Target::other, Target::bv, Target::av})
                ASSERT_EQ(replace_found(text, whole, target), bvid::convert_text(text, target, encoding)) << why;
            // Failures inside expect_same do not end the test, so this stops at the first text
            // that fails instead of reporting every later round too.
            if (HasFailure()) return;
        }
    }
}

// Offsets go on across pieces and start again after finish().
TEST_P(Find, OffsetsCountFromTheStartOfTheWholeText) {
    bvid::TextFinder finder;
    std::vector<FoundId> found;
    finder.feed("0123456789 av1700", found);
    EXPECT_TRUE(found.empty());  // the number may go on
    finder.feed("01 BV17x411", found);
    ASSERT_EQ(found.size(), 1u);
    // "0123456789 " is 11 bytes, and av170001, split over two feeds, takes 8 more, ending at 19.
    // The space after it settles the number.
    EXPECT_EQ(found[0].start, 11u);
    EXPECT_EQ(found[0].end, 19u);
    // An empty piece in the middle of an id neither ends it nor shifts the offsets.
    finder.feed(std::string_view{}, found);
    finder.feed("w7KC", found);
    // The id now has its twelve characters, yet it is held until finish reports it.
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(finder.finish(found), 1u);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].start, 20u);
    EXPECT_EQ(found[1].end, 32u);
    finder.feed("av170001", found);
    finder.finish(found);
    ASSERT_EQ(found.size(), 3u);
    // The list keeps its earlier entries, but the offset is 0 because finish began a new text.
    EXPECT_EQ(found[2].start, 0u);
}

}  // namespace
