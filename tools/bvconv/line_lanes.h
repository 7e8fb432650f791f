// Lines of AV numbers and of BV ids converted eight at a time in the lanes
// of the processor's vector registers, where it has them: the bulk of a file
// of identifiers, one a line, is converted without a line-by-line walk.
// They run where the library's implementation in use is avx512.
#pragma once

#include <cstddef>

namespace bvconv::lanes {

// What a call converted: the lines before `next`, written up to `out`.
struct Run {
    const char* next;
    char* out;
    unsigned long long lines;
};

// Lines converted at a time, and the most bytes a call writes past `full`.
inline constexpr std::size_t lines_at_a_time = 8;
inline constexpr std::size_t written_past_full = 192;

// Converts the lines from p on, eight at a time, each to its BV id and the
// platform's line end, while all eight are complete before end (*end is a
// sentinel LF) and each is an AV number as the per-line fast path takes it:
// "av" in any case or nothing, 1 to 16 digits, at most max_av, then LF or
// CRLF. Stops before the first eight that are not, and once out has passed
// full (at most written_past_full bytes are written past it). Reads up to 64 bytes past
// end.
using NumbersToIds = Run (*)(const char* p, const char* end, char* out, const char* full) noexcept;

// The same for lines that are a BV id each as the per-line fast path takes
// it ("BV" in any case, "1" and nine symbols, a real id), each to "AV", its
// number and the line end.
using IdsToNumbers = NumbersToIds;

// The conversions in lanes of the library's implementation in use, nullptr
// for none (every line is then converted on its own).
[[nodiscard]] NumbersToIds numbers_to_ids() noexcept;
[[nodiscard]] IdsToNumbers ids_to_numbers() noexcept;

}  // namespace bvconv::lanes
