// Every AV number of the original range, 0 to 2^28 - 1, on every
// implementation this machine has: as a line converted by LineConverter and
// in arrays by encode_many, against the library's encoder, and every id of
// that range back, by LineConverter and decode_many; then, where decimal
// digits are split in two by a product in floating point, every number next
// to a multiple of 10^8 up to max_av. Each block of input is made once and
// converted on each implementation in turn. Some seconds a test in a release
// build; labelled long.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/id51.h"
#include "bvid/lines.h"
#include "bvid/many.h"
#include "digits.h"
#include "support/each_implementation.h"

namespace {

// Numbers are checked a block at a time; each block that does not give
// what it should is one failure, at most ten.
constexpr std::size_t block = 1 << 16;

// Writes the line of each number that `write` gives (a pointer to the
// place, the number; returns the place after the line) and what the
// converter makes of it (`expect`), then converts them all at once on each
// implementation.
class LinesCheck {
public:
    LinesCheck(char* (*write)(char*, std::uint64_t), char* (*expect)(char*, std::uint64_t))
        : write_(write), expect_(expect) {}

    void add(std::uint64_t av) {
        numbers_.push_back(av);
        if (numbers_.size() == block) run();
    }
    ~LinesCheck() { run(); }
    LinesCheck(const LinesCheck&) = delete;
    LinesCheck& operator=(const LinesCheck&) = delete;

private:
    void run() {
        if (numbers_.empty()) return;
        input_.resize(numbers_.size() * 24);
        expected_.resize(numbers_.size() * 24);
        char* p = input_.data();
        char* e = expected_.data();
        for (const std::uint64_t av : numbers_) {
            p = write_(p, av);
            e = expect_(e, av);
        }
        const auto size = static_cast<std::size_t>(p - input_.data());
        const std::string_view expected(expected_.data(), static_cast<std::size_t>(e - expected_.data()));
        out_.resize(expected.size() + 512);
        for (const std::string& implementation : each_implementation::available()) {
            if (failures_[implementation] >= 10) continue;
            const each_implementation::Using chosen(implementation);
            bvid::LineConverter converter;
            const bvid::LineConverter::Result result =
                converter.convert(std::string_view(input_.data(), size), out_.data(), out_.size());
            if (result.lines != numbers_.size() || result.read != size ||
                std::string_view(out_.data(), result.written) != expected) {
                ADD_FAILURE() << implementation << ": numbers " << numbers_.front() << " to " << numbers_.back() << ": "
                              << result.lines << " lines converted";
                ++failures_[implementation];
            }
        }
        numbers_.clear();
    }

    char* (*write_)(char*, std::uint64_t);
    char* (*expect_)(char*, std::uint64_t);
    std::vector<std::uint64_t> numbers_;
    std::vector<char> input_, expected_, out_;
    std::map<std::string, int> failures_;  // of each implementation
};

// A number's line: prefixes, leading zeros and line ends vary with it.
char* write_number(char* p, std::uint64_t av) {
    if (av % 3 != 0) {
        *p++ = av % 3 == 1 ? 'a' : 'A';
        *p++ = av % 5 == 0 ? 'v' : 'V';
    }
    if (av % 7 == 0) *p++ = '0';
    p += bvid::detail::write_decimal(av, p);
    if (av % 4 == 0) *p++ = '\r';
    *p++ = '\n';
    return p;
}

// An id's line: its prefix in either case, LF or CRLF.
char* write_id(char* p, std::uint64_t av) {
    (void)bvid::encode_to(av, p);
    if (av % 3 == 0) p[0] = 'b';
    if (av % 5 == 0) p[1] = 'v';
    p += bvid::id_length;
    if (av % 4 == 0) *p++ = '\r';
    *p++ = '\n';
    return p;
}

char* expect_id(char* p, std::uint64_t av) {
    (void)bvid::encode_to(av, p);
    p[bvid::id_length] = '\n';
    return p + bvid::id_length + 1;
}

char* expect_number(char* p, std::uint64_t av) {
    p += bvid::detail::write_prefixed_decimal("AV", av, p);
    *p = '\n';
    return p + 1;
}

// The same numbers through encode_many and back through decode_many, a
// block at a time, against encode.
class ManyCheck {
public:
    void add(std::uint64_t av) {
        numbers_.push_back(av);
        if (numbers_.size() == block) run();
    }
    ~ManyCheck() { run(); }
    ManyCheck() = default;
    ManyCheck(const ManyCheck&) = delete;
    ManyCheck& operator=(const ManyCheck&) = delete;

private:
    void run() {
        if (numbers_.empty()) return;
        const std::size_t count = numbers_.size();
        expected_.resize(count * bvid::id_length);
        for (std::size_t i = 0; i < count; ++i)
            (void)bvid::encode_to(numbers_[i], expected_.data() + i * bvid::id_length);
        for (const std::string& implementation : each_implementation::available()) {
            if (failures_[implementation] >= 10) continue;
            const each_implementation::Using chosen(implementation);
            ids_.assign(count * bvid::id_length, '?');
            back_.assign(count, ~std::uint64_t{0});
            bad_.assign(count, 2);
            const std::size_t encoded = bvid::encode_many(numbers_.data(), count, ids_.data(), bad_.data());
            const bool ids_right = encoded == count && ids_ == expected_ && bad_ == std::vector<std::uint8_t>(count, 0);
            bad_.assign(count, 2);
            const std::size_t decoded = bvid::decode_many(expected_.data(), count, back_.data(), bad_.data());
            const bool numbers_right =
                decoded == count && back_ == numbers_ && bad_ == std::vector<std::uint8_t>(count, 0);
            if (!ids_right || !numbers_right) {
                ADD_FAILURE() << implementation << ": numbers " << numbers_.front() << " to " << numbers_.back() << ": "
                              << (ids_right ? "" : "encoded wrong ") << (numbers_right ? "" : "decoded wrong");
                ++failures_[implementation];
            }
        }
        numbers_.clear();
    }

    std::vector<std::uint64_t> numbers_, back_;
    std::vector<char> ids_, expected_;
    std::vector<std::uint8_t> bad_;
    std::map<std::string, int> failures_;  // of each implementation
};

TEST(Exhaustive, EveryNumberLineBelow2To28) {
    LinesCheck check(write_number, expect_id);
    for (std::uint64_t av = 0; av < (std::uint64_t{1} << 28); ++av) check.add(av);
}

TEST(Exhaustive, EveryIdLineBelow2To28) {
    LinesCheck check(write_id, expect_number);
    for (std::uint64_t av = 0; av < (std::uint64_t{1} << 28); ++av) check.add(av);
}

TEST(Exhaustive, EveryIdLineOfANumberNextToAMultipleOf10To8) {
    LinesCheck check(write_id, expect_number);
    constexpr std::uint64_t step = 100000000;
    for (std::uint64_t multiple = step; multiple <= bvid::max_av; multiple += step) {
        check.add(multiple - 1);
        check.add(multiple);
    }
}

TEST(Exhaustive, EveryNumberBelow2To28ManyAtATimeAndBack) {
    ManyCheck check;
    for (std::uint64_t av = 0; av < (std::uint64_t{1} << 28); ++av) check.add(av);
}

}  // namespace
