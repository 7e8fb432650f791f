#include "line_lanes.h"

#include "chosen_once.h"
#include "line_lanes_avx512.h"

namespace bvconv::lanes {

namespace {

struct Way {
    std::string_view name;
    NumbersToIds numbers_to_ids;  // nullptr: none
    IdsToNumbers ids_to_numbers;
    bool (*usable)() noexcept;
};

bool always() noexcept { return true; }

constexpr Way ways[] = {
    {"avx512", avx512::numbers_to_ids, avx512::ids_to_numbers, avx512::usable},
    {"none", nullptr, nullptr, always},
};

ChosenOnce<Way> choice(ways, "way of converting in lanes");

}  // namespace

NumbersToIds numbers_to_ids() noexcept { return choice.way().numbers_to_ids; }
IdsToNumbers ids_to_numbers() noexcept { return choice.way().ids_to_numbers; }
std::vector<std::string_view> way_names() { return choice.names(); }
void choose(std::string_view name) { choice.choose(name); }
std::string_view chosen_name() noexcept { return choice.way().name; }
bool available(std::string_view name) noexcept { return choice.available(name); }

}  // namespace bvconv::lanes
