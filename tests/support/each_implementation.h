// Runs a GoogleTest suite once for each implementation of the library that
// this machine has (bvid/implementation.h), chosen in-process; each test's
// name ends in the implementation's. Those it lacks are said once. Where
// the environment variable BVID_TEST_IMPLEMENTATIONS names some, separated
// by commas, the tests run on those alone (the long tests under an
// emulator), and one that is not available here fails.
//
//     class Text : public each_implementation::OnEach {};
//     BVID_ON_EACH_IMPLEMENTATION(Text);
//     TEST_P(Text, ...) { ... }  // runs on avx512, avx2, fallback here
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bvid/implementation.h"

namespace each_implementation {

// The implementation in use before any test chose one: what the tests go
// back to.
inline const std::string& first_active() {
    static const std::string name(bvid::active_implementation());
    return name;
}

// The names that BVID_TEST_IMPLEMENTATIONS gives; empty when it is not set.
inline std::vector<std::string> named_in_environment() {
    std::vector<std::string> names;
    const char* const list = std::getenv("BVID_TEST_IMPLEMENTATIONS");
    std::istringstream in(list == nullptr ? "" : list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) names.push_back(name);
    return names;
}

inline const std::vector<std::string>& available() {
    static const std::vector<std::string> names = [] {
        (void)first_active();
        std::vector<std::string> found = named_in_environment();
        if (!found.empty()) {
            std::printf("tested here as BVID_TEST_IMPLEMENTATIONS asks: %s\n",
                        std::getenv("BVID_TEST_IMPLEMENTATIONS"));
            return found;
        }
        for (const bvid::Implementation& implementation : bvid::implementations()) {
            if (implementation.available)
                found.emplace_back(implementation.name);
            else
                std::printf("not tested here: implementation %s (%s), which this build or processor lacks\n",
                            std::string(implementation.name).c_str(), std::string(implementation.description).c_str());
        }
        return found;
    }();
    return names;
}

// Chooses `name` for as long as it lives, then the one in use before.
class Using {
public:
    explicit Using(const std::string& name) {
        const bvid::ImplementationChoice choice = bvid::choose_implementation(name);
        EXPECT_TRUE(choice.chosen) << choice.error;
    }
    ~Using() { (void)bvid::choose_implementation(first_active()); }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
};

class OnEach : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const bvid::ImplementationChoice choice = bvid::choose_implementation(GetParam());
        ASSERT_TRUE(choice.chosen) << choice.error;
    }
    void TearDown() override { (void)bvid::choose_implementation(first_active()); }
};

inline std::string name_of(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace each_implementation

// The suite `suite` (a subclass of each_implementation::OnEach, its tests
// declared with TEST_P) on every implementation available here.
#define BVID_ON_EACH_IMPLEMENTATION(suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(Implementation, suite, testing::ValuesIn(each_implementation::available()), \
                             each_implementation::name_of)
