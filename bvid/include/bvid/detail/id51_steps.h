// The steps of the 51-bit scheme, as bvid/id51.h builds encode and decode
// from them: the scrambling of the number and its nine base-58 digits, on
// the constants of bvid/scheme.h. Installed because id51.h is built on it,
// but not part of the library's interface; abtrans shows these steps in its
// trace lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bvid/detail/lookup_tables.h"  // BVID_LOOKUP_TABLES
#include "bvid/scheme.h"

namespace bvid::detail {

// Id position of base-58 digit i, least significant digit first.
inline constexpr std::array<std::size_t, 9> digit_positions = {11, 10, 3, 8, 4, 6, 5, 7, 9};
inline constexpr std::size_t digit_count = digit_positions.size();
using Digits = std::array<std::uint8_t, digit_count>;

inline constexpr std::uint64_t marker = std::uint64_t{1} << av_bits;
inline constexpr std::uint64_t xor_code = 23442827791579ULL;

// Value of every byte as a symbol, -1 for bytes that are not symbols.
inline constexpr std::array<std::int8_t, 256> symbol_values = [] {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (std::size_t v = 0; v < alphabet.size(); ++v)
        table[static_cast<unsigned char>(alphabet[v])] = static_cast<std::int8_t>(v);
    return table;
}();

// The number that an AV number's id writes in base 58; meaningful for av <= max_av.
[[nodiscard]] constexpr std::uint64_t scramble(std::uint64_t av) noexcept { return (marker | av) ^ xor_code; }

// True when t is the scrambled form of an AV number, as every real id's is.
[[nodiscard]] constexpr bool is_real(std::uint64_t t) noexcept { return t >= marker && t < 2 * marker; }

// The AV number of a real id's t.
[[nodiscard]] constexpr std::uint64_t unscramble(std::uint64_t t) noexcept { return (t & max_av) ^ xor_code; }

// Nine base-58 digits of t, least significant first; t must be below 58^9.
[[nodiscard]] constexpr Digits to_digits(std::uint64_t t) noexcept {
    Digits d{};
    for (auto& digit : d) {
        digit = static_cast<std::uint8_t>(t % base);
        t /= base;
    }
    return d;
}

// The number that nine digits write, least significant first.
[[nodiscard]] constexpr std::uint64_t from_digits(const Digits& d) noexcept {
    std::uint64_t t = 0;
    for (std::size_t i = digit_count; i-- > 0;) t = t * base + d[i];  // below 58^9 < 2^53
    return t;
}

// Reads the digits from the ten characters that follow an id's prefix. False
// unless they are "1" and nine symbols.
[[nodiscard]] constexpr bool read_digits(std::string_view symbols, Digits& d) noexcept {
    if (symbols.size() != symbols_length || symbols[0] != version_symbol) return false;
    for (std::size_t i = 0; i < digit_count; ++i) {
        const int v = symbol_values[static_cast<unsigned char>(symbols[digit_positions[i] - prefix_length])];
        if (v < 0) return false;
        d[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// What the byte at the slot of digit i adds to the number an id writes: a
// symbol's value times 58^i, and for a byte that is no symbol 2^59, which no
// sum of nine symbols' weights (below 58^9 < 2^53) reaches, nor overflows
// when all nine slots hold such a byte. The decoder adds nine weights
// instead of working through a chain of multiplications.
inline constexpr std::uint64_t not_a_symbol_weight = std::uint64_t{1} << 59;
inline constexpr std::array<std::uint64_t, digit_count> digit_powers = [] {
    std::array<std::uint64_t, digit_count> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= base;
    }
    return powers;
}();
[[nodiscard]] constexpr std::uint64_t computed_digit_weight(std::size_t digit, unsigned char byte) noexcept {
    const int value = symbol_values[byte];
    return value < 0 ? not_a_symbol_weight : static_cast<std::uint64_t>(value) * digit_powers[digit];
}

// The two symbols of a two-digit base-58 value, low digit first: the
// encoder writes two digits after one division.
using SymbolPair = std::array<char, 2>;
[[nodiscard]] constexpr SymbolPair computed_symbol_pair(std::uint32_t v) noexcept {
    return {alphabet[v % base], alphabet[v / base]};
}

#if BVID_LOOKUP_TABLES
// Every byte's weight in every slot: nine independent look-ups.
inline constexpr std::array<std::array<std::uint64_t, 256>, digit_count> digit_weights = [] {
    std::array<std::array<std::uint64_t, 256>, digit_count> weights{};
    for (std::size_t digit = 0; digit < digit_count; ++digit)
        for (std::size_t byte = 0; byte < weights[digit].size(); ++byte)
            weights[digit][byte] = computed_digit_weight(digit, static_cast<unsigned char>(byte));
    return weights;
}();
[[nodiscard]] constexpr std::uint64_t digit_weight(std::size_t digit, unsigned char byte) noexcept {
    return digit_weights[digit][byte];
}

// The pair of every value below 58^2.
inline constexpr std::array<SymbolPair, base* base> symbol_pairs = [] {
    std::array<SymbolPair, base * base> pairs{};
    for (std::uint32_t v = 0; v < pairs.size(); ++v) pairs[v] = computed_symbol_pair(v);
    return pairs;
}();
[[nodiscard]] constexpr SymbolPair symbol_pair(std::uint32_t v) noexcept { return symbol_pairs[v]; }
#else
[[nodiscard]] constexpr std::uint64_t digit_weight(std::size_t digit, unsigned char byte) noexcept {
    return computed_digit_weight(digit, byte);
}
[[nodiscard]] constexpr SymbolPair symbol_pair(std::uint32_t v) noexcept { return computed_symbol_pair(v); }
#endif

namespace id51_checks {
constexpr bool alphabet_is_a_set() {
    int seen = 0;
    for (int v : symbol_values) seen += v >= 0;
    return seen == static_cast<int>(alphabet.size());
}
constexpr bool digits_round_trip(std::uint64_t t) { return from_digits(to_digits(t)) == t; }
}  // namespace id51_checks

static_assert(alphabet.size() == base && id51_checks::alphabet_is_a_set());
static_assert(xor_code < marker);
// A byte that is no symbol puts the sum above every real id's number (at
// most 58^9 - 1 from symbols), and nine such bytes and the rest do not wrap.
static_assert(not_a_symbol_weight >= 2 * marker &&
              from_digits(Digits{57, 57, 57, 57, 57, 57, 57, 57, 57}) < not_a_symbol_weight);
static_assert(not_a_symbol_weight <= (~std::uint64_t{0} - not_a_symbol_weight) / digit_count);
static_assert(id51_checks::digits_round_trip(scramble(0)) && id51_checks::digits_round_trip(scramble(max_av)));
static_assert(unscramble(scramble(170001)) == 170001 && is_real(scramble(max_av)) && !is_real(marker - 1));

}  // namespace bvid::detail
