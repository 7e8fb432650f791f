// Counting the LF bytes of what bvconv reads, for naming the line a read
// error cuts off: the library counts them (bvid::count_line_ends), with the
// widest vectors of the implementation in use.
#pragma once

#include <cstddef>
#include <string_view>

#include "bvid/text.h"

namespace bvconv {

// The LF bytes of data[0, size).
[[nodiscard]] inline unsigned long long count_line_ends(const char* data, std::size_t size) noexcept {
    return bvid::count_line_ends(std::string_view(data, size));
}

}  // namespace bvconv
