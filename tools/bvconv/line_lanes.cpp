#include "line_lanes.h"

#include "bvid/implementation.h"
#include "line_lanes_avx512.h"

namespace bvconv::lanes {

// The library's implementation in use decides: lanes with avx512, none with
// the others (every line is then converted on its own).
NumbersToIds numbers_to_ids() noexcept {
    return bvid::active_implementation() == "avx512" ? avx512::numbers_to_ids : nullptr;
}
IdsToNumbers ids_to_numbers() noexcept {
    return bvid::active_implementation() == "avx512" ? avx512::ids_to_numbers : nullptr;
}

}  // namespace bvconv::lanes
