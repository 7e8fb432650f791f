// AV number to BV id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/scheme.h"

namespace abtrans {

// Working data of one encoding, in the order the steps fill it.
struct EncoderData {
    int abt = 0;                  // the number parsed from the token
    std::array<int, 30> abt1{};   // its bits, least significant first
    std::array<int, 30> abt2{};   // its bits, most significant first
    int cnt = 0;                  // how many bits it has
    std::array<int, 30> abt3{};   // the bits right-aligned in 28, XOR mask
    int abt4 = 0;                 // the value of abt3
    std::uint64_t abt5 = 0;       // abt4 + offset
    std::array<int, 30> abt6{};   // base-58 digits of abt5, least significant first
    int digits = 0;               // how many digits abt5 has
    std::array<char, 30> abt7{};  // the symbol of each digit
    std::array<char, 30> abt8{};  // the ten symbols of the id, in id order

    bool operator==(const EncoderData&) const = default;
};

// Reads the characters from position 2 on as a decimal number the way the
// original scheme does: any character counts its code (as a signed byte)
// minus 48. Nothing when a term or running sum leaves the int range.
[[nodiscard]] std::optional<int> parse_lenient_number(std::string_view token) noexcept;

// Reads the characters from position 2 on as a decimal number below 2^51:
// digits only, leading zeros allowed. Nothing for anything else.
[[nodiscard]] std::optional<std::uint64_t> parse_av_number(std::string_view token) noexcept;

// Runs the original scheme's steps. True when the token's parse lies below
// 2^28; d then holds every step.
[[nodiscard]] bool encode_28bit(std::string_view token, EncoderData& d) noexcept;

// Encodes a token: by the original scheme where it is defined, else by the
// current 51-bit scheme. d is reset first; abt8[0..9] holds the ten symbols
// unless the result is Scheme::none.
[[nodiscard]] Scheme encode_token(std::string_view token, EncoderData& d) noexcept;

// The console conversion of num: run frame, trace lines when asked for, and
// the ten symbols of the id, or nothing when the token is no AV number.
[[nodiscard]] std::optional<std::array<char, 10>> abtrans();

}  // namespace abtrans
