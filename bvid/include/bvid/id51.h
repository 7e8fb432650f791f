// The site's current identifier scheme: AV numbers 0 to 2^51 - 1 and their
// twelve-character BV ids. For every AV number below 2^28 it gives the same id
// as the original 28-bit scheme.
//
// Everything is constexpr, allocation-free and reports validity to the caller:
//
//     bvid::Id id;
//     if (bvid::encode(170001, id)) ...              // id holds "BV17x411w7KC"
//     std::uint64_t av;
//     if (bvid::decode("BV17x411w7KC", av)) ...      // av == 170001
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bvid/detail/id51_steps.h"  // the inner steps, not part of the interface
#include "bvid/scheme.h"             // alphabet, max_av, id_length, ...

namespace bvid {

using Id = std::array<char, id_length>;

// The value (0 to 57) of a symbol, -1 for a character that is none.
[[nodiscard]] constexpr int symbol_value(char c) noexcept {
    return detail::symbol_values[static_cast<unsigned char>(c)];
}

// Writes the twelve characters of the id of av ("BV1" and nine symbols) to
// out. False, and nothing written, when av is above max_av. Once the number
// is split into digits 0 to 4 and 5 to 8, both halves fit 32 bits, and two
// digits at a time come from one 32-bit division.
[[nodiscard]] constexpr bool encode_to(std::uint64_t av, char* out) noexcept {
    if (av > max_av) return false;
    constexpr std::uint32_t base_pow2 = base * base;
    constexpr std::uint64_t base_pow5 = std::uint64_t{base_pow2} * base_pow2 * base;
    const std::uint64_t t = detail::scramble(av);
    const auto high = static_cast<std::uint32_t>(t / base_pow5);                              // digits 5 to 8
    auto low = static_cast<std::uint32_t>(t - static_cast<std::uint64_t>(high) * base_pow5);  // digits 0 to 4
    const auto d01 = detail::symbol_pair(low % base_pow2);
    low /= base_pow2;
    const auto d23 = detail::symbol_pair(low % base_pow2);
    const char d4 = alphabet[low / base_pow2];
    const auto d56 = detail::symbol_pair(high % base_pow2);
    const auto d78 = detail::symbol_pair(high / base_pow2);
    out[0] = 'B';
    out[1] = 'V';
    out[version_position] = version_symbol;
    out[detail::digit_positions[0]] = d01[0];
    out[detail::digit_positions[1]] = d01[1];
    out[detail::digit_positions[2]] = d23[0];
    out[detail::digit_positions[3]] = d23[1];
    out[detail::digit_positions[4]] = d4;
    out[detail::digit_positions[5]] = d56[0];
    out[detail::digit_positions[6]] = d56[1];
    out[detail::digit_positions[7]] = d78[0];
    out[detail::digit_positions[8]] = d78[1];
    return true;
}

// The same, into an Id; id is left untouched when av is above max_av.
[[nodiscard]] constexpr bool encode(std::uint64_t av, Id& id) noexcept { return encode_to(av, id.data()); }

// Decodes the ten characters that follow an id's prefix. False, and av left
// untouched, unless they are "1" and nine symbols that make a real id. The
// number is the sum of what each symbol adds in its slot, nine independent
// weights added in a tree; a byte that is no symbol adds so much that the
// sum is no real id's.
[[nodiscard]] constexpr bool decode_symbols(std::string_view symbols, std::uint64_t& av) noexcept {
    if (symbols.size() != symbols_length || symbols[0] != version_symbol) return false;
    auto weight = [symbols](std::size_t digit) -> std::uint64_t {
        const auto byte = static_cast<unsigned char>(symbols[detail::digit_positions[digit] - prefix_length]);
        return detail::digit_weight(digit, byte);
    };
    const std::uint64_t t = ((weight(0) + weight(1)) + (weight(2) + weight(3))) +
                            ((weight(4) + weight(5)) + (weight(6) + weight(7))) +
                            weight(8);  // below 58^9 < 2^53 for symbols, 2^59 or more otherwise
    if (!detail::is_real(t)) return false;
    av = detail::unscramble(t);
    return true;
}

// True when text starts with "BV" in any case.
[[nodiscard]] constexpr bool has_bv_prefix(std::string_view text) noexcept {
    return text.size() >= prefix_length && (text[0] == 'B' || text[0] == 'b') && (text[1] == 'V' || text[1] == 'v');
}

// Decodes a whole id: "BV" in any case, then the ten symbols (case-sensitive).
[[nodiscard]] constexpr bool decode(std::string_view id, std::uint64_t& av) noexcept {
    return id.size() == id_length && has_bv_prefix(id) && decode_symbols(id.substr(prefix_length), av);
}

namespace detail::id51_checks {
constexpr bool positions_are_the_symbol_slots() {
    std::array<bool, id_length> used{};
    for (std::size_t p : digit_positions) {
        if (p <= version_position || p >= id_length || used[p]) return false;
        used[p] = true;
    }
    return true;
}
constexpr bool round_trips(std::uint64_t av, std::string_view expected) {
    Id id{};
    std::uint64_t back = ~std::uint64_t{0};
    return encode(av, id) && std::string_view(id.data(), id.size()) == expected && decode(expected, back) && back == av;
}
}  // namespace detail::id51_checks

static_assert(detail::id51_checks::positions_are_the_symbol_slots());
static_assert(detail::id51_checks::round_trips(0, "BV1xx411c7mX"));
static_assert(detail::id51_checks::round_trips(170001, "BV17x411w7KC"));
static_assert(detail::id51_checks::round_trips((std::uint64_t{1} << 28) - 1, "BV1iY411z72p"));
static_assert(detail::id51_checks::round_trips(268435456, "BV1Bc411777H"));
static_assert(detail::id51_checks::round_trips(max_av, "BV1aPPTfmvQq"));

}  // namespace bvid
