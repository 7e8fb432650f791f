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

namespace bvid {

// Symbol of each value, value 0 first.
inline constexpr std::string_view alphabet = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf";
inline constexpr std::uint64_t base = 58;

// Id position of base-58 digit i, least significant digit first.
inline constexpr std::array<std::size_t, 9> digit_positions = {11, 10, 3, 8, 4, 6, 5, 7, 9};
inline constexpr std::size_t digit_count = digit_positions.size();

inline constexpr std::size_t id_length = 12;
inline constexpr std::size_t prefix_length = 2;    // "BV"
inline constexpr std::size_t symbols_length = 10;  // what follows the prefix
inline constexpr char version_symbol = '1';        // id position 2
inline constexpr std::size_t version_position = 2;

inline constexpr unsigned av_bits = 51;
inline constexpr std::uint64_t max_av = (std::uint64_t{1} << av_bits) - 1;  // 2251799813685247
inline constexpr std::uint64_t marker = std::uint64_t{1} << av_bits;
inline constexpr std::uint64_t xor_code = 23442827791579ULL;

using Id = std::array<char, id_length>;
using Digits = std::array<std::uint8_t, digit_count>;

// Value of every byte as a symbol, -1 for bytes that are not symbols.
inline constexpr std::array<std::int8_t, 256> symbol_values = [] {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (std::size_t v = 0; v < alphabet.size(); ++v)
        table[static_cast<unsigned char>(alphabet[v])] = static_cast<std::int8_t>(v);
    return table;
}();

[[nodiscard]] constexpr int symbol_value(char c) noexcept { return symbol_values[static_cast<unsigned char>(c)]; }

// The number that an AV number's id writes in base 58; meaningful for av <= max_av.
[[nodiscard]] constexpr std::uint64_t scramble(std::uint64_t av) noexcept { return (marker | av) ^ xor_code; }

// Nine base-58 digits of t, least significant first; t must be below 58^9.
[[nodiscard]] constexpr Digits to_digits(std::uint64_t t) noexcept {
    Digits d{};
    for (auto& digit : d) {
        digit = static_cast<std::uint8_t>(t % base);
        t /= base;
    }
    return d;
}

// The two symbols of every two-digit base-58 value, low digit first: the
// encoder writes two digits with one division.
inline constexpr std::array<std::array<char, 2>, base* base> symbol_pairs = [] {
    std::array<std::array<char, 2>, base * base> pairs{};
    for (std::size_t v = 0; v < pairs.size(); ++v) pairs[v] = {alphabet[v % base], alphabet[v / base]};
    return pairs;
}();

// Writes the twelve characters of the id of av ("BV1" and nine symbols) to
// out. False, and nothing written, when av is above max_av. Once the number
// is split into digits 0 to 4 and 5 to 8, both halves fit 32 bits, and two
// digits at a time come from one 32-bit division.
[[nodiscard]] constexpr bool encode_to(std::uint64_t av, char* out) noexcept {
    if (av > max_av) return false;
    constexpr std::uint32_t base_pow2 = base * base;
    constexpr std::uint64_t base_pow5 = std::uint64_t{base_pow2} * base_pow2 * base;
    const std::uint64_t t = scramble(av);
    const auto high = static_cast<std::uint32_t>(t / base_pow5);                          // digits 5 to 8
    auto low = static_cast<std::uint32_t>(t - static_cast<std::uint64_t>(high) * base_pow5);  // digits 0 to 4
    const auto& d01 = symbol_pairs[low % base_pow2];
    low /= base_pow2;
    const auto& d23 = symbol_pairs[low % base_pow2];
    const char d4 = alphabet[low / base_pow2];
    const auto& d56 = symbol_pairs[high % base_pow2];
    const auto& d78 = symbol_pairs[high / base_pow2];
    out[0] = 'B';
    out[1] = 'V';
    out[version_position] = version_symbol;
    out[digit_positions[0]] = d01[0];
    out[digit_positions[1]] = d01[1];
    out[digit_positions[2]] = d23[0];
    out[digit_positions[3]] = d23[1];
    out[digit_positions[4]] = d4;
    out[digit_positions[5]] = d56[0];
    out[digit_positions[6]] = d56[1];
    out[digit_positions[7]] = d78[0];
    out[digit_positions[8]] = d78[1];
    return true;
}

// The same, into an Id; id is left untouched when av is above max_av.
[[nodiscard]] constexpr bool encode(std::uint64_t av, Id& id) noexcept { return encode_to(av, id.data()); }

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
        const int v = symbol_value(symbols[digit_positions[i] - prefix_length]);
        if (v < 0) return false;
        d[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// True when t is the scrambled form of an AV number, as every real id's is.
[[nodiscard]] constexpr bool is_real(std::uint64_t t) noexcept { return t >= marker && t < 2 * marker; }

[[nodiscard]] constexpr std::uint64_t unscramble(std::uint64_t t) noexcept { return (t & max_av) ^ xor_code; }

// Decodes the ten characters that follow an id's prefix. False, and av left
// untouched, unless they are "1" and nine symbols that make a real id. The
// number is built in two independent halves (digits 0 to 4 and 5 to 8) that
// the processor works on side by side.
[[nodiscard]] constexpr bool decode_symbols(std::string_view symbols, std::uint64_t& av) noexcept {
    if (symbols.size() != symbols_length) return false;
    auto value = [symbols](std::size_t digit) -> std::int64_t {
        return symbol_value(symbols[digit_positions[digit] - prefix_length]);  // -1 when no symbol
    };
    const std::int64_t v0 = value(0), v1 = value(1), v2 = value(2), v3 = value(3), v4 = value(4);
    const std::int64_t v5 = value(5), v6 = value(6), v7 = value(7), v8 = value(8);
    if (symbols[0] != version_symbol || (v0 | v1 | v2 | v3 | v4 | v5 | v6 | v7 | v8) < 0) return false;
    constexpr auto b = static_cast<std::int64_t>(base);
    const std::int64_t low = (((v4 * b + v3) * b + v2) * b + v1) * b + v0;
    const std::int64_t high = ((v8 * b + v7) * b + v6) * b + v5;
    const auto t = static_cast<std::uint64_t>(high * (b * b * b * b * b) + low);  // below 58^9 < 2^53
    if (!is_real(t)) return false;
    av = unscramble(t);
    return true;
}

[[nodiscard]] constexpr bool has_bv_prefix(std::string_view text) noexcept {
    return text.size() >= prefix_length && (text[0] == 'B' || text[0] == 'b') && (text[1] == 'V' || text[1] == 'v');
}

// Decodes a whole id: "BV" in any case, then the ten symbols (case-sensitive).
[[nodiscard]] constexpr bool decode(std::string_view id, std::uint64_t& av) noexcept {
    return id.size() == id_length && has_bv_prefix(id) && decode_symbols(id.substr(prefix_length), av);
}

namespace detail {
constexpr bool alphabet_is_a_set() {
    int seen = 0;
    for (int v : symbol_values) seen += v >= 0;
    return seen == static_cast<int>(alphabet.size());
}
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
}  // namespace detail

static_assert(alphabet.size() == base && detail::alphabet_is_a_set());
static_assert(detail::positions_are_the_symbol_slots());
static_assert(xor_code < marker);
static_assert(detail::round_trips(0, "BV1xx411c7mX"));
static_assert(detail::round_trips(170001, "BV17x411w7KC"));
static_assert(detail::round_trips((std::uint64_t{1} << 28) - 1, "BV1iY411z72p"));
static_assert(detail::round_trips(268435456, "BV1Bc411777H"));
static_assert(detail::round_trips(max_av, "BV1aPPTfmvQq"));

}  // namespace bvid
