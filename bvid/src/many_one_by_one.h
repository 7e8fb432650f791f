// Many identifiers converted one by one, as encode and decode do it: the
// fallback's bulk kernels, and the ends that the vector kernels leave.
// Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bvid/id51.h"

namespace bvid::detail {

// encode_many (bvid/many.h) for the elements [from, count); returns the
// first bad one among them, count when there is none.
inline std::size_t encode_one_by_one(const std::uint64_t* avs, std::size_t from, std::size_t count, char* ids,
                                     std::uint8_t* bad) noexcept {
    std::size_t first_bad = count;
    for (std::size_t i = from; i < count; ++i) {
        char* const id = ids + i * id_length;
        const bool encoded = encode_to(avs[i], id);
        if (!encoded) {
            std::memset(id, 0, id_length);
            if (first_bad == count) first_bad = i;
        }
        if (bad != nullptr) bad[i] = !encoded;
    }
    return first_bad;
}

// decode_many for the elements [from, count), likewise.
inline std::size_t decode_one_by_one(const char* ids, std::size_t from, std::size_t count, std::uint64_t* avs,
                                     std::uint8_t* bad) noexcept {
    std::size_t first_bad = count;
    for (std::size_t i = from; i < count; ++i) {
        std::uint64_t av = 0;
        const bool decoded = decode(std::string_view(ids + i * id_length, id_length), av);
        avs[i] = decoded ? av : 0;
        if (!decoded && first_bad == count) first_bad = i;
        if (bad != nullptr) bad[i] = !decoded;
    }
    return first_bad;
}

}  // namespace bvid::detail
