// Many identifiers a call (bvid/many.h), on every implementation this
// machine has, against encode and decode one at a time: every count up to a
// few groups, random numbers over the whole 51-bit range and random texts
// near ids, a bad element at every place, and nothing written outside the
// arrays.
#include "bvid/many.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/id51.h"
#include "support/each_implementation.h"
#include "support/known_pairs.h"

namespace {

constexpr std::size_t id_length = bvid::id_length;
constexpr std::size_t canary = 16;  // elements (or bytes) past the arrays that must stay untouched

// What encode_many gave, from arrays with room past their end.
struct Encoded {
    std::size_t first_bad;
    std::string ids;
    std::vector<std::uint8_t> bad;
    bool untouched_past_end;
};
Encoded encode_many(const std::vector<std::uint64_t>& avs, bool with_flags = true) {
    const std::size_t count = avs.size();
    std::vector<char> ids(count * id_length + canary, '?');
    std::vector<std::uint8_t> bad(count + canary, 7);
    Encoded got;
    got.first_bad = bvid::encode_many(avs.data(), count, ids.data(), with_flags ? bad.data() : nullptr);
    got.ids.assign(ids.data(), count * id_length);
    got.bad.assign(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(count));
    got.untouched_past_end = std::string_view(ids.data() + count * id_length, canary) == std::string(canary, '?') &&
                             std::vector<std::uint8_t>(bad.begin() + static_cast<std::ptrdiff_t>(count), bad.end()) ==
                                 std::vector<std::uint8_t>(canary, 7);
    return got;
}

// What decode_many gave.
struct Decoded {
    std::size_t first_bad;
    std::vector<std::uint64_t> avs;
    std::vector<std::uint8_t> bad;
    bool untouched_past_end;
};
Decoded decode_many(const std::string& ids, bool with_flags = true) {
    const std::size_t count = ids.size() / id_length;
    const std::vector<char> input(ids.begin(), ids.end());  // exactly as long
    std::vector<std::uint64_t> avs(count + canary, 77);
    std::vector<std::uint8_t> bad(count + canary, 7);
    Decoded got;
    got.first_bad = bvid::decode_many(input.data(), count, avs.data(), with_flags ? bad.data() : nullptr);
    got.avs.assign(avs.begin(), avs.begin() + static_cast<std::ptrdiff_t>(count));
    got.bad.assign(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(count));
    got.untouched_past_end = std::vector<std::uint64_t>(avs.begin() + static_cast<std::ptrdiff_t>(count), avs.end()) ==
                                 std::vector<std::uint64_t>(canary, 77) &&
                             std::vector<std::uint8_t>(bad.begin() + static_cast<std::ptrdiff_t>(count), bad.end()) ==
                                 std::vector<std::uint8_t>(canary, 7);
    return got;
}

// encode, one at a time: the ids, the flags and the first bad index.
Encoded encode_each(const std::vector<std::uint64_t>& avs) {
    Encoded expected{avs.size(), std::string(avs.size() * id_length, '\0'), std::vector<std::uint8_t>(avs.size()),
                     true};
    for (std::size_t i = 0; i < avs.size(); ++i) {
        bvid::Id id{};
        if (bvid::encode(avs[i], id)) {
            expected.ids.replace(i * id_length, id_length, id.data(), id_length);
        } else {
            expected.bad[i] = 1;
            if (expected.first_bad == avs.size()) expected.first_bad = i;
        }
    }
    return expected;
}

// decode, one at a time.
Decoded decode_each(const std::string& ids) {
    const std::size_t count = ids.size() / id_length;
    Decoded expected{count, std::vector<std::uint64_t>(count), std::vector<std::uint8_t>(count), true};
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t av = 0;
        if (bvid::decode(std::string_view(ids).substr(i * id_length, id_length), av)) {
            expected.avs[i] = av;
        } else {
            expected.bad[i] = 1;
            if (expected.first_bad == count) expected.first_bad = i;
        }
    }
    return expected;
}

void expect_same(const Encoded& got, const Encoded& expected, const std::string& where) {
    EXPECT_EQ(got.first_bad, expected.first_bad) << where;
    EXPECT_EQ(got.ids, expected.ids) << where;
    EXPECT_EQ(got.bad, expected.bad) << where;
    EXPECT_TRUE(got.untouched_past_end) << where;
}
void expect_same(const Decoded& got, const Decoded& expected, const std::string& where) {
    EXPECT_EQ(got.first_bad, expected.first_bad) << where;
    EXPECT_EQ(got.avs, expected.avs) << where;
    EXPECT_EQ(got.bad, expected.bad) << where;
    EXPECT_TRUE(got.untouched_past_end) << where;
}

// The many-a-call function against the one-at-a-time one on one input, with
// the array of flags and without it (where nothing can be flagged, the rest
// must still be as with flags).
template <typename Input, typename Result>
void expect_many_as_each(Result (*many)(const Input&, bool), Result (*each)(const Input&), const Input& input,
                         const std::string& where) {
    const Result expected = each(input);
    expect_same(many(input, true), expected, where);
    Result without_flags = many(input, false);
    without_flags.bad = expected.bad;
    expect_same(without_flags, expected, where + ", no flags");
}

std::string count_and_place(std::size_t count, std::size_t at) {
    return "count " + std::to_string(count) + ", at " + std::to_string(at);
}

std::uint64_t random_av(std::mt19937_64& random) { return (random() & bvid::max_av) >> (random() % 51); }

class Many : public each_implementation::OnEach {};
BVID_ON_EACH_IMPLEMENTATION(Many);

// Every count up to five groups of eight, and a large one.
TEST_P(Many, RandomNumbersOfEveryCountAndBack) {
    std::mt19937_64 random(27);
    for (std::size_t count = 0; count <= 41; ++count) {
        std::vector<std::uint64_t> avs(count);
        for (auto& av : avs) av = random_av(random);
        const Encoded expected = encode_each(avs);
        expect_same(encode_many(avs), expected, "count " + std::to_string(count));
        expect_same(decode_many(expected.ids), decode_each(expected.ids), "count " + std::to_string(count));
    }
    std::vector<std::uint64_t> avs(100003);
    for (auto& av : avs) av = random_av(random);
    avs[5] = 0;
    avs[6] = bvid::max_av;
    const Encoded expected = encode_each(avs);
    const Encoded got = encode_many(avs);
    EXPECT_TRUE(got.ids == expected.ids);
    EXPECT_EQ(got.first_bad, avs.size());
    const Decoded back = decode_many(got.ids);
    EXPECT_TRUE(back.avs == avs);
    EXPECT_EQ(back.first_bad, avs.size());
}

TEST_P(Many, KnownPairs) {
    std::vector<std::uint64_t> avs;
    std::string ids;
    for (const auto& pair : testing_support::known_pairs()) {
        avs.push_back(pair.av);
        ids += pair.bv;
    }
    EXPECT_EQ(encode_many(avs).ids, ids);
    EXPECT_EQ(decode_many(ids).avs, avs);
}

// A number above max_av at every place of arrays of every length: twelve
// zero bytes and its flag, the first one's index, the others as always;
// with no array of flags too.
TEST_P(Many, NumbersAboveTheLargestAreFlaggedWherever) {
    std::mt19937_64 random(28);
    const std::uint64_t too_large[] = {bvid::max_av + 1, ~std::uint64_t{0}, std::uint64_t{1} << 52,
                                       std::uint64_t{1} << 63};
    for (std::size_t count = 1; count <= 33; ++count) {
        for (std::size_t at = 0; at < count; ++at) {
            std::vector<std::uint64_t> avs(count);
            for (auto& av : avs) av = random_av(random);
            avs[at] = too_large[at % 4];
            if (at + 3 < count && at % 2 == 0) avs[at + 3] = bvid::max_av + 1 + random() % 1000;
            expect_many_as_each(encode_many, encode_each, avs, count_and_place(count, at));
        }
    }
}

// Texts of twelve bytes that are ids or come close: each read as decode
// reads it, at every place of arrays of every length.
TEST_P(Many, TextsNearIdsAreReadAsDecodeReadsThem) {
    std::mt19937_64 random(29);
    const std::string_view near[] = {
        "BV17x411w7KC", "bv17x411w7KC",    "bV17x411w7KC",    "BV27x411w7KC",
        "BW17x411w7KC", "AV17x411w7KC",    "BV17x411w7K0",    "BV17x411w7KI",
        "BVl7x411w7KC", "BV1Ox411w7KC",    "BV1zzzzzzzzz",    "BV1FFFFFFFFF",
        "BV1 7x411w7K", "BV17x411w7K\x7F", "BV17x411w7K\xC3", std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0", 12),
        "BV1aPPTfmvQq", "BV1aPPTfmvQr",    "BV1xx411c7mD",    "             ",
        "1BV7x411w7KC"};
    for (std::size_t count = 1; count <= 33; ++count) {
        for (std::size_t at = 0; at < count; ++at) {
            std::string ids;
            for (std::size_t i = 0; i < count; ++i) {
                bvid::Id id{};
                (void)bvid::encode(random_av(random), id);
                ids.append(id.data(), id_length);
            }
            ids.replace(at * id_length, id_length, near[(count + at) % std::size(near)].substr(0, id_length));
            expect_many_as_each(decode_many, decode_each, ids, count_and_place(count, at));
        }
    }
    // Random bytes from those that matter, mostly not ids.
    const std::string bytes = "BVbv1FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf0IOl \n\x80\xFF";
    std::string ids(id_length * 20000, ' ');
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::size_t place = i % id_length;
        ids[i] = place < 3 && random() % 8 != 0 ? "BV1"[place] : bytes[random() % bytes.size()];
    }
    expect_same(decode_many(ids), decode_each(ids), "random texts");
}

TEST_P(Many, NoElementsNoPointersNeeded) {
    EXPECT_EQ(bvid::encode_many(nullptr, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(bvid::decode_many(nullptr, 0, nullptr, nullptr), 0u);
}

}  // namespace
