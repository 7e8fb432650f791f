// The six white-space bytes that delimit tokens: 0x09 to 0x0D and 0x20.
#pragma once

#include <cstddef>
#include <string_view>

namespace abtrans {

[[nodiscard]] constexpr bool is_white_space(unsigned char byte) noexcept {
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

// How many bytes at the start are white space.
[[nodiscard]] std::size_t white_space_length(std::string_view bytes) noexcept;

// How many bytes at the start are not white space: the length of the token
// (or the part of it) that bytes starts with. Eight bytes at a time, so a
// long token is scanned at memory speed.
[[nodiscard]] std::size_t token_length(std::string_view bytes) noexcept;

}  // namespace abtrans
