// The constants of the site's current identifier scheme: AV numbers 0 to
// 2^51 - 1 and their twelve-character BV ids ("BV", "1" and nine symbols).
// bvid/id51.h converts between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bvid {

// The 58 symbols, the symbol of value 0 first.
inline constexpr std::string_view alphabet = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf";
inline constexpr std::uint64_t base = 58;

inline constexpr unsigned av_bits = 51;
inline constexpr std::uint64_t max_av = (std::uint64_t{1} << av_bits) - 1;  // 2251799813685247

inline constexpr std::size_t prefix_length = 2;                           // "BV"
inline constexpr std::size_t symbols_length = 10;                         // what follows it: "1" and nine symbols
inline constexpr std::size_t id_length = prefix_length + symbols_length;  // 12
inline constexpr std::size_t version_position = prefix_length;            // where the "1" stands in an id
inline constexpr char version_symbol = '1';

}  // namespace bvid
