// The kernels of the neon implementation for many identifiers (kernels.h).
// Internal to the library; only on aarch64.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bvid::detail::neon {

std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept;
std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept;

}  // namespace bvid::detail::neon
