// The ways of converting lines in lanes that this build and processor have,
// chosen in-process, for tests that run once per way. A way the processor
// lacks is said; with none, the test below reports itself skipped, so that
// the suites that then have nothing to run are not read as passed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "line_lanes.h"

namespace each_lanes_way {

inline const std::vector<std::string>& available() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        for (const std::string_view name : bvconv::lanes::way_names()) {
            if (bvconv::lanes::available(name))
                found.emplace_back(name);
            else
                std::printf("not tested here: converting in lanes with %s (this processor lacks it)\n",
                            std::string(name).c_str());
        }
        return found;
    }();
    return names;
}

// Those that convert in lanes (all but "none").
inline std::vector<std::string> with_lanes() {
    std::vector<std::string> found;
    for (const std::string& name : available())
        if (name != "none") found.push_back(name);
    return found;
}

}  // namespace each_lanes_way

// Skipped (and says why) where this processor has no way with lanes.
#define EACH_LANES_WAY_SKIPPED_WITHOUT_LANES(Suite)                                                          \
    TEST(Suite, RunsOnAWayWithLanes) {                                                                       \
        if (each_lanes_way::with_lanes().empty())                                                            \
            GTEST_SKIP() << "this processor has no way of converting in lanes: only line by line is tested"; \
    }
