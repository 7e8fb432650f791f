// Many identifiers a call, in the caller's own arrays.
#include <bvid/id51.h>
#include <bvid/implementation.h>
#include <bvid/many.h>

#include <cstdint>
#include <iostream>
#include <string_view>
#include <vector>

int main() {
    const std::vector<std::uint64_t> avs = {170001, 2, bvid::max_av + 1};
    std::vector<char> ids(bvid::id_length * avs.size());
    std::vector<std::uint8_t> bad(avs.size());
    const std::size_t first_bad = bvid::encode_many(avs.data(), avs.size(), ids.data(), bad.data());
    for (std::size_t i = 0; i < avs.size(); ++i) {
        if (bad[i])
            std::cout << avs[i] << ": no id\n";
        else
            std::cout << avs[i] << ": " << std::string_view(ids.data() + i * bvid::id_length, bvid::id_length) << '\n';
    }
    std::cout << "first without an id: " << first_bad << '\n';

    std::vector<std::uint64_t> back(avs.size());
    if (bvid::decode_many(ids.data(), 2, back.data()) == 2) std::cout << back[0] << ' ' << back[1] << '\n';

    // Every implementation gives the same results; "fallback" runs anywhere.
    if (bvid::choose_implementation("fallback").chosen) std::cout << bvid::active_implementation() << '\n';
}
