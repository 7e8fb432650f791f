// Fixed data of the 28-bit identifier scheme: symbol values, position
// exponents, the mask and the offset. Everything here is constexpr and its
// invariants are checked at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace abtrans {

// The alphabet: the character at index v is the symbol of value v.
inline constexpr std::string_view ukey = "fZodR9XQDSUm21yCkr6zBqiveYah8bt4xsWpHnJE7jL5VG3guMTKNPAwcF";

// key[i]: the value of the symbol at place i of the standard base-58 order
// (digits 1-9, A-H, J-N, P-Z, a-k, m-z).
inline constexpr std::array<int, 58> key = {
    13, 12, 46, 31, 43, 18, 40, 28, 5,  54, 20, 15, 8,  39, 57, 45, 36, 38, 51, 42, 49, 52, 53, 7,  4,  9,  50, 10, 44,
    34, 6,  25, 1,  26, 29, 56, 3,  24, 0,  47, 27, 22, 41, 16, 11, 37, 2,  35, 21, 17, 33, 30, 48, 23, 55, 32, 14, 19};

// ti[p]: the base-58 exponent of the symbol at id position p (0 and 1 are the prefix).
inline constexpr std::array<int, 12> ti = {0, 0, 6, 2, 4, 8, 5, 9, 3, 7, 1, 0};

// The 28-bit mask, most significant bit first.
inline constexpr std::array<int, 28> yihuo = {1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0,
                                              1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0};

// binn[k] = 2^k.
inline constexpr std::array<int, 28> binn = [] {
    std::array<int, 28> b{};
    for (int k = 0; k < 28; ++k) b[static_cast<std::size_t>(k)] = 1 << k;
    return b;
}();

// rand[j]: the exponent of the digit written as symbol j of the id (position j + 2).
inline constexpr std::array<int, 10> rand = {6, 2, 4, 8, 5, 9, 3, 7, 1, 0};

inline constexpr std::uint64_t offset = 100618342136696320ULL;

// The standard base-58 order, the order in which key is indexed.
inline constexpr std::string_view standard_base58_order = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

inline constexpr int id_length = 12;
inline constexpr int prefix_length = 2;
inline constexpr int bit_count = 28;
inline constexpr std::uint64_t value_limit = std::uint64_t{1} << bit_count;  // 2^28

namespace detail {

constexpr bool key_maps_standard_order_onto_ukey() {
    std::array<bool, 58> seen{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int v = key[i];
        if (v < 0 || v >= 58 || seen[static_cast<std::size_t>(v)]) return false;
        seen[static_cast<std::size_t>(v)] = true;
        if (ukey[static_cast<std::size_t>(v)] != standard_base58_order[i]) return false;
    }
    return true;
}

constexpr bool rand_matches_symbol_exponents() {
    for (std::size_t j = 0; j < rand.size(); ++j)
        if (rand[j] != ti[j + 2]) return false;
    return true;
}

constexpr bool symbol_exponents_are_a_permutation() {
    std::array<bool, 10> seen{};
    for (std::size_t p = 2; p < ti.size(); ++p) {
        const int e = ti[p];
        if (e < 0 || e > 9 || seen[static_cast<std::size_t>(e)]) return false;
        seen[static_cast<std::size_t>(e)] = true;
    }
    return true;
}

constexpr std::uint64_t mask_value() {
    std::uint64_t m = 0;
    for (int bit : yihuo) m = m * 2 + static_cast<std::uint64_t>(bit);
    return m;
}

constexpr std::uint64_t pow58(int e) {
    std::uint64_t r = 1;
    while (e-- > 0) r *= 58;
    return r;
}

}  // namespace detail

static_assert(ukey.size() == 58);
static_assert(detail::key_maps_standard_order_onto_ukey());
static_assert(detail::rand_matches_symbol_exponents());
static_assert(detail::symbol_exponents_are_a_permutation());
static_assert(detail::mask_value() == 177451812);
static_assert(binn[27] == 134217728);
// Any 28-bit value added to the offset keeps exactly ten base-58 digits and
// leaves the digits of exponents 5 to 9 alone.
static_assert(offset >= detail::pow58(9) && offset + (value_limit - 1) < detail::pow58(10));
static_assert(offset % detail::pow58(5) + (value_limit - 1) < detail::pow58(5));

}  // namespace abtrans
