// BV id to AV number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/scheme.h"

namespace abtrans {

// Working data of one decoding, in the order the steps fill it.
struct DecoderData {
    std::array<char, 30> batemp{};         // the token's characters, by position
    std::array<std::uint64_t, 30> bat2{};  // symbol value of each character
    std::array<std::uint64_t, 30> bat3{};  // symbol value x 58^exponent
    std::uint64_t bat4 = 0;                // sum of the weighted values
    std::uint64_t bat5 = 0;                // bat4 - offset, modulo 2^64
    std::array<int, 30> bat6{};            // bat5 as 28 bits, most significant first
    std::array<int, 30> bat7{};            // bat6 XOR mask
    int bat8 = 0;                          // the AV number
    int s = 0;                             // characters in the token

    bool operator==(const DecoderData&) const = default;
};

struct Decoding {
    Scheme scheme = Scheme::none;
    std::uint64_t av = 0;
};

// Symbol value that the original scheme gives a character: its value in the
// alphabet, and 0 for anything that is not a symbol.
[[nodiscard]] std::uint64_t lenient_symbol_value(char c) noexcept;

// Runs the original scheme's steps on a token of at most 12 characters.
// True when its decoded value lies below 2^28; d then holds every step.
[[nodiscard]] bool decode_28bit(std::string_view token, DecoderData& d) noexcept;

// Decodes a token: by the original scheme where it is defined, else by the
// current 51-bit scheme, else not at all. d is reset first.
[[nodiscard]] Decoding decode_token(std::string_view token, DecoderData& d) noexcept;

// The console conversion of num: run frame, trace lines when asked for, and
// the AV number, or nothing when the token is no id.
[[nodiscard]] std::optional<std::uint64_t> batrans();

}  // namespace abtrans
