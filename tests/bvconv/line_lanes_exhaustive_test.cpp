// Every AV number of the original range, 0 to 2^28 - 1, as a line converted
// in lanes on every implementation this machine has that converts in lanes, against the library's encoder, and
// every id of that range back; then, where decimal digits are split in two
// by a product in floating point, every number next to a multiple of 10^8 up
// to max_av. Some seconds an implementation in a release build; labelled long.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/detail/digits.h"
#include "bvid/id51.h"
#include "line_lanes.h"
#include "platform/io.h"
#include "support/each_implementation.h"

namespace {

namespace io = platform::io;

// Writes the line of each number that `write` gives (a pointer to the
// place, the number; returns the place after the line) and what bvconv
// makes of it (`expect`), then converts them all in lanes. One failure is
// said for each group of numbers that does not give the same.
class Check {
public:
    Check(bvconv::lanes::NumbersToIds convert, char* (*write)(char*, std::uint64_t),
          void (*expect)(std::string&, std::uint64_t))
        : convert_(convert), write_(write), expect_(expect) {}

    void add(std::uint64_t av) {
        numbers_.push_back(av);
        if (numbers_.size() == chunk) run();
    }
    ~Check() { run(); }
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;

private:
    static constexpr std::size_t chunk = 1 << 16;

    void run() {
        if (numbers_.empty() || failures_ >= 10) return;
        input_.resize(numbers_.size() * 24 + 128);
        expected_.clear();
        char* p = input_.data();
        for (const std::uint64_t av : numbers_) {
            p = write_(p, av);
            expect_(expected_, av);
        }
        const char* const end = p;
        *p = '\n';  // the sentinel
        out_.resize(expected_.size() + 512);
        const bvconv::lanes::Run run = convert_(input_.data(), end, out_.data(), out_.data() + expected_.size());
        const std::size_t whole_groups = numbers_.size() - numbers_.size() % 8;
        const std::size_t written = static_cast<std::size_t>(run.out - out_.data());
        if (run.lines != whole_groups || written > expected_.size() ||
            std::string_view(out_.data(), written) != std::string_view(expected_).substr(0, written) ||
            (whole_groups == numbers_.size() && (run.next != end || written != expected_.size()))) {
            ADD_FAILURE() << "numbers " << numbers_.front() << " to " << numbers_.back() << ": " << run.lines
                          << " lines converted";
            ++failures_;
        }
        numbers_.clear();
    }

    bvconv::lanes::NumbersToIds convert_;
    char* (*write_)(char*, std::uint64_t);
    void (*expect_)(std::string&, std::uint64_t);
    std::vector<std::uint64_t> numbers_;
    std::vector<char> input_, out_;
    std::string expected_;
    int failures_ = 0;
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

void expect_id(std::string& expected, std::uint64_t av) {
    bvid::Id id{};
    (void)bvid::encode(av, id);
    expected.append(id.data(), id.size());
    expected += io::line_end;
}

void expect_number(std::string& expected, std::uint64_t av) {
    expected += "AV" + std::to_string(av);
    expected += io::line_end;
}

class LineLanesExhaustive : public each_implementation::OnEach {
protected:
    void SetUp() override {
        OnEach::SetUp();
        if (bvconv::lanes::numbers_to_ids() == nullptr) GTEST_SKIP() << GetParam() << " converts every line on its own";
    }
};
BVID_ON_EACH_IMPLEMENTATION(LineLanesExhaustive);

TEST_P(LineLanesExhaustive, EveryNumberBelow2To28) {
    Check check(bvconv::lanes::numbers_to_ids(), write_number, expect_id);
    for (std::uint64_t av = 0; av < (std::uint64_t{1} << 28); ++av) check.add(av);
}

TEST_P(LineLanesExhaustive, EveryIdBelow2To28) {
    Check check(bvconv::lanes::ids_to_numbers(), write_id, expect_number);
    for (std::uint64_t av = 0; av < (std::uint64_t{1} << 28); ++av) check.add(av);
}

TEST_P(LineLanesExhaustive, EveryIdOfANumberNextToAMultipleOf10To8) {
    Check check(bvconv::lanes::ids_to_numbers(), write_id, expect_number);
    constexpr std::uint64_t step = 100000000;
    for (std::uint64_t multiple = step; multiple <= bvid::max_av; multiple += step) {
        check.add(multiple - 1);
        check.add(multiple);
    }
}

}  // namespace
