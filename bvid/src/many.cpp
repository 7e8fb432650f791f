/*
 * Passes arrays of identifiers, in either direction, to the bulk kernels of the implementation in
 * use.
 */
#include "bvid/many.h"

#include "kernels.h"

namespace bvid {

std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept {
    // For an empty array, 0 equals count, so none is bad; no implementation gets chosen.
    return count == 0 ? 0 : detail::active_kernels().encode_many(avs, count, ids, bad);
}

std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept {
    return count == 0 ? 0 : detail::active_kernels().decode_many(ids, count, avs, bad);
}

}  // namespace bvid
