// The registry of implementations: what it lists, the one in use by
// default, and choosing one by name, which never falls back to another.
#include "bvid/implementation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/each_implementation.h"

namespace {

std::vector<std::string> names_of(bool only_available) {
    std::vector<std::string> names;
    for (const bvid::Implementation& implementation : bvid::implementations())
        if (implementation.available || !only_available) names.emplace_back(implementation.name);
    return names;
}

TEST(Implementation, ListsTheFourInTheOrderOfChoice) {
    EXPECT_EQ(names_of(false), (std::vector<std::string>{"avx512", "avx2", "neon", "fallback"}));
    for (const bvid::Implementation& implementation : bvid::implementations()) {
        EXPECT_FALSE(implementation.description.empty()) << implementation.name;
        std::printf("%s: %s, %s\n", std::string(implementation.name).c_str(),
                    std::string(implementation.description).c_str(),
                    implementation.available ? "available here" : "not available here");
    }
    EXPECT_EQ(names_of(true).back(), "fallback");  // everywhere
    std::string joined;
    for (const std::string& name : names_of(true)) joined += (joined.empty() ? "" : ", ") + name;
    EXPECT_EQ(bvid::available_implementations(), joined);
}

// Unless a program chooses, the first in the list that runs here.
TEST(Implementation, TheWidestAvailableIsInUseByDefault) {
    EXPECT_EQ(each_implementation::first_active(), names_of(true).front());
    EXPECT_EQ(bvid::active_implementation(), each_implementation::first_active());
}

TEST(Implementation, EachAvailableOneCanBeChosen) {
    for (const std::string& name : names_of(true)) {
        const each_implementation::Using chosen(name);
        EXPECT_EQ(bvid::active_implementation(), name);
    }
    EXPECT_EQ(bvid::active_implementation(), each_implementation::first_active());
}

// A name that is none of them, and one this machine lacks, are refused with
// a reason and the names available; the implementation in use stays.
TEST(Implementation, AnyOtherNameIsRefusedAndChangesNothing) {
    const each_implementation::Using fallback("fallback");
    const std::string available = "(available here: " + bvid::available_implementations() + ")";
    for (const char* wrong : {"", "AVX2", "avx", "sse2", "swar", "fallback ", " avx2", "widest", "default", "avx2\n"}) {
        const bvid::ImplementationChoice choice = bvid::choose_implementation(wrong);
        EXPECT_FALSE(choice.chosen) << wrong;
        EXPECT_EQ(choice.error, "no implementation is called \"" + std::string(wrong) + "\" " + available);
        EXPECT_EQ(bvid::active_implementation(), "fallback");
    }
    for (const bvid::Implementation& implementation : bvid::implementations()) {
        if (implementation.available) continue;
        const bvid::ImplementationChoice choice = bvid::choose_implementation(implementation.name);
        EXPECT_FALSE(choice.chosen) << implementation.name;
        EXPECT_NE(choice.error.find("implementation \"" + std::string(implementation.name) + "\" is not available"),
                  std::string::npos)
            << choice.error;
        EXPECT_NE(choice.error.find(available), std::string::npos) << choice.error;
        EXPECT_EQ(bvid::active_implementation(), "fallback");
    }
}

}  // namespace
