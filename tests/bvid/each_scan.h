// Runs a test suite once for each text scan the build and the processor
// have (bytes, 8-byte words, SSE2, AVX2), chosen in-process; each test's
// name ends in the scan it ran on.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "text_scan_choice.h"  // bvid/src

namespace each_scan {

inline const std::vector<std::string>& available_scans() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        for (const char* name : {"bytes", "swar", "sse2", "avx2"}) {
            try {
                bvid::detail::choose_text_scan(name);
                found.emplace_back(name);
            } catch (const std::invalid_argument& e) {
                std::printf("not tested: %s\n", e.what());
            }
        }
        return found;
    }();
    return names;
}

class OnEachScan : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { bvid::detail::choose_text_scan(GetParam()); }
};

inline std::string scan_name(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace each_scan

// The suite `suite` (declared with TEST_P) on every available scan.
#define BVID_ON_EACH_SCAN(suite) \
    INSTANTIATE_TEST_SUITE_P(Scan, suite, testing::ValuesIn(each_scan::available_scans()), each_scan::scan_name)
