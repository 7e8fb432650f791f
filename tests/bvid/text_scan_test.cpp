// The wide scans of the text rewriter against the byte loops: every scan
// the build has (SWAR always, SSE2 where the compiler targets it, AVX2 where
// the processor has it too, Advanced SIMD on aarch64), on every alignment and
// stretch.
#include "text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bvid/implementation.h"

namespace {

namespace detail = bvid::detail;

struct NamedScans {
    const char* name;
    std::size_t (*find_candidate)(const char*, std::size_t, std::size_t, std::size_t) noexcept;
    std::size_t (*find_high_byte)(const char*, std::size_t, std::size_t) noexcept;
    std::size_t (*skip_double_byte_halves)(const char*, std::size_t, std::size_t) noexcept;
};

template <typename Scans>
NamedScans named(const char* name) {
    return {name, Scans::find_candidate, Scans::find_high_byte, Scans::skip_double_byte_halves};
}

// Whether the library's implementation of that name runs here (asked only
// where the AVX2 scans are built).
[[maybe_unused]] bool runs_here(std::string_view name) {
    for (const bvid::Implementation& implementation : bvid::implementations())
        if (implementation.name == name) return implementation.available;
    return false;
}

// Every scan the build and the processor have.
std::vector<NamedScans> wide_scans() {
    std::vector<NamedScans> all = {named<detail::SwarScans>("swar")};
#if BVID_HAVE_SSE2
    all.push_back(named<detail::Sse2Scans>("sse2"));
#endif
#if BVID_HAVE_AVX2
    if (runs_here("avx2")) all.push_back(named<detail::Avx2Scans>("avx2"));
#endif
#if BVID_HAVE_NEON
    all.push_back(named<detail::NeonScans>("neon"));
#endif
    return all;
}

// Bytes that matter to the scans, and some that look close to them; in
// every other text mostly bytes 0x81-0xFE, as GBK text has them.
std::string random_bytes(std::mt19937& random, std::size_t size, bool double_byte) {
    static const std::string interesting = std::string("aAbBvVcCwW \n\x80\xff\xe1\xc1\x7f", 17) + '\0';
    std::uniform_int_distribution<int> coin(0, 15);
    std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
    std::uniform_int_distribution<int> any(0, 255);
    std::uniform_int_distribution<int> half(0x81, 0xFE);
    std::string text(size, ' ');
    for (char& c : text) {
        const int toss = coin(random);
        if (double_byte && toss != 0)
            c = static_cast<char>(half(random));
        else
            c = toss < 4 ? static_cast<char>(any(random)) : interesting[pick(random)];
    }
    return text;
}

TEST(TextScan, WideScansFindWhatTheByteLoopsFind) {
    std::mt19937 random(1);
    for (int round = 0; round < 3000; ++round) {
        // Exactly as long as the text, so that the sanitizers see a read past its end.
        const std::string bytes = random_bytes(random, static_cast<std::size_t>(1 + round % 97), round % 2 == 1);
        const std::vector<char> text(bytes.begin(), bytes.end());
        for (std::size_t from = 0; from <= text.size() && from < 20; ++from) {
            const std::size_t end = text.size() - (round % 3 == 0 ? 0 : std::min(text.size() - from, std::size_t{5}));
            const std::size_t expected = detail::ByteScans::find_candidate(text.data(), from, end, end);
            for (const auto& scans : wide_scans()) {
                // Reading only the stretch, and reading on past it to the end of the text.
                ASSERT_EQ(scans.find_candidate(text.data(), from, end, end), expected)
                    << scans.name << " " << from << " " << end;
                ASSERT_EQ(scans.find_candidate(text.data(), from, end, text.size()), expected)
                    << scans.name << " " << from << " " << end << " readable " << text.size();
                ASSERT_EQ(scans.find_high_byte(text.data(), from, end),
                          detail::ByteScans::find_high_byte(text.data(), from, end))
                    << scans.name << " " << from << " " << end;
                ASSERT_EQ(scans.skip_double_byte_halves(text.data(), from, end),
                          detail::ByteScans::skip_double_byte_halves(text.data(), from, end))
                    << scans.name << " " << from << " " << end;
            }
        }
    }
}

TEST(TextScan, OnePairAtEveryPlace) {
    const char firsts[] = {'a', 'A', 'b', 'B', 'c', '`', static_cast<char>(0xC1), '!'};  // 0xC1: 'A' and the high bit
    const char seconds[] = {'v', 'V', 'w', static_cast<char>(0xF6), '6'};
    for (std::size_t length = 2; length <= 70; ++length)
        for (std::size_t at = 0; at + 1 < length; ++at)
            for (const char first : firsts)
                for (const char second : seconds) {
                    std::string text(length, 'x');
                    text[at] = first;
                    text[at + 1] = second;
                    const std::size_t expected = detail::is_candidate_pair(first, second) ? at : length;
                    ASSERT_EQ(detail::ByteScans::find_candidate(text.data(), 0, length, length), expected);
                    for (const auto& scans : wide_scans()) {
                        ASSERT_EQ(scans.find_candidate(text.data(), 0, length, length), expected)
                            << scans.name << " " << length << " " << at << " " << int(first) << " " << int(second);
                        // Not found when the stretch ends between the two bytes, even
                        // where the scan may read the byte after.
                        ASSERT_EQ(scans.find_candidate(text.data(), 0, at + 1, at + 1), at + 1) << scans.name;
                        ASSERT_EQ(scans.find_candidate(text.data(), 0, at + 1, length), at + 1) << scans.name;
                        // Found from every start up to the pair, in a stretch that
                        // ends right after it or goes on.
                        for (std::size_t from = at > 40 ? at - 40 : 0; from <= at; ++from) {
                            ASSERT_EQ(scans.find_candidate(text.data(), from, at + 2, length),
                                      expected == at ? at : at + 2)
                                << scans.name << " from " << from << " at " << at;
                        }
                    }
                }
}

TEST(TextScan, TheByteLoopsAreRight) {
    using detail::ByteScans;
    EXPECT_EQ(ByteScans::find_candidate("xxAvxx", 0, 6, 6), 2u);
    EXPECT_EQ(ByteScans::find_candidate("xxAvxx", 3, 6, 6), 6u);
    EXPECT_EQ(ByteScans::find_candidate("bV", 0, 2, 2), 0u);
    EXPECT_EQ(ByteScans::find_candidate("xxAvxx", 0, 3, 6), 3u);
    EXPECT_EQ(ByteScans::find_candidate("cv aw", 0, 5, 5), 5u);
    EXPECT_EQ(ByteScans::find_high_byte("ab\x80", 0, 3), 2u);
    EXPECT_EQ(ByteScans::find_high_byte("ab\x7f", 0, 3), 3u);
    EXPECT_EQ(ByteScans::skip_double_byte_halves("\x81\xFE\xB0\x80", 0, 4), 3u);
    EXPECT_EQ(ByteScans::skip_double_byte_halves("\xB0\xFFx", 0, 3), 1u);
    EXPECT_EQ(ByteScans::skip_double_byte_halves("\xB0\xA1", 0, 2), 2u);
}

}  // namespace
