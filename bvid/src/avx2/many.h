// The kernels of the avx2 implementation for many identifiers (kernels.h).
// Internal to the library; only where the processor has its features.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bvid::detail::avx2 {

std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept;
std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept;

}  // namespace bvid::detail::avx2
