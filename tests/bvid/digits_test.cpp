// The library's internal module of decimal digits (bvid/internal/digits.h),
// which the parser, the text rewriter, the lines and abtrans share: each reader
// and writer against a plain reading and std::to_string, over random runs
// of digits with other bytes among them and the numbers at every length.
#include "digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using bvid::detail::DecimalRead;

// Bytes next to the digits in ASCII and high bytes, which a careless lane
// test takes for digits.
const std::string not_digits = std::string("/:` \x80\xb0\xb9\xff", 8) + '\0';

std::string random_run(std::mt19937_64& random, std::size_t length) {
    std::string text(length, '0');
    for (char& c : text)
        c = random() % 6 == 0 ? not_digits[random() % not_digits.size()] : static_cast<char>('0' + random() % 10);
    return text;
}

// The numbers with 1 to 16 digits, the smallest and largest of each length,
// and random ones.
std::vector<std::uint64_t> numbers_of_every_length() {
    std::mt19937_64 random(20);
    std::vector<std::uint64_t> numbers = {0};
    for (std::uint64_t low = 1; low < 10000000000000000ULL; low *= 10) {
        numbers.push_back(low);
        numbers.push_back(low * 10 - 1);
        for (int i = 0; i < 1000; ++i) numbers.push_back(low + random() % (low * 9));
    }
    return numbers;
}

TEST(Digits, CountDigitsEightAtATime) {
    std::mt19937_64 random(4);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = random_run(random, static_cast<std::size_t>(1 + round % 40));
        const std::size_t limit = random() % (text.size() + 1);
        std::size_t expected = 0;
        while (expected < limit && text[expected] >= '0' && text[expected] <= '9') ++expected;
        ASSERT_EQ(bvid::detail::count_digits(text.data(), limit), expected) << text << " " << limit;
    }
}

TEST(Digits, NumberValueOfUpToSixteenBytes) {
    std::mt19937_64 random(5);
    for (int round = 0; round < 50000; ++round) {
        const std::size_t count = static_cast<std::size_t>(round % 17);
        const std::string text = random_run(random, count);
        const bool all_digits = text.find_first_not_of("0123456789") == std::string::npos;
        std::uint64_t value = 0;
        ASSERT_EQ(bvid::detail::number_value(text.data(), count, value), all_digits) << text;
        if (all_digits) {
            ASSERT_EQ(value, count == 0 ? 0 : std::stoull(text)) << text;
        }
    }
    for (const std::uint64_t n : numbers_of_every_length()) {
        const std::string text = std::to_string(n);
        std::uint64_t value = 0;
        ASSERT_TRUE(bvid::detail::number_value(text.data(), text.size(), value)) << text;
        ASSERT_EQ(value, n);
    }
}

TEST(Digits, ReadDecimalTellsNumbersFromOtherTextAndTooManyDigits) {
    std::mt19937_64 random(6);
    for (int round = 0; round < 50000; ++round) {
        std::string text = std::string(random() % 4, '0') + random_run(random, random() % 20);
        const bool all_digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
        std::uint64_t value = 0;
        const DecimalRead read = bvid::detail::read_decimal(text, value);
        if (!all_digits) {
            ASSERT_EQ(read, DecimalRead::not_digits) << text;
        } else if (text.size() - first > 16) {
            ASSERT_EQ(read, DecimalRead::too_long) << text;
        } else {
            ASSERT_EQ(read, DecimalRead::number) << text;
            ASSERT_EQ(value, std::stoull(text)) << text;
        }
    }
}

TEST(Digits, WriteDecimalWritesEveryLengthWithoutLeadingZeros) {
    for (const std::uint64_t n : numbers_of_every_length()) {
        char out[2 + 16 + 8];
        ASSERT_EQ(std::string(out, bvid::detail::write_decimal(n, out)), std::to_string(n));
        ASSERT_EQ(std::string(out, bvid::detail::write_prefixed_decimal("av", n, out)), "av" + std::to_string(n));
    }
}

}  // namespace
