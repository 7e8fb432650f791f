/*
 * Starts bvconv through the shared process runner and checks the results with GoogleTest. Each
 * start goes through run_bvconv, which puts the program's path before the arguments. The
 * expectations are non-fatal, so one failing run does not stop those after it.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bvconv_test {

const char* program() {
    const char* given = std::getenv("BVCONV_PROGRAM");
    // An empty variable counts as unset.
    return given != nullptr && *given != '\0' ? given : BVCONV_PROGRAM;
}

Result run_bvconv(Launch launch) {
    launch.argv.insert(launch.argv.begin(), program());
    return testing_support::run(launch);
}

Result run_with(std::vector<std::string> args, std::string input,
                std::vector<std::pair<std::string, std::string>> env) {
    Launch launch;
    launch.argv = std::move(args);
    launch.input = std::move(input);
    launch.env = std::move(env);
    return run_bvconv(std::move(launch));
}

void expect_clean_runs(std::span<const CleanRun> runs) {
    for (const CleanRun& run : runs) {
        std::string name;
        for (const auto& a : run.args) name += a + " ";
        SCOPED_TRACE(name + run.input);
        const Result result = run_with(run.args, run.input);
        EXPECT_EQ(result.out, run.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_status, 0);
    }
}

std::array<MeasuredRun, 2> expect_bounded_memory(std::vector<std::string> args, const std::string& unit) {
    auto measured = [&](std::size_t bytes) {
        Launch launch;
        launch.argv = args;
        while (launch.input.size() < bytes) launch.input += unit;
        launch.measure_memory = true;
        // Initializers in braces are evaluated left to right, so the size is read before launch is
        // moved from.
        MeasuredRun run{launch.input.size(), run_bvconv(std::move(launch))};
        EXPECT_EQ(run.result.exit_status, 0) << run.result.err.substr(0, 200);
        return run;
    };
    std::array<MeasuredRun, 2> runs = {measured(2 << 20), measured(40 << 20)};
    const long small = runs[0].result.peak_kib, large = runs[1].result.peak_kib;
    // Two missing figures of 0 would differ by 0 and pass the next check.
    EXPECT_GT(small, 0) << "no memory figure";
    // The input grows by about 38 MiB but the peak may grow by less than 8192 KiB, so keeping the
    // whole input in memory fails here.
    EXPECT_LT(large - small, 8 * 1024) << "KiB more for 40 MB than for 2 MB: " << small << " and " << large;
    return runs;
}

}  // namespace bvconv_test
