// Counting the LF bytes of what bvconv reads, for naming the line a read
// error cuts off. The count runs over every byte read, so it has a wide
// form: 32-byte AVX2 compares where the processor has them, else memchr
// (fast when lines are long; on text with a line end every few hundred
// bytes its call and its exit branch per line cost more than the rest of
// the count). The form is chosen once, at the first count.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace bvconv {

// The LF bytes of data[0, size).
[[nodiscard]] unsigned long long count_line_ends(const char* data, std::size_t size) noexcept;

// For tests: the forms this build and processor have ("memchr", and "avx2"
// where it can), widest last.
[[nodiscard]] std::vector<std::string_view> line_count_forms();

// For tests: counting uses the named form from now on. Throws
// std::invalid_argument for a name it does not know and for a form this
// build or processor lacks, and changes nothing then.
void choose_line_count(std::string_view name);

// The name of the form in use.
[[nodiscard]] std::string_view chosen_line_count() noexcept;

}  // namespace bvconv
