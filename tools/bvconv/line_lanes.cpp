#include "line_lanes.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include "line_lanes_avx512.h"

namespace bvconv::lanes {

namespace {

// The ways in the order of way_names, which names them.
struct Way {
    NumbersToIds numbers_to_ids;  // nullptr: none
    IdsToNumbers ids_to_numbers;
    bool (*usable)() noexcept;
};

bool always() noexcept { return true; }

constexpr Way ways[] = {
    {avx512::numbers_to_ids, avx512::ids_to_numbers, avx512::usable},  // avx512
    {nullptr, nullptr, always},                                        // none
};
static_assert(std::size(ways) == std::size(way_names));

// The index of the way in use, -1 before the first use.
std::atomic<int> chosen{-1};

const Way* find(std::string_view name) noexcept {
    for (std::size_t i = 0; i < std::size(way_names); ++i)
        if (way_names[i] == name) return &ways[i];
    return nullptr;
}

int choice() noexcept {
    int index = chosen.load(std::memory_order_relaxed);
    if (index >= 0) return index;
    index = 0;
    while (!ways[index].usable()) ++index;  // "none" always is
    chosen.store(index, std::memory_order_relaxed);
    return index;
}

}  // namespace

NumbersToIds numbers_to_ids() noexcept { return ways[choice()].numbers_to_ids; }
IdsToNumbers ids_to_numbers() noexcept { return ways[choice()].ids_to_numbers; }

void choose(std::string_view name) {
    const Way* const way = find(name);
    if (way == nullptr)
        throw std::invalid_argument("no way of converting in lanes is called \"" + std::string(name) + "\"");
    if (!way->usable())
        throw std::invalid_argument("converting in lanes with \"" + std::string(name) +
                                    "\" is not possible on this machine");
    chosen.store(static_cast<int>(way - ways), std::memory_order_relaxed);
}

std::string_view chosen_name() noexcept { return way_names[choice()]; }

bool available(std::string_view name) noexcept {
    const Way* const way = find(name);
    return way != nullptr && way->usable();
}

}  // namespace bvconv::lanes
